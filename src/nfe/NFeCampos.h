#pragma once

// Private to the nfe module and the tool: the element list of every group of an NF-e, in layout
// order, with each field's identifier, type, size and occurrence. One description drives three
// walkers, so they cannot disagree: the writer (NFeW), the reader (NFeR) and the JSON view of
// `quillet-tool nfe read`.
//
// A walker V offers:
//   campo(tipo, id, tag, min, max, ocorrencias, valor&, descricao)   text, int, Money, double, date
//   dataHora(id, tag, ocorrencias, DateTime&, descricao)               date-time with UTC offset
//   codigo(id, tag, min, max, ocorrencias, E&, paraTexto, paraMembro, descricao)   enumerations
//   cnpjCpf(idCnpj, idCpf, texto&, obrigatorio)                        CNPJ or CPF by length
//   grupo(tag, id, escrever, corpo)    the writer writes it only when `escrever`; the reader reads
//                                      it when present; corpo() visits its content
//   lista(tag, id, itens&, corpo)      one group per item; corpo(item) visits it; items with nItem
//                                      or xCampo carry that attribute
// `ocorrencias` follows the engine: 1 mandatory, 0 optional (written when not empty), negative
// not written at all. Conditions only steer the writer; the reader takes what the document has.
#include "nfe/NFeModelo.h"
#include "nfe/NFeW.h"
#include "xml/Conversao.h"
#include "xml/TipoCampo.h"

namespace quillet::nfe::campos {

using enum xml::TTipoCampo;
using xml::TCSOSNIcms;
using xml::TCSTIcms;

constexpr int O = 0;  // optional
constexpr int M = 1;  // mandatory
constexpr int N = -1; // not written

// The writer's choices that depend on the configuration, not on the document.
using TForcarGeracaoTag = quillet::nfe::TForcarGeracaoTag;

struct Regras {
    int modelo = 55;
    Money versao = Money::fromRaw(40000);
    int tpAmb = 2;
    TForcarGeracaoTag forcarTag938 = TForcarGeracaoTag::fgtNunca;

