#include "mfe/MontarVenda.h"

#include "cfe/CFe.h"
#include "config/Settings.h"
#include "sale/SaleLoader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillet;

namespace {

struct Venda {
    explicit Venda(const std::string& mensagem, int regime = 0) {
        settings.setInteger(config::Key::RegTributario, regime);
        settings.set(config::Key::CnpjContribuite, "11.222.333/0001-81");
        settings.set(config::Key::InscEstCont, "111.111.111.111");
        settings.set(config::Key::CodigoVinculacao, "ASSINATURA-AC");
        settings.setInteger(config::Key::Ambiente, 1);
        const auto r = sale::loadSale(
            sale::SaleMessage::fromTestFile(mensagem),
            {.regime = regime ? sale::RegimeTributario::Normal : sale::RegimeTributario::Simples}, tables);
        EXPECT_TRUE(r) << r.error().message;
        xml = mfe::montarVenda(cupom, tables, settings);
    }
    test::TempDir dir;
    config::Settings settings = config::Settings::defaults(dir.path());
    sale::SaleTables tables;
    cfe::TCFe cupom;
    std::string xml;
};

std::string header(const std::string& pagamentos) {
    return "V;1234;0;1;0;123.456.789-09;MARIA;1;A;" + pagamentos + ";2.00;0;10.00;;;;10.00;2.00;0;\r\n";
}

} // namespace

TEST(MontarVenda, FillsTheCouponFromTheSale) {
    Venda v(header("DINHEIRO;1;;0") +
            "1;ARROZ;000;;;2;5.00;18;0;0;0;500;;;;;\r\n2;FEIJAO;12345678;5405;KG;1;2.00;0;0;0;0;500;;;;;\r\n");
    const auto& c = v.cupom;
    EXPECT_TRUE(v.xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe")) << v.xml.substr(0, 80);
    EXPECT_EQ(c.ide.CNPJ, config::kCnpjSoftPadrao);
    EXPECT_EQ(c.ide.signAC, "ASSINATURA-AC");
    EXPECT_EQ(c.ide.numeroCaixa, 1);
    EXPECT_EQ(c.ide.modelo, 59);
    EXPECT_EQ(c.ide.tpAmb, xml::TTipoAmbiente::taHomologacao);
    EXPECT_EQ(c.Emit.CNPJ, "11222333000181");
    EXPECT_EQ(c.Emit.IE, "111111111111");
    EXPECT_EQ(c.Emit.cRegTrib, xml::TRegTrib::RTSimplesNacional);
    EXPECT_EQ(c.Dest.CNPJCPF, "12345678909");
    EXPECT_EQ(c.Dest.xNome, "MARIA");
    ASSERT_EQ(c.Det.size(), 2u);
    EXPECT_EQ(c.Det[0].nItem, 1);
    EXPECT_EQ(c.Det[0].Prod.NCM, "00000000"); // "000" is no NCM
    EXPECT_EQ(c.Det[0].Prod.CFOP, "5102");    // an empty CFOP
    EXPECT_EQ(c.Det[0].Prod.uCom, "UN");      // an empty unit
    // The sale's own CFOP was empty, so its "500" stayed; the coupon's CFOP default does not change it.
    EXPECT_EQ(c.Det[0].Imposto.ICMS.CSOSN, xml::TCSOSNIcms::csosn500);
    EXPECT_EQ(c.Det[1].Imposto.ICMS.CSOSN, xml::TCSOSNIcms::csosn500);
    EXPECT_EQ(c.Det[1].Prod.qCom.raw(), 10000);
    EXPECT_EQ(c.Det[0].Prod.vDesc.raw(), 0); // the item's discount share is not carried
    EXPECT_EQ(c.Total.DescAcrEntr.vDescSubtot.raw(), 20000);
    EXPECT_EQ(c.Det[0].Imposto.PIS.CST, xml::TCstPis::pis99);
    EXPECT_EQ(c.Det[0].Imposto.COFINS.CST, xml::TCstCofins::cof99);
    ASSERT_EQ(c.Pagto.Items.size(), 1u);
    EXPECT_EQ(c.Pagto.Items[0].cMP, xml::TCodigoMP::mpDinheiro);
    EXPECT_EQ(c.Pagto.Items[0].vMP.raw(), 100000);
    EXPECT_EQ(c.InfAdic.infCpl, "OBRIGADO E VOLTE SEMPRE!!!");
}

TEST(MontarVenda, RegimeNormalTakesTheCstAndPaymentsListCardsOnly) {
    Venda v(header("DINHEIRO;1;CARTAO CREDITO;1") + "1;ARROZ;1;5102;UN;1;10.00;18;0;0;0;000;;;;;\r\n", 1);
    EXPECT_EQ(v.cupom.Emit.cRegTrib, xml::TRegTrib::RTRegimeNormal);
    EXPECT_EQ(v.cupom.Det[0].Imposto.ICMS.CST, xml::TCSTIcms::cst00);
    // Card and cash: only the card is listed; the MF-e computes the rest.
    ASSERT_EQ(v.cupom.Pagto.Items.size(), 1u);
    EXPECT_EQ(v.cupom.Pagto.Items[0].cMP, xml::TCodigoMP::mpCartaodeCredito);
    EXPECT_EQ(v.cupom.Pagto.Items[0].cAdmC, 999);
    EXPECT_EQ(v.cupom.Pagto.Items[0].vMP.raw(), 20000);

    Venda debito(header("CARTAO DEBITO;1;;0") + "1;ARROZ;1;5102;UN;1;10.00;18;0;0;0;060;;;;;\r\n", 1);
    ASSERT_EQ(debito.cupom.Pagto.Items.size(), 1u);
    EXPECT_EQ(debito.cupom.Pagto.Items[0].cMP, xml::TCodigoMP::mpCartaodeDebito);
    EXPECT_EQ(debito.cupom.Det[0].Imposto.ICMS.CST, xml::TCSTIcms::cst60);
}
