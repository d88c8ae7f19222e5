#pragma once

#include "base/DateTime.h"
#include "base/Fixed4.h"
#include "xml/Conversao.h"

#include <string>
#include <vector>

// The groups of a CF-e, under the element names of the SAT/MF-e layout. Texts are UTF-8, money
// is base::Money (four decimals, assigned from floating point with Money::fromDoubleOrZero),
// date-times are base::DateTime (zero means not set).
namespace quillet::cfe {

using base::DateTime;
using base::Money;

// One emission date-time seen as two views: dEmi is its whole-day part, hEmi its time of day.
// Setting dEmi keeps the stored time; setting hEmi keeps the stored date.
class DataHoraEmissao {
public:
    [[nodiscard]] DateTime dEmi() const { return m_dhEmi.datePart(); }
    [[nodiscard]] DateTime hEmi() const { return m_dhEmi.timePart(); }
    [[nodiscard]] DateTime dhEmi() const { return m_dhEmi; }
    void setDEmi(DateTime data) { m_dhEmi = data.withTimeOf(m_dhEmi); }
    void setHEmi(DateTime hora) { m_dhEmi = m_dhEmi.withTimeOf(hora); }
    void setDhEmi(DateTime dataHora) { m_dhEmi = dataHora; }

private:
    DateTime m_dhEmi;
};

struct TInfCFe {
    Money versao;
    Money versaoDadosEnt; // layout of the sale data: 0.07 and 0.08 change what is written
    int versaoSB = 0;     // MF-e software version
    std::string ID;       // the 44-digit access key, without the "CFe" of the Id attribute
};

struct Tide : DataHoraEmissao {
    int cUF = 0;
    int cNF = 0;
    int modelo = 0; // element mod
    int nserieSAT = 0;
    int nCFe = 0;
    int cDV = 0;
    xml::TTipoAmbiente tpAmb = xml::TTipoAmbiente::taHomologacao;
    std::string CNPJ;   // software house
    std::string signAC; // the commercial application's signature
    std::string assinaturaQRCODE;
    int numeroCaixa = 0;
};

struct TenderEmit {
    std::string xLgr, nro, xCpl, xBairro, xMun;
    int CEP = 0;
};

struct TEmit {
    std::string CNPJ, xNome, xFant;
    TenderEmit EnderEmit;
    std::string IE, IM;
    xml::TRegTrib cRegTrib = xml::TRegTrib::RTSimplesNacional;
    xml::TRegTribISSQN cRegTribISSQN = xml::TRegTribISSQN::RTISSNenhum;
    xml::TindRatISSQN indRatISSQN = xml::TindRatISSQN::irSim;
};

struct TDest {
    std::string CNPJCPF; // written as CNPJ or CPF by its number of digits
    std::string xNome;
};

struct TEntrega {
    std::string xLgr, nro, xCpl, xBairro, xMun, UF;
    [[nodiscard]] bool vazio() const {
        return xLgr.empty() && nro.empty() && xCpl.empty() && xBairro.empty() && xMun.empty() && UF.empty();
    }
};

struct TobsFiscoDetCollectionItem {
    std::string xCampoDet, xTextoDet;
};

struct TProd {
    std::string cProd, cEAN, xProd, NCM, CEST, CFOP, uCom;
    bool EhCombustivel = false; // fuel: truncation rule and three decimals in the unit price
    Money qCom;
    double vUnCom = 0;
    Money vProd;
    xml::TindRegra indRegra = xml::TindRegra::irArredondamento;
    Money vDesc, vOutro;
    Money vItem, vRatDesc, vRatAcr; // filled by the MF-e
    std::vector<TobsFiscoDetCollectionItem> obsFiscoDet;
};

struct TICMS {
    xml::TOrigemMercadoria orig = xml::TOrigemMercadoria::oeNacional;
    xml::TCSTIcms CST = xml::TCSTIcms::cst00;
    xml::TCSOSNIcms CSOSN = xml::TCSOSNIcms::csosnVazio;
    Money pICMS, vICMS;
};

struct TPIS {
    xml::TCstPis CST = xml::TCstPis::pis01;
    Money vBC, pPIS, vPIS, qBCProd, vAliqProd;
};

struct TPISST {
    Money vBc, pPis, qBCProd, vAliqProd, vPIS;
};

struct TCOFINS {
    xml::TCstCofins CST = xml::TCstCofins::cof01;
    Money vBC, pCOFINS, vCOFINS, vAliqProd, qBCProd;
};

struct TCOFINSST {
    Money vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
};

struct TISSQN {
    Money vDeducISSQN, vBC, vAliq, vISSQN;
    int cMunFG = 0;
    std::string cListServ, cServTribMun;
    int cNatOp = 0; // above 0: a service item, written with ISSQN instead of ICMS
    xml::TindIncentivo indIncFisc = xml::TindIncentivo::iiNao;
};

struct TImposto {
    Money vItem12741; // approximate taxes of the item
    TICMS ICMS;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
};

struct TDetCollectionItem {
    int nItem = 0;
    TProd Prod;
    TImposto Imposto;
    std::string infAdProd;
};

struct TICMSTot {
    Money vICMS, vProd, vDesc, vPIS, vCOFINS, vPISST, vCOFINSST, vOutro;
};

struct TISSQNtot {
    Money vBC, vISS, vPIS, vCOFINS, vPISST, vCOFINSST;
};

struct TDescAcrEntr {
    Money vDescSubtot, vAcresSubtot;
};

struct TTotal {
    TICMSTot ICMSTot;
    Money vCFe;
    TISSQNtot ISSQNtot;
    TDescAcrEntr DescAcrEntr;
    Money vCFeLei12741; // approximate taxes of the coupon
};

struct TMPCollectionItem {
    xml::TCodigoMP cMP = xml::TCodigoMP::mpDinheiro;
    Money vMP;
    int cAdmC = 0; // card acquirer
};

struct TMPCollection {
    std::vector<TMPCollectionItem> Items;
    Money vTroco; // change given
    TMPCollectionItem& New() { return Items.emplace_back(); }
    void Clear() {
        Items.clear();
        vTroco = {};
    }
};

struct TobsFiscoCollectionItem {
    std::string xCampo, xTexto;
};

struct TInfAdic {
    std::string infCpl;
    std::vector<TobsFiscoCollectionItem> obsFisco; // layout 0.07
};

} // namespace quillet::cfe
