#pragma once

#include "base/DateTime.h"
#include "base/Fixed4.h"
#include "nfe/FusoHorario.h"
#include "xml/Conversao.h"
#include "xml/Signature.h"

#include <string>
#include <vector>

// The groups of an NF-e / NFC-e of layout 4.00 (and the tax-reform groups of package PL_010),
// under the element names of the published layout. Texts are UTF-8; money, rates and quantities
// are base::Money (four decimals); unit prices, which the layout writes with ten decimals, are
// double; dates are base::DateTime (zero means not set); the date-times the layout writes with a
// UTC offset are DataHora, the local time with the offset it was issued or read with. Codes the layout lists are kept
// as the numbers or texts it writes.
namespace quillet::nfe {

using base::DateTime;
using base::Money;

struct TInfNFe {
    std::string ID;                       // "NFe" + the 44-character key
    Money versao = Money::fromRaw(40000); // 4.00
};

struct TRefECF {
    std::string mod; // "2B", "2C", "2D"
    int nECF = 0;
    int nCOO = 0;
};

struct TRefNF {
    int cUF = 0;
    std::string AAMM, CNPJ;
    int mod = 0, serie = 0, nNF = 0;
};

struct TNFref {
    std::string refNFe; // key of a referenced NF-e
    TRefNF refNF;
    TRefECF RefECF; // element refECF
};

struct Tide {
    int cUF = 0;
    int cNF = 0;
    std::string natOp;
    int modelo = 55; // element mod
    int serie = 0;
    int nNF = 0;
    DataHora dhEmi;
    DataHora dhSaiEnt;
    int tpNF = 1;
    int idDest = 1;
    int cMunFG = 0;
    int tpImp = 1;
    int tpEmis = 1;
    int cDV = 0;
    int tpAmb = 2;
    int finNFe = 1;
    int indFinal = 0;
    int indPres = 0;
    int indIntermed = -1; // -1: not written
    int procEmi = 0;
    std::string verProc;
    DataHora dhCont;
    std::string xJust;
    std::vector<TNFref> NFref;
};

struct TEndereco {
    std::string xLgr, nro, xCpl, xBairro;
    int cMun = 0;
    std::string xMun, UF;
    int CEP = 0;
    int cPais = 1058;
    std::string xPais = "BRASIL";
    std::string fone;
};

struct TEmit {
    std::string CNPJCPF; // CNPJ (alphanumeric allowed) or CPF
    std::string xNome, xFant;
    TEndereco EnderEmit;
    std::string IE, IEST, IM, CNAE;
    int CRT = 3;
};

struct TAvulsa {
    std::string CNPJ, xOrgao, matr, xAgente, fone, UF, nDAR;
    DateTime dEmi;
    Money vDAR;
    std::string repEmi;
    DateTime dPag;
};

struct TDest {
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string xNome;
    TEndereco EnderDest;
    int indIEDest = 9;
    std::string IE, ISUF, IM, Email;
};

// retirada and entrega: a place with its own holder.
struct TLocal {
    std::string CNPJCPF, xNome, xLgr, nro, xCpl, xBairro;
    int cMun = 0;
    std::string xMun, UF;
    int CEP = 0;
    int cPais = 0;
    std::string xPais, fone, Email, IE;
};

struct TAutXML {
    std::string CNPJCPF;
};

struct TArma {
    int tpArma = 0;
    std::string nSerie, nCano, descr;
};

struct TRastro {
    std::string nLote;
    Money qLote;
    DateTime dFab, dVal;
    std::string cAgreg;
};

struct TProd {
    std::string cProd, cEAN, cBarra, xProd, NCM, CEST, indEscala, CNPJFab, cBenef, EXTIPI, CFOP, uCom;
    Money qCom;
    double vUnCom = 0;
    Money vProd;
    std::string cEANTrib, cBarraTrib, uTrib;
    Money qTrib;
    double vUnTrib = 0;
    Money vFrete, vSeg, vDesc, vOutro;
    int indTot = 1;
    std::string xPed, nItemPed, nFCI;
    std::vector<TRastro> rastro;
    std::vector<TArma> arma;
};

struct TICMS {
    xml::TOrigemMercadoria orig = xml::TOrigemMercadoria::oeNacional;
    xml::TCSTIcms CST = xml::TCSTIcms::cstVazio;
    xml::TCSOSNIcms CSOSN = xml::TCSOSNIcms::csosnVazio;
    int modBC = 0;
    Money pRedBC, vBC, pICMS, vICMS;
    Money vBCFCP, pFCP, vFCP;
    int modBCST = 0;
    Money pMVAST, pRedBCST, vBCST, pICMSST, vICMSST;
    Money vBCFCPST, pFCPST, vFCPST;
    Money vICMSDeson;
    int motDesICMS = 0;
    Money vICMSOp, pDif, vICMSDif;
    Money vBCSTRet, pST, vICMSSubstituto, vICMSSTRet;
    Money vBCFCPSTRet, pFCPSTRet, vFCPSTRet;
    Money pRedBCEfet, vBCEfet, pICMSEfet, vICMSEfet;
    Money vBCSTDest, vICMSSTDest;
    Money pBCOp;
    std::string UFST;
    Money pCredSN, vCredICMSSN;
};

struct TICMSUFDest {
    Money vBCUFDest, vBCFCPUFDest, pFCPUFDest, pICMSUFDest, pICMSInter, pICMSInterPart, vFCPUFDest, vICMSUFDest,
        vICMSUFRemet;
};

struct TIPI {
    std::string CNPJProd, cSelo;
    int qSelo = 0;
    std::string cEnq = "999";
    std::string CST; // "00".."99"; empty: no IPI group
    Money vBC, pIPI, qUnid, vUnid, vIPI;
};

struct TPIS {
    xml::TCstPis CST = xml::TCstPis::pis01; // the first member, as an unset code reads
    Money vBC, pPIS, qBCProd, vAliqProd, vPIS;
};

struct TCOFINS {
    xml::TCstCofins CST = xml::TCstCofins::cof01;
    Money vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
};

// Tax reform (IBS and CBS), written only when the issuer fills CST.
struct TgDif {
    Money pDif, vDif;
};
struct TgDevTrib {
    Money vDevTrib;
};
struct TgRed {
    Money pRedAliq, pAliqEfet;
};
struct TgIBSUF {
    Money pIBSUF;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    Money vIBSUF;
};
struct TgIBSMun {
    Money pIBSMun;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    Money vIBSMun;
};
struct TgCBS {
    Money pCBS;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    Money vCBS;
};
struct TgIBSCBS {
    Money vBC;
    TgIBSUF gIBSUF;
    TgIBSMun gIBSMun;
    Money vIBS;
    TgCBS gCBS;
};
struct TIBSCBS {
    std::string CST, cClassTrib;
    TgIBSCBS gIBSCBS;
};

struct TImposto {
    Money vTotTrib;
    TICMS ICMS;
    TIPI IPI;
    TPIS PIS;
    TCOFINS COFINS;
    TICMSUFDest ICMSUFDest;
    TIBSCBS IBSCBS;
};

struct TDetCollectionItem {
    int nItem = 0;
    TProd Prod;
    TImposto Imposto;
    std::string infAdProd;
};

struct TICMSTot {
    Money vBC, vICMS, vICMSDeson, vFCPUFDest, vICMSUFDest, vICMSUFRemet, vFCP, vBCST, vST, vFCPST, vFCPSTRet, vProd,
        vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS, vCOFINS, vOutro, vNF, vTotTrib;
};

struct TgIBSUFTot {
    Money vDif, vDevTrib, vIBSUF;
};
struct TgIBSMunTot {
    Money vDif, vDevTrib, vIBSMun;
};
struct TgIBSTot {
    TgIBSUFTot gIBSUF;
    TgIBSMunTot gIBSMun;
    Money vIBS, vCredPres, vCredPresCondSus;
};
struct TgCBSTot {
    Money vDif, vDevTrib, vCBS, vCredPres, vCredPresCondSus;
};
struct TIBSCBSTot {
    Money vBCIBSCBS;
    TgIBSTot gIBS;
    TgCBSTot gCBS;
};

struct TTotal {
    TICMSTot ICMSTot;
    TIBSCBSTot IBSCBSTot;
    Money vNFTot;
};

struct TTransporta {
    std::string CNPJCPF, xNome, IE, xEnder, xMun, UF;
};

struct TVol {
    int qVol = 0;
    std::string esp, marca, nVol;
    Money pesoL, pesoB;
};

struct TTransp {
    int modFrete = 9;
    TTransporta Transporta;
    std::vector<TVol> Vol;
};

struct TFat {
    std::string nFat;
    Money vOrig, vDesc, vLiq;
};

struct TDup {
    std::string nDup;
    DateTime dVenc;
    Money vDup;
};

struct TCobr {
    TFat Fat;
    std::vector<TDup> Dup;
};

struct TCard {
    int tpIntegra = 0; // 0: no card group
    std::string CNPJ, tBand, cAut;
};

struct TDetPag {
    int indPag = -1; // -1: not written
    std::string tPag = "01";
    std::string xPag;
    Money vPag;
    TCard card;
};

struct TPag {
    std::vector<TDetPag> detPag;
    Money vTroco;
};

struct TInfIntermed {
    std::string CNPJ, idCadIntTran;
};

struct TObs {
    std::string xCampo, xTexto;
};

struct TInfAdic {
    std::string infAdFisco, infCpl;
    std::vector<TObs> obsCont, obsFisco;
};

struct TExporta {
    std::string UFSaidaPais, xLocExporta, xLocDespacho;
};

struct TCompra {
    std::string xNEmp, xPed, xCont;
};

struct TInfRespTec {
    std::string CNPJ, xContato, email, fone, idCSRT, hashCSRT;
};

struct TInfNFeSupl {
    std::string qrCode, urlChave;
};

struct TProcNFe {
    int tpAmb = 0;
    std::string verAplic, chNFe;
    DataHora dhRecbto;
    std::string nProt, digVal;
    int cStat = 0;
    std::string xMotivo;
    int cMsg = 0;
    std::string xMsg;
};

// A cancellation answer (retEvento) that some emitters append inside nfeProc after protNFe.
struct TRetEvento {
    int tpAmb = 0;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo, chNFe, tpEvento, xEvento;
    int nSeqEvento = 0;
    DateTime dhRegEvento;
    std::string nProt;
    std::string XML; // the element as found, byte for byte
};

// One NF-e or NFC-e.
struct TNFe {
    TInfNFe infNFe;
    Tide Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TLocal Retirada;
    TLocal Entrega;
    std::vector<TAutXML> autXML;
    std::vector<TDetCollectionItem> Det;
    TTotal Total;
    TTransp Transp;
    TCobr Cobr;
    TPag pag;
    TInfIntermed infIntermed;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    TInfRespTec infRespTec;
    TInfNFeSupl infNFeSupl;
    xml::TSignature signature;
    TProcNFe procNFe;
    TRetEvento retEvento;
};

} // namespace quillet::nfe
