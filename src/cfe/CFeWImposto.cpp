// The taxes of one item: ICMS or ISSQN, PIS, PISST, COFINS, COFINSST.
#include "cfe/CFeW.h"

#include "base/TextHelpers.h"
#include "xml/TextoXML.h"
#include "xml/Validacoes.h"

namespace quillet::cfe {

using enum xml::TTipoCampo;
using xml::kMsgConteudoInvalido;

namespace {

constexpr int O = 0;
constexpr int M = 1;
// A default Money is zero; the tests below compare against it to tell whether an amount was
// informed.
const Money kZero;

} // namespace

// Writes the taxes of one item in layout order. PISST, COFINSST and ISSQN decide for themselves
// whether they have anything to write, while ICMS, PIS and COFINS always open their group.
void TCFeW::gerarImposto(const TImposto& imposto) {
    auto& g = m_gerador;
    g.wGrupo("imposto", "M01");
    g.wCampo(tcDe2, "M02", "vItem12741", 3, 15, O, imposto.vItem12741,
             "Valor aproximado dos tributos do Produto ou serviço – Lei 12741/12");
    // The ISSQN operation code is the switch between goods and services. Zero or less means goods
    // and ICMS; 1 or more means a service, and any ICMS data in the model is then ignored. An item
    // never gets both groups.
    if (imposto.ISSQN.cNatOp <= 0) {
        gerarICMS(imposto.ICMS);
    } else {
        gerarISSQN(imposto.ISSQN);
    }
    gerarPIS(imposto.PIS);
    gerarPISST(imposto.PISST);
    gerarCOFINS(imposto.COFINS);
    gerarCOFINSST(imposto.COFINSST);
    g.wGrupo("/imposto");
}

void TCFeW::gerarICMS(const TICMS& icms) {
    using enum xml::TCSTIcms;
    using enum xml::TCSOSNIcms;
    auto& g = m_gerador;
    auto orig = [&] { g.wCampo(tcStr, "N06", "Orig", 1, 1, M, xml::origToStr(icms.orig), "Origem da mercadoria"); };
    auto cst = [&] {
        g.wCampo(tcStr, "N07", "CST", 2, 2, M, xml::cstICMSToStr(icms.CST), "Código da situação tributária");
    };
    auto csosn = [&] {
        g.wCampo(tcStr, "N10", "CSOSN", 3, 3, M, xml::csosnIcmsToStr(icms.CSOSN),
                 "Código de Situação da Operação – Simples Nacional");
    };
    auto aliquota = [&] {
        g.wCampo(tcDe2, "N08", "pICMS", 3, 5, M, icms.pICMS, "Alíquota do imposto");
        if (completo()) g.wCampo(tcDe2, "N09", "vICMS", 3, 15, M, icms.vICMS, "Valor do ICMS");
    };

    g.wGrupo("ICMS", "N01");
    if (m_cfe.Emit.cRegTrib == xml::TRegTrib::RTRegimeNormal) {
        if (icms.CST == cst00 || icms.CST == cst20 || icms.CST == cst90) {
            g.wGrupo("ICMS00");
            orig();
            cst();
            aliquota();
            g.wGrupo("/ICMS00");
        } else if (icms.CST == cst40 || icms.CST == cst41 || icms.CST == cst50 || icms.CST == cst60) {
            g.wGrupo("ICMS40");
            orig();
            cst();
            g.wGrupo("/ICMS40");
        }
    } else if (icms.CSOSN == csosn102 || icms.CSOSN == csosn300 || icms.CSOSN == csosn400 || icms.CSOSN == csosn500) {
        g.wGrupo("ICMSSN102");
        orig();
        csosn();
        g.wGrupo("/ICMSSN102");
    } else if (icms.CSOSN == csosn900) {
        g.wGrupo("ICMSSN900");
        orig();
        csosn();
        aliquota();
        g.wGrupo("/ICMSSN900");
    }
    g.wGrupo("/ICMS");
}

void TCFeW::gerarPIS(const TPIS& pis) {
    using enum xml::TCstPis;
    auto& g = m_gerador;
    auto cst = [&] {
        g.wCampo(tcStr, "Q07", "CST", 2, 2, M, xml::cstPisToStr(pis.CST), "Código da situação tributária");
    };
    auto valor = [&](int min) {
        if (completo()) g.wCampo(tcDe2, "Q10", "vPIS", min, 15, M, pis.vPIS, "Valor do PIS");
    };
    auto porValor = [&] {
        g.wCampo(tcDe2, "Q08", "vBC", 3, 15, M, pis.vBC, "Valor da BC do ICMS");
        g.wCampo(tcDe4, "Q09", "pPIS", 5, 5, M, pis.pPIS, "Alíquota do PIS (em percentual)");
    };
    auto quantidade = [&](int minQtde) {
        g.wCampo(tcDe4, "Q11", "qBCProd", minQtde, 16, M, pis.qBCProd, "BC da CIDE");
        g.wCampo(tcDe4, "Q12", "vAliqProd", 5, 15, M, pis.vAliqProd, "Valor da alíquota (em reais)");
    };

    g.wGrupo("PIS", "Q01");
    switch (pis.CST) {
    case pis01:
    case pis02:
    case pis05:
        g.wGrupo("PISAliq", "Q02");
        cst();
        porValor();
        valor(1);
        g.wGrupo("/PISAliq");
        break;
    case pis03:
        g.wGrupo("PISQtde", "Q03");
        cst();
        quantidade(1);
        valor(3);
        g.wGrupo("/PISQtde");
        break;
    case pis04:
    case pis06:
    case pis07:
    case pis08:
    case pis09:
        g.wGrupo("PISNT", "Q04");
        cst();
        g.wGrupo("/PISNT");
        break;
    case pis49:
        g.wGrupo("PISSN", "Q05");
        cst();
        g.wGrupo("/PISSN");
        break;
    default: {
        const bool porQuantidade = pis.vAliqProd + pis.qBCProd > kZero;
        if (pis.pPIS + pis.vBC > kZero && porQuantidade) {
            g.wAlerta("Q06", "PISOutr", "Grupo PIS outras operações",
                      "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>");
        }
        g.wGrupo("PISOutr", "Q06");
        cst();
        if (porQuantidade) {
            quantidade(5);
        } else {
            porValor();
        }
        valor(3);
        g.wGrupo("/PISOutr");
    }
    }
    g.wGrupo("/PIS");
}

void TCFeW::gerarPISST(const TPISST& st) {
    // Substitution is optional: with no positive amount the whole group is skipped. A positive
    // vPIS alone is enough to open it.
    if (!(st.vBc > kZero || st.pPis > kZero || st.qBCProd > kZero || st.vAliqProd > kZero || st.vPIS > kZero)) return;
    auto& g = m_gerador;
    g.wGrupo("PISST", "R01");
    // Same choice as in PISOutr, with quantity taking precedence, but here no alert is raised when
    // both forms are filled.
    if (st.vAliqProd + st.qBCProd <= kZero) {
        g.wCampo(tcDe2, "R02", "vBC", 3, 15, O, st.vBc, "Valor da BC do ICMS");
        g.wCampo(tcDe4, "R03", "pPIS", 5, 5, O, st.pPis, "Alíquota do PIS (em percentual)");
    } else {
        g.wCampo(tcDe4, "R04", "qBCProd", 5, 16, O, st.qBCProd, "BC da CIDE");
        g.wCampo(tcDe4, "R05", "vAliqProd", 5, 15, O, st.vAliqProd, "Valor da alíquota (em reais)");
    }
    if (completo()) g.wCampo(tcDe2, "R06", "vPIS", 3, 15, M, st.vPIS, "Valor do PIS");
    g.wGrupo("/PISST");
}

void TCFeW::gerarCOFINS(const TCOFINS& cofins) {
    using enum xml::TCstCofins;
    auto& g = m_gerador;
    auto cst = [&] {
        g.wCampo(tcStr, "S07", "CST", 2, 2, M, xml::cstCofinsToStr(cofins.CST), "Código da situação tributária");
    };
    auto valor = [&] {
        if (completo()) g.wCampo(tcDe2, "S10", "vCOFINS", 3, 15, M, cofins.vCOFINS, "Valor do COFINS");
    };
    auto porValor = [&] {
        g.wCampo(tcDe2, "S08", "vBC", 3, 15, M, cofins.vBC, "Valor da BC do ICMS");
        g.wCampo(tcDe4, "S09", "pCOFINS", 5, 5, M, cofins.pCOFINS, "Alíquota da COFINS (em percentual)");
    };
    auto quantidade = [&] {
        g.wCampo(tcDe4, "S11", "qBCProd", 5, 16, M, cofins.qBCProd, "BC da CIDE");
        g.wCampo(tcDe4, "S12", "vAliqProd", 5, 15, M, cofins.vAliqProd, "Valor da alíquota (em reais)");
    };

    g.wGrupo("COFINS", "S01");
    switch (cofins.CST) {
    case cof01:
    case cof02:
    case cof05:
        g.wGrupo("COFINSAliq", "S02");
        cst();
        porValor();
        valor();
        g.wGrupo("/COFINSAliq");
        break;
    case cof03:
        g.wGrupo("COFINSQtde", "S03");
        cst();
        quantidade();
        valor();
        g.wGrupo("/COFINSQtde");
        break;
    case cof04:
    case cof06:
    case cof07:
    case cof08:
    case cof09:
        g.wGrupo("COFINSNT", "S04");
        cst();
        g.wGrupo("/COFINSNT");
        break;
    case cof49:
        g.wGrupo("COFINSSN", "S05");
        cst();
        g.wGrupo("/COFINSSN");
        break;
    default: {
        const bool porQuantidade = cofins.vAliqProd + cofins.qBCProd > kZero;
        if (cofins.pCOFINS + cofins.vBC > kZero && porQuantidade) {
            g.wAlerta(
                "S06", "COFINSOutr", "Grupo PIS outras operações",
                "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>");
        }
        g.wGrupo("COFINSOutr", "S06");
        cst();
        if (porQuantidade) {
            quantidade();
        } else {
            porValor();
        }
        valor();
        g.wGrupo("/COFINSOutr");
    }
    }
    g.wGrupo("/COFINS");
}

void TCFeW::gerarCOFINSST(const TCOFINSST& st) {
    // Any one of the five amounts opens the group, and it is left out entirely when none is
    // positive.
    if (!(st.vBC > kZero || st.pCOFINS > kZero || st.qBCProd > kZero || st.vAliqProd > kZero || st.vCOFINS > kZero)) {
        return;
    }
    auto& g = m_gerador;
    g.wGrupo("COFINSST", "T01");
    // Base and percentage are the fallback, used only when neither quantity nor unit rate is
    // informed.
    if (st.vAliqProd + st.qBCProd <= kZero) {
        g.wCampo(tcDe2, "T02", "vBC", 3, 15, O, st.vBC, "Valor da BC do ICMS");
        g.wCampo(tcDe4, "T03", "pCOFINS", 5, 5, O, st.pCOFINS, "Alíquota da COFINS (em percentual)");
    } else {
        g.wCampo(tcDe4, "T04", "qBCProd", 4, 16, O, st.qBCProd, "BC da CIDE");
        g.wCampo(tcDe4, "T05", "vAliqProd", 4, 15, O, st.vAliqProd, "Valor da alíquota (em reais)");
    }
    if (completo()) g.wCampo(tcDe2, "T06", "vCOFINS", 1, 15, O, st.vCOFINS, "Valor do COFINS");
    g.wGrupo("/COFINSST");
}

void TCFeW::gerarISSQN(const TISSQN& iss) {
    // Called only for a positive cNatOp, but that alone is not enough: one of the four amounts
    // must also be positive for the group to be written.
    if (!(iss.vDeducISSQN > kZero || iss.vBC > kZero || iss.vAliq > kZero || iss.vISSQN > kZero)) return;
    auto& g = m_gerador;
    g.wGrupo("ISSQN", "U01");
    g.wCampo(tcDe2, "U02", "vDeducISSQN", 3, 15, M, iss.vDeducISSQN, "Valor das deduções para ISSQN");
    // Base and tax are results and stay out of sale data, which carries only the deductions and
    // the rate they are worked out from.
    if (completo()) g.wCampo(tcDe2, "U03", "vBC", 3, 15, M, iss.vBC, "Valor da Base de Cálculo do ISSQN");
    g.wCampo(tcDe2, "U04", "vAliq", 5, 5, M, iss.vAliq, "Alíquota");
    if (completo()) {
        g.wCampo(tcDe2, "U05", "vISSQN", 3, 15, M, iss.vISSQN, "Valor do Imposto sobre Serviço de Qualquer Natureza");
    }
    g.wCampo(tcInt, "U06", "cMunFG", 7, 7, O, iss.cMunFG, "Código do Município FG");
    // The size check cannot tell a real municipality from any other seven digits, so the code is
    // validated separately, after being written.
    if (!xml::validarMunicipio(iss.cMunFG)) g.wAlerta("U06", "cMunFG", "Código do Município FG", kMsgConteudoInvalido);
    g.wCampo(tcStr, "U07", "cListServ", 5, 5, O, iss.cListServ, "Lista Prestação de Serviços");
    // The list check is off by default and must be switched on through opcoes(). An empty code is
    // not checked, since the field is optional.
    if (m_opcoes.ValidarListaServicos && !iss.cListServ.empty()) {
        // The list is looked up by number, without the dot: "14.01" becomes 1401. A text without
        // digits becomes 0.
        const int codigo = base::parseInteger(xml::somenteNumeros(iss.cListServ)).value_or(0);
        if (!xml::validarCListServ(codigo)) {
            g.wAlerta("U07", "cListServ", "Lista Prestação de Serviços", kMsgConteudoInvalido);
        }
    }
    g.wCampo(tcStr, "U08", "cServTribMun", 20, 20, O, iss.cServTribMun, "Codigo de tributação pelo ISSQN do municipio");
    g.wCampo(tcInt, "U09", "cNatOp", 2, 2, M, iss.cNatOp, "Natureza da Operação de ISSQN");
    g.wCampo(tcStr, "U10", "indIncFisc", 1, 1, M, xml::indIncentivoToStr(iss.indIncFisc),
             "Indicador de Incentivo Fiscal do ISSQN");
    g.wGrupo("/ISSQN");
}

} // namespace quillet::cfe