    [[nodiscard]] bool desde(int centesimos) const { return versao.raw() >= centesimos * 100; }
    // Whether vICMSSubstituto is written even when zero.
    [[nodiscard]] bool forcarSubstituto() const {
        switch (forcarTag938) {
        case TForcarGeracaoTag::fgtSempre:
            return true;
        case TForcarGeracaoTag::fgtSomenteProducao:
            return tpAmb == 1;
        case TForcarGeracaoTag::fgtSomenteHomologacao:
            return tpAmb == 2;
        case TForcarGeracaoTag::fgtNunca:
            break;
        }
        return false;
    }
};

inline int se(bool condicao, int ocorrencias = M) {
    return condicao ? ocorrencias : N;
}

inline bool algum(std::initializer_list<Money> valores) {
    for (const Money m : valores) {
        if (!m.isZero()) return true;
    }
    return false;
}

template <class V> void endereco(V& v, TEndereco& e, const char* letra, bool destino) {
    const std::string p(letra);
    auto id = [&](int n) { return p + std::to_string(n); };
    v.campo(tcStr, id(6).c_str(), "xLgr", 2, 60, M, e.xLgr, "Logradouro");
    v.campo(tcStr, id(7).c_str(), "nro", 1, 60, M, e.nro, "Número");
    v.campo(tcStr, id(8).c_str(), "xCpl", 1, 60, O, e.xCpl, "Complemento");
    v.campo(tcStr, id(9).c_str(), "xBairro", 2, 60, M, e.xBairro, "Bairro");
    v.campo(tcInt, id(10).c_str(), "cMun", 7, 7, M, e.cMun, "Código do município");
    v.campo(tcStr, id(11).c_str(), "xMun", 2, 60, M, e.xMun, "Nome do município");
    v.campo(tcStr, id(12).c_str(), "UF", 2, 2, M, e.UF, "Sigla da UF");
    v.campo(tcInt, id(13).c_str(), "CEP", 8, 8, destino ? O : M, e.CEP, "CEP");
    v.campo(tcInt, id(14).c_str(), "cPais", 1, 4, O, e.cPais, "Código do país");
    v.campo(tcStr, id(15).c_str(), "xPais", 1, 60, O, e.xPais, "Nome do país");
    v.campo(tcStr, id(16).c_str(), "fone", 6, 14, O, e.fone, "Telefone");
}

template <class V> void ide(V& v, Tide& i, const Regras& r) {
    v.campo(tcInt, "B02", "cUF", 2, 2, M, i.cUF, "Código da UF do emitente");
    v.campo(tcInt, "B03", "cNF", 8, 8, M, i.cNF, "Código numérico que compõe a chave de acesso");
    v.campo(tcStr, "B04", "natOp", 1, 60, M, i.natOp, "Descrição da natureza da operação");
    v.campo(tcInt, "B06", "mod", 2, 2, M, i.modelo, "Modelo do documento fiscal");
    v.campo(tcInt, "B07", "serie", 1, 3, M, i.serie, "Série do documento fiscal");
    v.campo(tcInt, "B08", "nNF", 1, 9, M, i.nNF, "Número do documento fiscal");
    v.dataHora("B09", "dhEmi", M, i.dhEmi, "Data e hora de emissão");
    v.dataHora("B10", "dhSaiEnt", se(r.modelo == 55, O), i.dhSaiEnt, "Data e hora de saída ou entrada");
    v.campo(tcInt, "B11", "tpNF", 1, 1, M, i.tpNF, "Tipo do documento fiscal");
    v.campo(tcInt, "B11a", "idDest", 1, 1, M, i.idDest, "Identificador de local de destino da operação");
    v.campo(tcInt, "B12", "cMunFG", 7, 7, M, i.cMunFG, "Código do município do fato gerador");
    v.campo(tcInt, "B21", "tpImp", 1, 1, M, i.tpImp, "Formato de impressão do DANFE");
    v.campo(tcInt, "B22", "tpEmis", 1, 1, M, i.tpEmis, "Forma de emissão");
    v.campo(tcInt, "B23", "cDV", 1, 1, M, i.cDV, "Dígito verificador da chave de acesso");
    v.campo(tcInt, "B24", "tpAmb", 1, 1, M, i.tpAmb, "Identificação do ambiente");
    v.campo(tcInt, "B25", "finNFe", 1, 1, M, i.finNFe, "Finalidade de emissão");
    v.campo(tcInt, "B25a", "indFinal", 1, 1, M, i.indFinal, "Operação com consumidor final");
    v.campo(tcInt, "B25b", "indPres", 1, 1, M, i.indPres, "Indicador de presença do comprador");
    v.campo(tcInt, "B25c", "indIntermed", 1, 1, se(i.indIntermed >= 0 && r.desde(400)), i.indIntermed,
            "Indicador de intermediador");
    v.campo(tcInt, "B26", "procEmi", 1, 1, M, i.procEmi, "Processo de emissão");
    v.campo(tcStr, "B27", "verProc", 1, 20, M, i.verProc, "Versão do processo de emissão");
    const bool contingencia = i.tpEmis != 1 && !i.dhCont.isZero();
    v.dataHora("B28", "dhCont", se(contingencia), i.dhCont, "Data e hora da entrada em contingência");
    v.campo(tcStr, "B29", "xJust", 15, 256, se(contingencia), i.xJust, "Justificativa da entrada em contingência");
    v.lista("NFref", "BA01", i.NFref, [&](TNFref& ref) {
        v.campo(tcStr, "BA02", "refNFe", 44, 44, O, ref.refNFe, "Chave de acesso da NF-e referenciada");
        v.grupo("refNF", "BA03", !ref.refNF.CNPJ.empty(), [&] {
            v.campo(tcInt, "BA04", "cUF", 2, 2, M, ref.refNF.cUF, "Código da UF");
            v.campo(tcStr, "BA05", "AAMM", 4, 4, M, ref.refNF.AAMM, "Ano e mês de emissão");
            v.campo(tcStr, "BA06", "CNPJ", 14, 14, M, ref.refNF.CNPJ, "CNPJ do emitente");
            v.campo(tcInt, "BA07", "mod", 2, 2, M, ref.refNF.mod, "Modelo");
            v.campo(tcInt, "BA08", "serie", 1, 3, M, ref.refNF.serie, "Série");
            v.campo(tcInt, "BA09", "nNF", 1, 9, M, ref.refNF.nNF, "Número");
        });
        v.grupo("refECF", "BA20", !ref.RefECF.mod.empty(), [&] {
            v.campo(tcStr, "BA21", "mod", 2, 2, M, ref.RefECF.mod, "Modelo do documento fiscal");
            v.campo(tcInt, "BA22", "nECF", 3, 3, M, ref.RefECF.nECF, "Número de ordem sequencial do ECF");
            v.campo(tcInt, "BA23", "nCOO", 6, 6, M, ref.RefECF.nCOO, "Número do contador de ordem de operação");
        });
    });
}

template <class V> void emit(V& v, TEmit& e) {
    v.cnpjCpf("C02", "C02a", e.CNPJCPF, true);
    v.campo(tcStr, "C03", "xNome", 2, 60, M, e.xNome, "Razão social ou nome do emitente");
    v.campo(tcStr, "C04", "xFant", 1, 60, O, e.xFant, "Nome fantasia");
    v.grupo("enderEmit", "C05", true, [&] { endereco(v, e.EnderEmit, "C", false); });
    v.campo(tcStr, "C17", "IE", 2, 14, M, e.IE, "Inscrição estadual do emitente");
    v.campo(tcStr, "C18", "IEST", 2, 14, O, e.IEST, "Inscrição estadual do substituto tributário");
    v.campo(tcStr, "C19", "IM", 1, 15, O, e.IM, "Inscrição municipal do prestador de serviço");
    v.campo(tcStr, "C20", "CNAE", 7, 7, se(!e.IM.empty(), O), e.CNAE, "CNAE fiscal");
    v.campo(tcInt, "C21", "CRT", 1, 1, M, e.CRT, "Código de regime tributário");
}

template <class V> void avulsa(V& v, TAvulsa& a) {
    v.campo(tcStr, "D02", "CNPJ", 14, 14, M, a.CNPJ, "CNPJ do órgão emitente");
    v.campo(tcStr, "D03", "xOrgao", 1, 60, M, a.xOrgao, "Órgão emitente");
    v.campo(tcStr, "D04", "matr", 1, 60, M, a.matr, "Matrícula do agente");
    v.campo(tcStr, "D05", "xAgente", 1, 60, M, a.xAgente, "Nome do agente");
    v.campo(tcStr, "D06", "fone", 6, 14, O, a.fone, "Telefone");
    v.campo(tcStr, "D07", "UF", 2, 2, M, a.UF, "Sigla da UF");
    v.campo(tcStr, "D08", "nDAR", 1, 60, O, a.nDAR, "Número do DAR");
    v.campo(tcDat, "D09", "dEmi", 10, 10, O, a.dEmi, "Data de emissão do DAR");
    v.campo(tcDe2, "D10", "vDAR", 1, 15, O, a.vDAR, "Valor total do DAR");
    v.campo(tcStr, "D11", "repEmi", 1, 60, M, a.repEmi, "Repartição fiscal emitente");
    v.campo(tcDat, "D12", "dPag", 10, 10, O, a.dPag, "Data de pagamento do DAR");
}

template <class V> void dest(V& v, TDest& d, const Regras& r) {
    const bool exterior = d.EnderDest.UF == "EX";
    if (!d.CNPJCPF.empty() || !exterior) {
        v.cnpjCpf("E02", "E03", d.CNPJCPF, d.idEstrangeiro.empty());
    }
    v.campo(tcStr, "E03a", "idEstrangeiro", 0, 20, se(d.CNPJCPF.empty() && (exterior || !d.idEstrangeiro.empty())),
            d.idEstrangeiro, "Identificação do destinatário estrangeiro");
    v.campo(tcStr, "E04", "xNome", 2, 60, O, d.xNome, "Razão social ou nome do destinatário");
    v.grupo("enderDest", "E05", !d.EnderDest.xLgr.empty(), [&] { endereco(v, d.EnderDest, "E", true); });
    v.campo(tcInt, "E16a", "indIEDest", 1, 1, M, d.indIEDest, "Indicador da IE do destinatário");
    v.campo(tcStr, "E17", "IE", 2, 14, se(d.indIEDest != 2 && !d.IE.empty(), O), d.IE, "Inscrição estadual");
    v.campo(tcStr, "E18", "ISUF", 8, 9, O, d.ISUF, "Inscrição na SUFRAMA");
    v.campo(tcStr, "E18a", "IM", 1, 15, O, d.IM, "Inscrição municipal");
    v.campo(tcStr, "E19", "email", 1, 60, O, d.Email, "E-mail");
    (void)r;
}

template <class V> void local(V& v, TLocal& l, const char* letra) {
    const std::string p(letra);
    auto id = [&](const char* n) { return p + n; };
    v.cnpjCpf(id("02").c_str(), id("02a").c_str(), l.CNPJCPF, true);
    v.campo(tcStr, id("02b").c_str(), "xNome", 2, 60, O, l.xNome, "Razão social ou nome");
    v.campo(tcStr, id("03").c_str(), "xLgr", 2, 60, M, l.xLgr, "Logradouro");
    v.campo(tcStr, id("04").c_str(), "nro", 1, 60, M, l.nro, "Número");
    v.campo(tcStr, id("05").c_str(), "xCpl", 1, 60, O, l.xCpl, "Complemento");
    v.campo(tcStr, id("06").c_str(), "xBairro", 2, 60, M, l.xBairro, "Bairro");
    v.campo(tcInt, id("07").c_str(), "cMun", 7, 7, M, l.cMun, "Código do município");
    v.campo(tcStr, id("08").c_str(), "xMun", 2, 60, M, l.xMun, "Nome do município");
    v.campo(tcStr, id("09").c_str(), "UF", 2, 2, M, l.UF, "Sigla da UF");
    v.campo(tcInt, id("10").c_str(), "CEP", 8, 8, O, l.CEP, "CEP");
    v.campo(tcInt, id("11").c_str(), "cPais", 1, 4, O, l.cPais, "Código do país");
    v.campo(tcStr, id("12").c_str(), "xPais", 1, 60, O, l.xPais, "Nome do país");
    v.campo(tcStr, id("13").c_str(), "fone", 6, 14, O, l.fone, "Telefone");
    v.campo(tcStr, id("14").c_str(), "email", 1, 60, O, l.Email, "E-mail");
    v.campo(tcStr, id("15").c_str(), "IE", 2, 14, O, l.IE, "Inscrição estadual");
}

template <class V> void prod(V& v, TProd& p) {
    v.campo(tcStr, "I02", "cProd", 1, 60, M, p.cProd, "Código do produto ou serviço");
    v.campo(tcStr, "I03", "cEAN", 0, 14, M, p.cEAN, "GTIN do produto");
    v.campo(tcStr, "I03a", "cBarra", 3, 30, O, p.cBarra, "Código de barras próprio");
    v.campo(tcStr, "I04", "xProd", 1, 120, M, p.xProd, "Descrição do produto ou serviço");
    v.campo(tcStr, "I05", "NCM", 2, 8, M, p.NCM, "Código NCM");
    v.campo(tcStr, "I05c", "CEST", 7, 7, O, p.CEST, "Código CEST");
    v.campo(tcStr, "I05d", "indEscala", 1, 1, se(!p.CEST.empty(), O), p.indEscala, "Indicador de escala relevante");
    v.campo(tcStr, "I05e", "CNPJFab", 14, 14, se(!p.CEST.empty(), O), p.CNPJFab, "CNPJ do fabricante");
    v.campo(tcStr, "I05f", "cBenef", 8, 10, O, p.cBenef, "Código de benefício fiscal");
    v.campo(tcStr, "I06", "EXTIPI", 2, 3, O, p.EXTIPI, "EX da TIPI");
    v.campo(tcStr, "I08", "CFOP", 4, 4, M, p.CFOP, "CFOP");
    v.campo(tcStr, "I09", "uCom", 1, 6, M, p.uCom, "Unidade comercial");
    v.campo(tcDe4, "I10", "qCom", 0, 15, M, p.qCom, "Quantidade comercial");
    v.campo(tcDe10, "I10a", "vUnCom", 0, 21, M, p.vUnCom, "Valor unitário de comercialização");
    v.campo(tcDe2, "I11", "vProd", 1, 15, M, p.vProd, "Valor total bruto dos produtos ou serviços");
    v.campo(tcStr, "I12", "cEANTrib", 0, 14, M, p.cEANTrib, "GTIN da unidade tributável");
    v.campo(tcStr, "I12a", "cBarraTrib", 3, 30, O, p.cBarraTrib, "Código de barras próprio da unidade tributável");
    v.campo(tcStr, "I13", "uTrib", 1, 6, M, p.uTrib, "Unidade tributável");
    v.campo(tcDe4, "I14", "qTrib", 0, 15, M, p.qTrib, "Quantidade tributável");
    v.campo(tcDe10, "I14a", "vUnTrib", 0, 21, M, p.vUnTrib, "Valor unitário de tributação");
    v.campo(tcDe2, "I15", "vFrete", 1, 15, O, p.vFrete, "Valor total do frete");
    v.campo(tcDe2, "I16", "vSeg", 1, 15, O, p.vSeg, "Valor total do seguro");
    v.campo(tcDe2, "I17", "vDesc", 1, 15, O, p.vDesc, "Valor do desconto");
    v.campo(tcDe2, "I17a", "vOutro", 1, 15, O, p.vOutro, "Outras despesas acessórias");
    v.campo(tcInt, "I17b", "indTot", 1, 1, M, p.indTot, "Indica se o valor do item entra no total da NF-e");
    v.campo(tcStr, "I60", "xPed", 1, 15, O, p.xPed, "Número do pedido de compra");
    v.campo(tcStr, "I61", "nItemPed", 1, 6, O, p.nItemPed, "Item do pedido de compra");
    v.campo(tcStr, "I70", "nFCI", 36, 36, O, p.nFCI, "Número de controle da FCI");
    v.lista("rastro", "I80", p.rastro, [&](TRastro& r) {
        v.campo(tcStr, "I81", "nLote", 1, 20, M, r.nLote, "Número do lote");
        v.campo(tcDe3, "I82", "qLote", 1, 11, M, r.qLote, "Quantidade de produto no lote");
        v.campo(tcDat, "I83", "dFab", 10, 10, M, r.dFab, "Data de fabricação");
        v.campo(tcDat, "I84", "dVal", 10, 10, M, r.dVal, "Data de validade");
        v.campo(tcStr, "I85", "cAgreg", 1, 20, O, r.cAgreg, "Código de agregação");
    });
    v.lista("arma", "L01", p.arma, [&](TArma& a) {
        v.campo(tcInt, "L02", "tpArma", 1, 1, M, a.tpArma, "Indicador do tipo de arma de fogo");
        v.campo(tcStr, "L03", "nSerie", 1, 15, M, a.nSerie, "Número de série da arma");
        v.campo(tcStr, "L04", "nCano", 1, 15, M, a.nCano, "Número de série do cano");
        v.campo(tcStr, "L05", "descr", 1, 256, M, a.descr, "Descrição completa da arma");
    });
}

// Readers of the CST in the ICMS groups whose text alone does not say the member.
inline TCSTIcms cstPartilha(std::string_view s, bool* ok) {
    if (ok) *ok = s == "10" || s == "90";
    return s == "10" ? TCSTIcms::cstPart10 : TCSTIcms::cstPart90;
}
inline TCSTIcms cstRepasse(std::string_view s, bool* ok) {
    if (ok) *ok = s == "41" || s == "60";
    return s == "41" ? TCSTIcms::cstRep41 : TCSTIcms::cstRep60;
}

template <class V> void icms(V& v, TICMS& c, int crt, const Regras& r) {
    const bool simples = crt == 1 || crt == 4;
    const TCSTIcms cst = simples ? TCSTIcms::cstVazio : c.CST;
    const TCSOSNIcms csosn = simples ? c.CSOSN : TCSOSNIcms::csosnVazio;

    auto orig = [&](int ocorrencias = M) {
        v.codigo("N11", "orig", 1, 1, ocorrencias, c.orig, xml::origToStr, xml::strToOrig, "Origem da mercadoria");
    };
    auto cstCampo = [&](auto paraMembro) {
        v.codigo("N12", "CST", 2, 2, M, c.CST, xml::cstICMSToStr, paraMembro, "Tributação do ICMS");
    };
    auto csosnCampo = [&] {
        v.codigo("N12a", "CSOSN", 3, 3, M, c.CSOSN, xml::csosnIcmsToStr, xml::strToCSOSNIcms,
                 "Código de situação da operação - Simples Nacional");
    };
    auto proprio = [&](bool reducao) {
        v.campo(tcInt, "N13", "modBC", 1, 1, M, c.modBC, "Modalidade de determinação da BC do ICMS");
        if (reducao) v.campo(tcDe4, "N14", "pRedBC", 1, 7, M, c.pRedBC, "Percentual da redução de BC");
        v.campo(tcDe2, "N15", "vBC", 1, 15, M, c.vBC, "Valor da BC do ICMS");
        v.campo(tcDe2, "N16", "pICMS", 1, 7, M, c.pICMS, "Alíquota do imposto");
        v.campo(tcDe2, "N17", "vICMS", 1, 15, M, c.vICMS, "Valor do ICMS");
    };
    auto fcp = [&](bool comBase) {
        const int o = se(algum({c.vBCFCP, c.pFCP, c.vFCP}));
        if (comBase) v.campo(tcDe2, "N17a", "vBCFCP", 1, 15, o, c.vBCFCP, "Valor da BC do FCP");
        v.campo(tcDe4, "N17b", "pFCP", 1, 7, o, c.pFCP, "Percentual do FCP");
        v.campo(tcDe2, "N17c", "vFCP", 1, 15, o, c.vFCP, "Valor do FCP");
    };
    auto st = [&] {
        v.campo(tcInt, "N18", "modBCST", 1, 1, M, c.modBCST, "Modalidade de determinação da BC do ICMS ST");
        v.campo(tcDe4, "N19", "pMVAST", 1, 7, O, c.pMVAST, "Percentual da margem de valor adicionado do ICMS ST");
        v.campo(tcDe4, "N20", "pRedBCST", 1, 7, O, c.pRedBCST, "Percentual da redução de BC do ICMS ST");
        v.campo(tcDe2, "N21", "vBCST", 1, 15, M, c.vBCST, "Valor da BC do ICMS ST");
        v.campo(tcDe2, "N22", "pICMSST", 1, 7, M, c.pICMSST, "Alíquota do imposto do ICMS ST");
        v.campo(tcDe2, "N23", "vICMSST", 1, 15, M, c.vICMSST, "Valor do ICMS ST");
        const int o = se(algum({c.vBCFCPST, c.pFCPST, c.vFCPST}));
        v.campo(tcDe2, "N23a", "vBCFCPST", 1, 15, o, c.vBCFCPST, "Valor da BC do FCP retido por ST");
        v.campo(tcDe4, "N23b", "pFCPST", 1, 7, o, c.pFCPST, "Percentual do FCP retido por ST");
        v.campo(tcDe2, "N23d", "vFCPST", 1, 15, o, c.vFCPST, "Valor do FCP retido por ST");
    };
    auto desonerado = [&] {
        const int o = se(!c.vICMSDeson.isZero());
        v.campo(tcDe2, "N28a", "vICMSDeson", 1, 15, o, c.vICMSDeson, "Valor do ICMS desonerado");
        v.campo(tcInt, "N28", "motDesICMS", 1, 2, o, c.motDesICMS, "Motivo da desoneração do ICMS");
    };
    // The retained-ST values; vICMSSubstituto is written even when zero when the setting says so.
    auto retido = [&] {
        const bool forcar = r.forcarSubstituto();
        const int o = se(forcar || algum({c.vBCSTRet, c.pST, c.vICMSSubstituto, c.vICMSSTRet}));
        v.campo(tcDe2, "N26", "vBCSTRet", 1, 15, o, c.vBCSTRet, "Valor da BC do ICMS ST retido");
        v.campo(tcDe4, "N26a", "pST", 1, 7, o, c.pST, "Alíquota suportada pelo consumidor final");
        v.campo(tcDe2, "N26b", "vICMSSubstituto", 1, 15, o < 0 ? N : (forcar ? M : O), c.vICMSSubstituto,
                "Valor do ICMS próprio do substituto");
        v.campo(tcDe2, "N27", "vICMSSTRet", 1, 15, o, c.vICMSSTRet, "Valor do ICMS ST retido");
        const int f = se(algum({c.vBCFCPSTRet, c.pFCPSTRet, c.vFCPSTRet}));
        v.campo(tcDe2, "N27a", "vBCFCPSTRet", 1, 15, f, c.vBCFCPSTRet, "Valor da BC do FCP retido anteriormente");
        v.campo(tcDe4, "N27b", "pFCPSTRet", 1, 7, f, c.pFCPSTRet, "Percentual do FCP retido anteriormente");
        v.campo(tcDe2, "N27d", "vFCPSTRet", 1, 15, f, c.vFCPSTRet, "Valor do FCP retido anteriormente");
    };
    auto efetivo = [&] {
        const int o = se(algum({c.pRedBCEfet, c.vBCEfet, c.pICMSEfet, c.vICMSEfet}));
        v.campo(tcDe4, "N34", "pRedBCEfet", 1, 7, o, c.pRedBCEfet, "Percentual de redução da base de cálculo efetiva");
        v.campo(tcDe2, "N35", "vBCEfet", 1, 15, o, c.vBCEfet, "Valor da base de cálculo efetiva");
        v.campo(tcDe4, "N36", "pICMSEfet", 1, 7, o, c.pICMSEfet, "Alíquota do ICMS efetiva");
        v.campo(tcDe2, "N37", "vICMSEfet", 1, 15, o, c.vICMSEfet, "Valor do ICMS efetivo");
    };
    auto credito = [&](int ocorrencias) {
        v.campo(tcDe2, "N29", "pCredSN", 1, 7, ocorrencias, c.pCredSN, "Alíquota aplicável de cálculo do crédito");
        v.campo(tcDe2, "N30", "vCredICMSSN", 1, 15, ocorrencias, c.vCredICMSSN, "Valor de crédito do ICMS");
    };
    auto porCst = [&](std::initializer_list<TCSTIcms> lista) {
        for (const TCSTIcms item : lista) {
            if (cst == item) return true;
        }
        return false;
    };
    auto porCsosn = [&](std::initializer_list<TCSOSNIcms> lista) {
        for (const TCSOSNIcms item : lista) {
            if (csosn == item) return true;
        }
        return false;
    };

    v.grupo("ICMS00", "N02", porCst({TCSTIcms::cst00}), [&] {
        orig();
        cstCampo(xml::strToCSTICMS);
        proprio(false);
        fcp(false);
    });
    v.grupo("ICMS10", "N03", porCst({TCSTIcms::cst10}), [&] {
        orig();
        cstCampo(xml::strToCSTICMS);
        proprio(false);
        fcp(true);
        st();
    });
    v.grupo("ICMS20", "N04", porCst({TCSTIcms::cst20}), [&] {
        orig();
        cstCampo(xml::strToCSTICMS);
        proprio(true);
        fcp(true);
        desonerado();
    });
    v.grupo("ICMS30", "N05", porCst({TCSTIcms::cst30}), [&] {
        orig();
        cstCampo(xml::strToCSTICMS);
        st();
        desonerado();
    });
    v.grupo("ICMS40", "N06", porCst({TCSTIcms::cst40, TCSTIcms::cst41, TCSTIcms::cst50}), [&] {
        orig();
        cstCampo(xml::strToCSTICMS);
        desonerado();
    });
    v.grupo("ICMS51", "N07", porCst({TCSTIcms::cst51}), [&] {
        orig();
        cstCampo(xml::strToCSTICMS);
        v.campo(tcInt, "N13", "modBC", 1, 1, O, c.modBC, "Modalidade de determinação da BC do ICMS");
        v.campo(tcDe4, "N14", "pRedBC", 1, 7, O, c.pRedBC, "Percentual da redução de BC");
        v.campo(tcDe2, "N15", "vBC", 1, 15, O, c.vBC, "Valor da BC do ICMS");
        v.campo(tcDe2, "N16", "pICMS", 1, 7, O, c.pICMS, "Alíquota do imposto");
        v.campo(tcDe2, "N16a", "vICMSOp", 1, 15, O, c.vICMSOp, "Valor do ICMS da operação");
        v.campo(tcDe4, "N16b", "pDif", 1, 7, O, c.pDif, "Percentual do diferimento");
        v.campo(tcDe2, "N16c", "vICMSDif", 1, 15, O, c.vICMSDif, "Valor do ICMS diferido");
        v.campo(tcDe2, "N17", "vICMS", 1, 15, O, c.vICMS, "Valor do ICMS");
        fcp(true);
    });
    v.grupo("ICMS60", "N08", porCst({TCSTIcms::cst60}), [&] {
        orig();
        cstCampo(xml::strToCSTICMS);
        retido();
        efetivo();
    });
    v.grupo("ICMS70", "N09", porCst({TCSTIcms::cst70}), [&] {
        orig();
        cstCampo(xml::strToCSTICMS);
        proprio(true);
        fcp(true);
        st();
        desonerado();
    });
    v.grupo("ICMS90", "N10", porCst({TCSTIcms::cst90, TCSTIcms::cst80, TCSTIcms::cst81, TCSTIcms::cstICMSOutraUF}),
            [&] {
                orig();
                cstCampo(xml::strToCSTICMS);
                if (algum({c.vBC, c.pICMS, c.vICMS}) || !V::kEscreve) {
                    proprio(false);
                    fcp(true);
                }
                if (algum({c.vBCST, c.pICMSST, c.vICMSST}) || !V::kEscreve) st();
                desonerado();
            });
    v.grupo("ICMSPart", "N10a", porCst({TCSTIcms::cstPart10, TCSTIcms::cstPart90}), [&] {
        orig();
        cstCampo(cstPartilha);
        v.campo(tcInt, "N13", "modBC", 1, 1, M, c.modBC, "Modalidade de determinação da BC do ICMS");
        v.campo(tcDe2, "N15", "vBC", 1, 15, M, c.vBC, "Valor da BC do ICMS");
        v.campo(tcDe4, "N14", "pRedBC", 1, 7, O, c.pRedBC, "Percentual da redução de BC");
        v.campo(tcDe2, "N16", "pICMS", 1, 7, M, c.pICMS, "Alíquota do imposto");
        v.campo(tcDe2, "N17", "vICMS", 1, 15, M, c.vICMS, "Valor do ICMS");
        st();
        v.campo(tcDe4, "N25", "pBCOp", 1, 7, M, c.pBCOp, "Percentual da BC operação própria");
        v.campo(tcStr, "N24", "UFST", 2, 2, M, c.UFST, "UF para qual é devido o ICMS ST");
    });
    v.grupo("ICMSST", "N10b", porCst({TCSTIcms::cstRep41, TCSTIcms::cstRep60}), [&] {
        orig();
        cstCampo(cstRepasse);
        const bool forcar = r.forcarSubstituto();
        v.campo(tcDe2, "N26", "vBCSTRet", 1, 15, M, c.vBCSTRet, "Valor do BC do ICMS ST retido na UF remetente");
        v.campo(tcDe4, "N26a", "pST", 1, 7, O, c.pST, "Alíquota suportada pelo consumidor final");
        v.campo(tcDe2, "N26b", "vICMSSubstituto", 1, 15, forcar ? M : O, c.vICMSSubstituto,
                "Valor do ICMS próprio do substituto");
        v.campo(tcDe2, "N27", "vICMSSTRet", 1, 15, M, c.vICMSSTRet, "Valor do ICMS ST retido na UF remetente");
        const int f = se(algum({c.vBCFCPSTRet, c.pFCPSTRet, c.vFCPSTRet}));
        v.campo(tcDe2, "N27a", "vBCFCPSTRet", 1, 15, f, c.vBCFCPSTRet, "Valor da BC do FCP retido anteriormente");
        v.campo(tcDe4, "N27b", "pFCPSTRet", 1, 7, f, c.pFCPSTRet, "Percentual do FCP retido anteriormente");
        v.campo(tcDe2, "N27d", "vFCPSTRet", 1, 15, f, c.vFCPSTRet, "Valor do FCP retido anteriormente");
        v.campo(tcDe2, "N31", "vBCSTDest", 1, 15, M, c.vBCSTDest, "Valor da BC do ICMS ST da UF destino");
        v.campo(tcDe2, "N32", "vICMSSTDest", 1, 15, M, c.vICMSSTDest, "Valor do ICMS ST da UF destino");
        efetivo();
    });
    v.grupo("ICMSSN101", "N10c", porCsosn({TCSOSNIcms::csosn101}), [&] {
        orig();
        csosnCampo();
        credito(M);
    });
    v.grupo("ICMSSN102", "N10d",
            porCsosn({TCSOSNIcms::csosn102, TCSOSNIcms::csosn103, TCSOSNIcms::csosn300, TCSOSNIcms::csosn400}), [&] {
                orig();
                csosnCampo();
            });
    v.grupo("ICMSSN201", "N10e", porCsosn({TCSOSNIcms::csosn201}), [&] {
        orig();
        csosnCampo();
        st();
        credito(M);
    });
    v.grupo("ICMSSN202", "N10f", porCsosn({TCSOSNIcms::csosn202, TCSOSNIcms::csosn203}), [&] {
        orig();
        csosnCampo();
        st();
    });
    v.grupo("ICMSSN500", "N10g", porCsosn({TCSOSNIcms::csosn500}), [&] {
        orig();
        csosnCampo();
        retido();
        efetivo();
    });
    v.grupo("ICMSSN900", "N10h", porCsosn({TCSOSNIcms::csosn900}), [&] {
        orig();
        csosnCampo();
        if (algum({c.vBC, c.pICMS, c.vICMS}) || !V::kEscreve) {
            v.campo(tcInt, "N13", "modBC", 1, 1, M, c.modBC, "Modalidade de determinação da BC do ICMS");
            v.campo(tcDe2, "N15", "vBC", 1, 15, M, c.vBC, "Valor da BC do ICMS");
            v.campo(tcDe4, "N14", "pRedBC", 1, 7, O, c.pRedBC, "Percentual da redução de BC");
            v.campo(tcDe2, "N16", "pICMS", 1, 7, M, c.pICMS, "Alíquota do imposto");
            v.campo(tcDe2, "N17", "vICMS", 1, 15, M, c.vICMS, "Valor do ICMS");
        }
        if (algum({c.vBCST, c.pICMSST, c.vICMSST}) || !V::kEscreve) st();
        if (algum({c.pCredSN, c.vCredICMSSN}) || !V::kEscreve) credito(M);
    });
}

template <class V> void ipi(V& v, TIPI& i) {
    v.campo(tcStr, "O02", "CNPJProd", 14, 14, O, i.CNPJProd, "CNPJ do produtor");
    v.campo(tcStr, "O03", "cSelo", 1, 60, O, i.cSelo, "Código do selo de controle IPI");
    v.campo(tcInt, "O04", "qSelo", 1, 12, O, i.qSelo, "Quantidade de selo de controle");
    v.campo(tcStr, "O06", "cEnq", 1, 3, M, i.cEnq, "Código de enquadramento legal do IPI");
    const bool tributado = i.CST == "00" || i.CST == "49" || i.CST == "50" || i.CST == "99";
    v.grupo("IPITrib", "O07", tributado, [&] {
        v.campo(tcStr, "O09", "CST", 2, 2, M, i.CST, "Código da situação tributária do IPI");
        const bool porUnidade = algum({i.qUnid, i.vUnid});
        v.campo(tcDe2, "O10", "vBC", 1, 15, se(!porUnidade || !V::kEscreve), i.vBC, "Valor da BC do IPI");
        v.campo(tcDe4, "O13", "pIPI", 1, 7, se(!porUnidade || !V::kEscreve), i.pIPI, "Alíquota do IPI");
        v.campo(tcDe4, "O11", "qUnid", 1, 16, se(porUnidade || !V::kEscreve, porUnidade ? M : O), i.qUnid,
                "Quantidade total na unidade padrão");
        v.campo(tcDe4, "O12", "vUnid", 1, 15, se(porUnidade || !V::kEscreve, porUnidade ? M : O), i.vUnid,
                "Valor por unidade tributável");
        v.campo(tcDe2, "O14", "vIPI", 1, 15, M, i.vIPI, "Valor do IPI");
    });
    v.grupo("IPINT", "O08", !tributado,
            [&] { v.campo(tcStr, "O09", "CST", 2, 2, M, i.CST, "Código da situação tributária do IPI"); });
}

template <class V, class T, class C>
void pisCofins(V& v, T& t, C& cst, Money& valorBC, Money& aliquota, Money& valor, const char* nome, const char* letra,
               std::string_view (*paraTexto)(C), C (*paraMembro)(std::string_view, bool*)) {
    const std::string n(nome);
    const std::string l(letra);
    const std::string_view codigo = paraTexto(cst);
    const bool aliq = codigo == "01" || codigo == "02";
    const bool qtde = codigo == "03";
    const bool nt = codigo >= "04" && codigo <= "09";
    auto campoCst = [&] { v.codigo((l + "06").c_str(), "CST", 2, 2, M, cst, paraTexto, paraMembro, "CST"); };
    const std::string tagAliquota = "p" + n;
    const std::string tagValor = "v" + n;
    v.grupo((n + "Aliq").c_str(), (l + "02").c_str(), aliq, [&] {
        campoCst();
        v.campo(tcDe2, (l + "07").c_str(), "vBC", 1, 15, M, valorBC, "Valor da base de cálculo");
        v.campo(tcDe4, (l + "08").c_str(), tagAliquota.c_str(), 1, 7, M, aliquota, "Alíquota (em percentual)");
        v.campo(tcDe2, (l + "09").c_str(), tagValor.c_str(), 1, 15, M, valor, "Valor");
    });
    v.grupo((n + "Qtde").c_str(), (l + "03").c_str(), qtde, [&] {
        campoCst();
        v.campo(tcDe4, (l + "10").c_str(), "qBCProd", 1, 16, M, t.qBCProd, "Quantidade vendida");
        v.campo(tcDe4, (l + "11").c_str(), "vAliqProd", 1, 15, M, t.vAliqProd, "Alíquota (em reais)");
        v.campo(tcDe2, (l + "09").c_str(), tagValor.c_str(), 1, 15, M, valor, "Valor");
    });
    v.grupo((n + "NT").c_str(), (l + "04").c_str(), nt, [&] { campoCst(); });
    v.grupo((n + "Outr").c_str(), (l + "05").c_str(), !aliq && !qtde && !nt, [&] {
        campoCst();
        const bool porQuantidade = algum({t.qBCProd, t.vAliqProd});
        const int porValor = se(!porQuantidade || !V::kEscreve, porQuantidade ? O : M);
        const int porQtde = se(porQuantidade || !V::kEscreve, porQuantidade ? M : O);
        v.campo(tcDe2, (l + "07").c_str(), "vBC", 1, 15, porValor, valorBC, "Valor da base de cálculo");
        v.campo(tcDe4, (l + "08").c_str(), tagAliquota.c_str(), 1, 7, porValor, aliquota, "Alíquota (em percentual)");
        v.campo(tcDe4, (l + "10").c_str(), "qBCProd", 1, 16, porQtde, t.qBCProd, "Quantidade vendida");
        v.campo(tcDe4, (l + "11").c_str(), "vAliqProd", 1, 15, porQtde, t.vAliqProd, "Alíquota (em reais)");
        v.campo(tcDe2, (l + "09").c_str(), tagValor.c_str(), 1, 15, M, valor, "Valor");
    });
}

// A model-65 document leaves PIS and COFINS out when they carry nothing.
template <class C>
bool pisCofinsDispensado(const Regras& r, std::string_view cst, std::initializer_list<Money> valores) {
    if (r.modelo != 65) return false;
    const bool semTributo = (cst >= "04" && cst <= "09") || cst == "49" || cst == "99";
    return !semTributo && !algum(valores);
}

template <class V> void reducao(V& v, TgDif& dif, TgDevTrib& dev, TgRed& red) {
    v.grupo("gDif", "UB", algum({dif.pDif, dif.vDif}), [&] {
        v.campo(tcDe4, "UB", "pDif", 1, 7, M, dif.pDif, "Percentual do diferimento");
        v.campo(tcDe2, "UB", "vDif", 1, 15, M, dif.vDif, "Valor do diferimento");
    });
    v.grupo("gDevTrib", "UB", algum({dev.vDevTrib}),
            [&] { v.campo(tcDe2, "UB", "vDevTrib", 1, 15, M, dev.vDevTrib, "Valor do tributo devolvido"); });
    v.grupo("gRed", "UB", algum({red.pRedAliq, red.pAliqEfet}), [&] {
        v.campo(tcDe4, "UB", "pRedAliq", 1, 7, M, red.pRedAliq, "Percentual da redução de alíquota");
        v.campo(tcDe4, "UB", "pAliqEfet", 1, 7, M, red.pAliqEfet, "Alíquota efetiva");
    });
}

template <class V> void ibscbs(V& v, TIBSCBS& t) {
    v.campo(tcStr, "UB12", "CST", 3, 3, M, t.CST, "Código de situação tributária do IBS e da CBS");
    v.campo(tcStr, "UB13", "cClassTrib", 6, 6, M, t.cClassTrib, "Código de classificação tributária do IBS e da CBS");
    TgIBSCBS& g = t.gIBSCBS;
    const bool temGrupo = algum({g.vBC, g.gIBSUF.pIBSUF, g.gIBSMun.pIBSMun, g.gCBS.pCBS, g.vIBS});
    v.grupo("gIBSCBS", "UB15", temGrupo, [&] {
        v.campo(tcDe2, "UB16", "vBC", 1, 15, M, g.vBC, "Base de cálculo do IBS e da CBS");
        v.grupo("gIBSUF", "UB17", true, [&] {
            v.campo(tcDe4, "UB18", "pIBSUF", 1, 7, M, g.gIBSUF.pIBSUF, "Alíquota do IBS de competência da UF");
            reducao(v, g.gIBSUF.gDif, g.gIBSUF.gDevTrib, g.gIBSUF.gRed);
            v.campo(tcDe2, "UB35", "vIBSUF", 1, 15, M, g.gIBSUF.vIBSUF, "Valor do IBS de competência da UF");
        });
        v.grupo("gIBSMun", "UB36", true, [&] {
            v.campo(tcDe4, "UB37", "pIBSMun", 1, 7, M, g.gIBSMun.pIBSMun,
                    "Alíquota do IBS de competência do município");
            reducao(v, g.gIBSMun.gDif, g.gIBSMun.gDevTrib, g.gIBSMun.gRed);
            v.campo(tcDe2, "UB54", "vIBSMun", 1, 15, M, g.gIBSMun.vIBSMun, "Valor do IBS de competência do município");
        });
        v.campo(tcDe2, "UB54a", "vIBS", 1, 15, M, g.vIBS, "Valor do IBS");
        v.grupo("gCBS", "UB55", true, [&] {
            v.campo(tcDe4, "UB56", "pCBS", 1, 7, M, g.gCBS.pCBS, "Alíquota da CBS");
            reducao(v, g.gCBS.gDif, g.gCBS.gDevTrib, g.gCBS.gRed);
            v.campo(tcDe2, "UB67", "vCBS", 1, 15, M, g.gCBS.vCBS, "Valor da CBS");
        });
    });
}

template <class V> void imposto(V& v, TImposto& i, int crt, const Regras& r) {
    v.campo(tcDe2, "M02", "vTotTrib", 1, 15, O, i.vTotTrib, "Valor aproximado total de tributos");
    v.grupo("ICMS", "N01", true, [&] { icms(v, i.ICMS, crt, r); });
    v.grupo("IPI", "O01", r.modelo == 55 && !i.IPI.CST.empty(), [&] { ipi(v, i.IPI); });
    const bool semPis = pisCofinsDispensado<xml::TCstPis>(
        r, xml::cstPisToStr(i.PIS.CST), {i.PIS.vBC, i.PIS.pPIS, i.PIS.qBCProd, i.PIS.vAliqProd, i.PIS.vPIS});
    v.grupo("PIS", "Q01", !semPis, [&] {
        pisCofins(v, i.PIS, i.PIS.CST, i.PIS.vBC, i.PIS.pPIS, i.PIS.vPIS, "PIS", "Q", xml::cstPisToStr,
                  xml::strToCstPis);
    });
    const bool semCofins = pisCofinsDispensado<xml::TCstCofins>(
        r, xml::cstCofinsToStr(i.COFINS.CST),
        {i.COFINS.vBC, i.COFINS.pCOFINS, i.COFINS.qBCProd, i.COFINS.vAliqProd, i.COFINS.vCOFINS});
    v.grupo("COFINS", "S01", !semCofins, [&] {
        pisCofins(v, i.COFINS, i.COFINS.CST, i.COFINS.vBC, i.COFINS.pCOFINS, i.COFINS.vCOFINS, "COFINS", "S",
                  xml::cstCofinsToStr, xml::strToCstCofins);
    });
    TICMSUFDest& u = i.ICMSUFDest;
    v.grupo("ICMSUFDest", "NA01", u.pICMSInterPart.raw() > 0, [&] {
        v.campo(tcDe2, "NA03", "vBCUFDest", 1, 15, M, u.vBCUFDest, "Valor da BC do ICMS na UF de destino");
        v.campo(tcDe2, "NA04", "vBCFCPUFDest", 1, 15, O, u.vBCFCPUFDest, "Valor da BC do FCP na UF de destino");
        v.campo(tcDe4, "NA05", "pFCPUFDest", 1, 7, O, u.pFCPUFDest, "Percentual do FCP na UF de destino");
        v.campo(tcDe4, "NA07", "pICMSUFDest", 1, 7, M, u.pICMSUFDest, "Alíquota interna da UF de destino");
        v.campo(tcDe2, "NA09", "pICMSInter", 1, 5, M, u.pICMSInter, "Alíquota interestadual das UF envolvidas");
        v.campo(tcDe4, "NA11", "pICMSInterPart", 1, 7, M, u.pICMSInterPart, "Percentual provisório de partilha");
        v.campo(tcDe2, "NA13", "vFCPUFDest", 1, 15, O, u.vFCPUFDest, "Valor do FCP da UF de destino");
        v.campo(tcDe2, "NA15", "vICMSUFDest", 1, 15, M, u.vICMSUFDest, "Valor do ICMS da UF de destino");
        v.campo(tcDe2, "NA17", "vICMSUFRemet", 1, 15, M, u.vICMSUFRemet, "Valor do ICMS da UF do remetente");
    });
    v.grupo("IBSCBS", "UB01", !i.IBSCBS.CST.empty(), [&] { ibscbs(v, i.IBSCBS); });
}

template <class V> void total(V& v, TNFe& nfe) {
    TICMSTot& t = nfe.Total.ICMSTot;
    v.grupo("ICMSTot", "W02", true, [&] {
        v.campo(tcDe2, "W03", "vBC", 1, 15, M, t.vBC, "Base de cálculo do ICMS");
        v.campo(tcDe2, "W04", "vICMS", 1, 15, M, t.vICMS, "Valor total do ICMS");
        v.campo(tcDe2, "W04a", "vICMSDeson", 1, 15, M, t.vICMSDeson, "Valor total do ICMS desonerado");
        v.campo(tcDe2, "W04c", "vFCPUFDest", 1, 15, O, t.vFCPUFDest, "Valor total do FCP da UF de destino");
        v.campo(tcDe2, "W04e", "vICMSUFDest", 1, 15, O, t.vICMSUFDest, "Valor total do ICMS da UF de destino");
        v.campo(tcDe2, "W04g", "vICMSUFRemet", 1, 15, O, t.vICMSUFRemet, "Valor total do ICMS da UF do remetente");
        v.campo(tcDe2, "W04h", "vFCP", 1, 15, M, t.vFCP, "Valor total do FCP");
        v.campo(tcDe2, "W05", "vBCST", 1, 15, M, t.vBCST, "Base de cálculo do ICMS ST");
        v.campo(tcDe2, "W06", "vST", 1, 15, M, t.vST, "Valor total do ICMS ST");
        v.campo(tcDe2, "W06a", "vFCPST", 1, 15, M, t.vFCPST, "Valor total do FCP retido por ST");
        v.campo(tcDe2, "W06b", "vFCPSTRet", 1, 15, M, t.vFCPSTRet, "Valor total do FCP retido anteriormente");
        v.campo(tcDe2, "W07", "vProd", 1, 15, M, t.vProd, "Valor total dos produtos e serviços");
        v.campo(tcDe2, "W08", "vFrete", 1, 15, M, t.vFrete, "Valor total do frete");
        v.campo(tcDe2, "W09", "vSeg", 1, 15, M, t.vSeg, "Valor total do seguro");
        v.campo(tcDe2, "W10", "vDesc", 1, 15, M, t.vDesc, "Valor total do desconto");
        v.campo(tcDe2, "W11", "vII", 1, 15, M, t.vII, "Valor total do II");
        v.campo(tcDe2, "W12", "vIPI", 1, 15, M, t.vIPI, "Valor total do IPI");
        v.campo(tcDe2, "W12a", "vIPIDevol", 1, 15, M, t.vIPIDevol, "Valor total do IPI devolvido");
        v.campo(tcDe2, "W13", "vPIS", 1, 15, M, t.vPIS, "Valor do PIS");
        v.campo(tcDe2, "W14", "vCOFINS", 1, 15, M, t.vCOFINS, "Valor da COFINS");
        v.campo(tcDe2, "W15", "vOutro", 1, 15, M, t.vOutro, "Outras despesas acessórias");
        v.campo(tcDe2, "W16", "vNF", 1, 15, M, t.vNF, "Valor total da NF-e");
        v.campo(tcDe2, "W16a", "vTotTrib", 1, 15, O, t.vTotTrib, "Valor aproximado total de tributos");
    });
    bool temIbsCbs = false;
    for (const TDetCollectionItem& d : nfe.Det)
        temIbsCbs = temIbsCbs || !d.Imposto.IBSCBS.CST.empty();
    TIBSCBSTot& ti = nfe.Total.IBSCBSTot;
    v.grupo("IBSCBSTot", "W34", temIbsCbs, [&] {
        v.campo(tcDe2, "W35", "vBCIBSCBS", 1, 15, M, ti.vBCIBSCBS, "Base de cálculo do IBS e da CBS");
        const bool temIbs = algum({ti.gIBS.vIBS, ti.gIBS.gIBSUF.vIBSUF, ti.gIBS.gIBSMun.vIBSMun, ti.vBCIBSCBS});
        v.grupo("gIBS", "W36", temIbs, [&] {
            v.grupo("gIBSUF", "W37", true, [&] {
                v.campo(tcDe2, "W38", "vDif", 1, 15, M, ti.gIBS.gIBSUF.vDif, "Valor total do diferimento");
                v.campo(tcDe2, "W39", "vDevTrib", 1, 15, M, ti.gIBS.gIBSUF.vDevTrib, "Valor total de devoluções");
                v.campo(tcDe2, "W40", "vIBSUF", 1, 15, M, ti.gIBS.gIBSUF.vIBSUF, "Valor total do IBS da UF");
            });
            v.grupo("gIBSMun", "W41", true, [&] {
                v.campo(tcDe2, "W42", "vDif", 1, 15, M, ti.gIBS.gIBSMun.vDif, "Valor total do diferimento");
                v.campo(tcDe2, "W43", "vDevTrib", 1, 15, M, ti.gIBS.gIBSMun.vDevTrib, "Valor total de devoluções");
                v.campo(tcDe2, "W44", "vIBSMun", 1, 15, M, ti.gIBS.gIBSMun.vIBSMun, "Valor total do IBS do município");
            });
            v.campo(tcDe2, "W44a", "vIBS", 1, 15, M, ti.gIBS.vIBS, "Valor total do IBS");
            v.campo(tcDe2, "W44b", "vCredPres", 1, 15, M, ti.gIBS.vCredPres, "Valor total do crédito presumido");
            v.campo(tcDe2, "W44c", "vCredPresCondSus", 1, 15, M, ti.gIBS.vCredPresCondSus,
                    "Valor total do crédito presumido em condição suspensiva");
        });
        v.grupo("gCBS", "W45", temIbs || algum({ti.gCBS.vCBS}), [&] {
            v.campo(tcDe2, "W46", "vDif", 1, 15, M, ti.gCBS.vDif, "Valor total do diferimento");
            v.campo(tcDe2, "W47", "vDevTrib", 1, 15, M, ti.gCBS.vDevTrib, "Valor total de devoluções");
            v.campo(tcDe2, "W50", "vCBS", 1, 15, M, ti.gCBS.vCBS, "Valor total da CBS");
            v.campo(tcDe2, "W51", "vCredPres", 1, 15, M, ti.gCBS.vCredPres, "Valor total do crédito presumido");
            v.campo(tcDe2, "W52", "vCredPresCondSus", 1, 15, M, ti.gCBS.vCredPresCondSus,
                    "Valor total do crédito presumido em condição suspensiva");
        });
    });
    v.campo(tcDe2, "W60", "vNFTot", 1, 15, O, nfe.Total.vNFTot, "Valor total da NF-e com IBS, CBS e IS");
}

template <class V> void transp(V& v, TTransp& t) {
    v.campo(tcInt, "X02", "modFrete", 1, 1, M, t.modFrete, "Modalidade do frete");
    TTransporta& tr = t.Transporta;
    const bool temTransportadora =
        !tr.CNPJCPF.empty() || !tr.xNome.empty() || !tr.IE.empty() || !tr.xEnder.empty() || !tr.xMun.empty();
    v.grupo("transporta", "X03", temTransportadora, [&] {
        v.cnpjCpf("X04", "X05", tr.CNPJCPF, false);
        v.campo(tcStr, "X06", "xNome", 2, 60, O, tr.xNome, "Razão social ou nome");
        v.campo(tcStr, "X07", "IE", 2, 14, O, tr.IE, "Inscrição estadual");
        v.campo(tcStr, "X08", "xEnder", 1, 60, O, tr.xEnder, "Endereço completo");
        v.campo(tcStr, "X09", "xMun", 1, 60, O, tr.xMun, "Nome do município");
        v.campo(tcStr, "X10", "UF", 2, 2, O, tr.UF, "Sigla da UF");
    });
    v.lista("vol", "X26", t.Vol, [&](TVol& vol) {
        v.campo(tcInt, "X27", "qVol", 1, 15, O, vol.qVol, "Quantidade de volumes transportados");
        v.campo(tcStr, "X28", "esp", 1, 60, O, vol.esp, "Espécie dos volumes transportados");
        v.campo(tcStr, "X29", "marca", 1, 60, O, vol.marca, "Marca dos volumes transportados");
        v.campo(tcStr, "X30", "nVol", 1, 60, O, vol.nVol, "Numeração dos volumes transportados");
        v.campo(tcDe3, "X31", "pesoL", 1, 15, O, vol.pesoL, "Peso líquido (em kg)");
        v.campo(tcDe3, "X32", "pesoB", 1, 15, O, vol.pesoB, "Peso bruto (em kg)");
    });
}

template <class V> void cobr(V& v, TCobr& c) {
    TFat& f = c.Fat;
    v.grupo("fat", "Y02", !f.nFat.empty() || algum({f.vOrig, f.vDesc, f.vLiq}), [&] {
        v.campo(tcStr, "Y03", "nFat", 1, 60, O, f.nFat, "Número da fatura");
        v.campo(tcDe2, "Y04", "vOrig", 1, 15, O, f.vOrig, "Valor original da fatura");
        v.campo(tcDe2, "Y05", "vDesc", 1, 15, O, f.vDesc, "Valor do desconto");
        v.campo(tcDe2, "Y06", "vLiq", 1, 15, O, f.vLiq, "Valor líquido da fatura");
    });
    v.lista("dup", "Y07", c.Dup, [&](TDup& d) {
        v.campo(tcStr, "Y08", "nDup", 1, 60, O, d.nDup, "Número da duplicata");
        v.campo(tcDat, "Y09", "dVenc", 10, 10, O, d.dVenc, "Data de vencimento");
        v.campo(tcDe2, "Y10", "vDup", 1, 15, M, d.vDup, "Valor da duplicata");
    });
}

template <class V> void pag(V& v, TPag& p) {
    v.lista("detPag", "YA01a", p.detPag, [&](TDetPag& d) {
        v.campo(tcInt, "YA01b", "indPag", 1, 1, se(d.indPag >= 0), d.indPag, "Indicador da forma de pagamento");
        v.campo(tcStr, "YA02", "tPag", 2, 2, M, d.tPag, "Meio de pagamento");
        v.campo(tcStr, "YA02a", "xPag", 2, 60, O, d.xPag, "Descrição do meio de pagamento");
        v.campo(tcDe2, "YA03", "vPag", 1, 15, M, d.vPag, "Valor do pagamento");
        v.grupo("card", "YA04", d.card.tpIntegra > 0, [&] {
            v.campo(tcInt, "YA04a", "tpIntegra", 1, 1, M, d.card.tpIntegra, "Tipo de integração para pagamento");
            v.campo(tcStr, "YA05", "CNPJ", 14, 14, O, d.card.CNPJ, "CNPJ da instituição de pagamento");
            v.campo(tcStr, "YA06", "tBand", 2, 2, O, d.card.tBand, "Bandeira da operadora de cartão");
            v.campo(tcStr, "YA07", "cAut", 1, 128, O, d.card.cAut, "Número de autorização da operação");
        });
    });
    v.campo(tcDe2, "YA09", "vTroco", 1, 15, O, p.vTroco, "Valor do troco");
}

template <class V> void infAdic(V& v, TInfAdic& a) {
    v.campo(tcStr, "Z02", "infAdFisco", 1, 2000, O, a.infAdFisco, "Informações adicionais de interesse do fisco");
    v.campo(tcStr, "Z03", "infCpl", 1, 5000, O, a.infCpl, "Informações complementares de interesse do contribuinte");
    v.lista("obsCont", "Z04", a.obsCont,
            [&](TObs& o) { v.campo(tcStr, "Z06", "xTexto", 1, 60, M, o.xTexto, "Conteúdo do campo"); });
    v.lista("obsFisco", "Z07", a.obsFisco,
            [&](TObs& o) { v.campo(tcStr, "Z09", "xTexto", 1, 60, M, o.xTexto, "Conteúdo do campo"); });
}

// The groups inside infNFe, in layout order.
template <class V> void infNFe(V& v, TNFe& nfe, const Regras& r) {
    v.grupo("ide", "B01", true, [&] { ide(v, nfe.Ide, r); });
    v.grupo("emit", "C01", true, [&] { emit(v, nfe.Emit); });
    v.grupo("avulsa", "D01", !nfe.Avulsa.CNPJ.empty(), [&] { avulsa(v, nfe.Avulsa); });
    const TDest& d = nfe.Dest;
    const bool temDest = r.modelo == 65 ? (!d.CNPJCPF.empty() || !d.idEstrangeiro.empty() || d.EnderDest.UF == "EX")
                                        : (!d.CNPJCPF.empty() || !d.idEstrangeiro.empty() || !d.xNome.empty());
    v.grupo("dest", "E01", temDest, [&] { dest(v, nfe.Dest, r); });
    v.grupo("retirada", "F01", !nfe.Retirada.xLgr.empty(), [&] { local(v, nfe.Retirada, "F"); });
    v.grupo("entrega", "G01", !nfe.Entrega.xLgr.empty(), [&] { local(v, nfe.Entrega, "G"); });
    v.lista("autXML", "GA01", nfe.autXML, [&](TAutXML& a) { v.cnpjCpf("GA02", "GA03", a.CNPJCPF, true); });
    v.lista("det", "H01", nfe.Det, [&](TDetCollectionItem& item) {
        v.grupo("prod", "I01", true, [&] { prod(v, item.Prod); });
        v.grupo("imposto", "M01", true, [&] { imposto(v, item.Imposto, nfe.Emit.CRT, r); });
        v.campo(tcStr, "V01", "infAdProd", 1, 500, O, item.infAdProd, "Informações adicionais do produto");
    });
    v.grupo("total", "W01", true, [&] { total(v, nfe); });
    v.grupo("transp", "X01", true, [&] { transp(v, nfe.Transp); });
    v.grupo("cobr", "Y01", !nfe.Cobr.Fat.nFat.empty() || !nfe.Cobr.Dup.empty() || algum({nfe.Cobr.Fat.vLiq}),
            [&] { cobr(v, nfe.Cobr); });
    const bool comPag = r.desde(400) || (r.modelo == 65 && r.desde(300));
    v.grupo("pag", "YA01", comPag, [&] { pag(v, nfe.pag); });
    v.grupo("infIntermed", "YB01", r.desde(400) && !nfe.infIntermed.CNPJ.empty(), [&] {
        v.campo(tcStr, "YB02", "CNPJ", 14, 14, M, nfe.infIntermed.CNPJ, "CNPJ do intermediador da transação");
        v.campo(tcStr, "YB03", "idCadIntTran", 2, 60, M, nfe.infIntermed.idCadIntTran,
                "Identificador cadastrado no intermediador");
    });
    const TInfAdic& a = nfe.InfAdic;
    v.grupo("infAdic", "Z01", !a.infAdFisco.empty() || !a.infCpl.empty() || !a.obsCont.empty() || !a.obsFisco.empty(),
            [&] { infAdic(v, nfe.InfAdic); });
    v.grupo("exporta", "ZA01", !nfe.exporta.UFSaidaPais.empty(), [&] {
        v.campo(tcStr, "ZA02", "UFSaidaPais", 2, 2, M, nfe.exporta.UFSaidaPais, "UF de embarque");
        v.campo(tcStr, "ZA03", "xLocExporta", 1, 60, M, nfe.exporta.xLocExporta, "Local de embarque");
        v.campo(tcStr, "ZA04", "xLocDespacho", 1, 60, O, nfe.exporta.xLocDespacho, "Local de despacho");
    });
    const TCompra& c = nfe.compra;
    v.grupo("compra", "ZB01", !c.xNEmp.empty() || !c.xPed.empty() || !c.xCont.empty(), [&] {
        v.campo(tcStr, "ZB02", "xNEmp", 1, 22, O, nfe.compra.xNEmp, "Nota de empenho");
        v.campo(tcStr, "ZB03", "xPed", 1, 60, O, nfe.compra.xPed, "Pedido");
        v.campo(tcStr, "ZB04", "xCont", 1, 60, O, nfe.compra.xCont, "Contrato");
    });
    TInfRespTec& rt = nfe.infRespTec;
    v.grupo("infRespTec", "ZD01", r.desde(400) && !rt.CNPJ.empty(), [&] {
        v.campo(tcStr, "ZD02", "CNPJ", 14, 14, M, rt.CNPJ, "CNPJ do responsável técnico");
        v.campo(tcStr, "ZD04", "xContato", 2, 60, M, rt.xContato, "Nome da pessoa de contato");
        v.campo(tcStr, "ZD05", "email", 6, 60, M, rt.email, "E-mail da pessoa de contato");
        v.campo(tcStr, "ZD06", "fone", 6, 14, M, rt.fone, "Telefone da pessoa de contato");
        v.campo(tcInt, "ZD08", "idCSRT", 2, 2, se(!rt.hashCSRT.empty()), rt.idCSRT, "Identificador do CSRT");
        v.campo(tcStr, "ZD09", "hashCSRT", 28, 28, se(!rt.hashCSRT.empty()), rt.hashCSRT, "Hash do CSRT");
    });
}

template <class V> void protNFe(V& v, TProcNFe& p, const Regras& r) {
    v.campo(tcInt, "PR05", "tpAmb", 1, 1, M, p.tpAmb, "Identificação do ambiente");
    v.campo(tcStr, "PR06", "verAplic", 1, 20, M, p.verAplic, "Versão do aplicativo");
    v.campo(tcStr, "PR07", "chNFe", 44, 44, M, p.chNFe, "Chave de acesso da NF-e");
    if (r.desde(310)) {
        v.dataHora("PR08", "dhRecbto", M, p.dhRecbto, "Data e hora de recebimento");
    } else {
        v.campo(tcDatHor, "PR08", "dhRecbto", 19, 19, M, p.dhRecbto, "Data e hora de recebimento");
    }
    v.campo(tcStr, "PR09", "nProt", 15, 17, O, p.nProt, "Número do protocolo de status da NF-e");
    v.campo(tcStr, "PR10", "digVal", 28, 28, O, p.digVal, "Digest value da NF-e processada");
    v.campo(tcInt, "PR11", "cStat", 3, 4, M, p.cStat, "Código do status da resposta");
    v.campo(tcStr, "PR12", "xMotivo", 1, 255, M, p.xMotivo, "Descrição literal do status da resposta");
    const bool mensagem = p.cMsg > 0 || !p.xMsg.empty();
    v.campo(tcInt, "PR13", "cMsg", 1, 4, se(mensagem), p.cMsg, "Código da mensagem da SEFAZ");
    v.campo(tcStr, "PR14", "xMsg", 1, 200, se(mensagem), p.xMsg, "Mensagem da SEFAZ");
}

} // namespace quillet::nfe::campos
