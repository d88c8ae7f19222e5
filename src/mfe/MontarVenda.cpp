#include "mfe/MontarVenda.h"

#include "base/TextHelpers.h"
#include "cfe/CFe.h"
#include "config/Settings.h"
#include "sale/SaleTables.h"

namespace quillet::mfe {

using base::Money;

// Registration numbers lose their mask here. For both the environment and the tax regime, 0
// selects the first choice and every other value the second; fields not set keep the defaults of
// SatConfig.
SatConfig satConfigFrom(const config::Settings& s) {
    SatConfig c;
    c.ide_CNPJ = base::retiraMascara(s.text(config::Key::CnpjSoft));
    c.ide_tpAmb = s.ambiente() == 0 ? xml::TTipoAmbiente::taProducao : xml::TTipoAmbiente::taHomologacao;
    c.emit_CNPJ = base::retiraMascara(s.text(config::Key::CnpjContribuite));
    c.emit_IE = base::retiraMascara(s.text(config::Key::InscEstCont));
    c.emit_cRegTrib = s.regTributario() == 0 ? xml::TRegTrib::RTSimplesNacional : xml::TRegTrib::RTRegimeNormal;
    return c;
}

void inicializaCFe(cfe::TCFe& cfe, const SatConfig& c) {
    // The document is reused between sales, so items and payments of the previous one must go
    // before anything is set.
    cfe.clear();
    cfe.ide.CNPJ = c.ide_CNPJ;
    cfe.ide.tpAmb = c.ide_tpAmb;
    cfe.ide.numeroCaixa = c.ide_numeroCaixa;
    cfe.ide.signAC.clear(); // no signature event is attached to the component
    cfe.ide.modelo = 59;
    cfe.Emit.CNPJ = c.emit_CNPJ;
    cfe.Emit.IE = c.emit_IE;
    cfe.Emit.IM = c.emit_IM;
    cfe.Emit.cRegTrib = c.emit_cRegTrib;
    cfe.Emit.cRegTribISSQN = c.emit_cRegTribISSQN;
    cfe.Emit.indRatISSQN = c.emit_indRatISSQN;
    cfe.infCFe.versaoDadosEnt = c.infCFe_versaoDadosEnt;
}

std::string montarVenda(cfe::TCFe& cfe, const sale::SaleTables& t, const config::Settings& settings) {
    cfe.IdentarXML = false;
    cfe.TamanhoIdentacao = 3;
    inicializaCFe(cfe, satConfigFrom(settings));
    cfe.ide.signAC = settings.text(config::Key::CodigoVinculacao);
    cfe.ide.numeroCaixa = 1;

    const sale::Venda& venda = *t.rxVenda;
    cfe.Dest.xNome = venda.cliente;
    cfe.Dest.CNPJCPF = base::retiraMascara(venda.cpfCnpj);

    const bool normal = settings.regTributario() == 1;
    Money lei12741;
    int nItem = 0;
    for (const sale::Item& item : t.rxItens) {
        auto& det = cfe.Det.emplace_back();
        det.nItem = ++nItem;
        auto& prod = det.Prod;
        prod.cProd = item.codigo;
        prod.xProd = item.descricao;
        prod.NCM = item.ncm.empty() || item.ncm == "000" ? "00000000" : item.ncm;
        prod.CFOP = item.cfop.empty() ? "5102" : item.cfop;
        prod.uCom = item.unidade.empty() ? "UN" : item.unidade;
        prod.qCom = item.quantidade;
        prod.vUnCom = item.valor;
        prod.vOutro = Money();
        // The item's share of the sale's discount stays in the sale tables: the coupon carries
        // the discount once, on the subtotal.
        const double totalItem = prod.qCom.toDouble() * prod.vUnCom - prod.vDesc.toDouble();

        auto& imposto = det.Imposto;
        imposto.ICMS.orig = xml::TOrigemMercadoria::oeNacional;
        if (normal) {
            imposto.ICMS.CST = xml::strToCSTICMS(item.cst.size() > 1 ? item.cst.substr(1, 2) : std::string());
            imposto.ICMS.pICMS = Money();
            imposto.ICMS.vICMS = Money();
        } else {
            imposto.ICMS.CSOSN = xml::strToCSOSNIcms(item.csosn);
        }
        imposto.PIS.CST = xml::TCstPis::pis99;
        imposto.PIS.vBC = imposto.PIS.pPIS = imposto.PIS.vPIS = Money();
        imposto.COFINS.CST = xml::TCstCofins::cof99;
        imposto.COFINS.vBC = imposto.COFINS.pCOFINS = imposto.COFINS.vCOFINS = Money();
        det.infAdProd.clear();
        const double aliquotas =
            imposto.COFINS.pCOFINS.toDouble() + imposto.PIS.pPIS.toDouble() + imposto.ICMS.pICMS.toDouble();
        imposto.vItem12741 = Money::fromDoubleOrZero(aliquotas / 100 * totalItem);
        lei12741 += imposto.vItem12741;
    }
    cfe.Total.DescAcrEntr.vDescSubtot = Money::fromDoubleOrZero(venda.descontos);
    cfe.Total.vCFeLei12741 = lei12741;

    double soma = 0;
    for (const sale::Pagamento& p : t.rxPgto) {
        if (p.codigo == "01") continue; // cash is what is left: the MF-e computes it
        auto& mp = cfe.Pagto.New();
        mp.cMP = xml::strToCodigoMP(p.codigo);
        mp.vMP = Money::fromDoubleOrZero(p.valor);
        mp.cAdmC = 999;
        soma += p.valor;
    }
    if (soma == 0 && !t.rxPgto.empty()) {
        auto& mp = cfe.Pagto.New();
        mp.cMP = xml::TCodigoMP::mpDinheiro;
        mp.vMP = Money::fromDoubleOrZero(t.rxPgto.back().valor);
        mp.cAdmC = 999;
    }
    cfe.InfAdic.infCpl = "OBRIGADO E VOLTE SEMPRE!!!";
    return cfe.gerarXML(true);
}

} // namespace quillet::mfe
