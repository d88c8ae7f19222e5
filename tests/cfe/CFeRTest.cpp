#include "Fixtures.h"
#include "base/FileIO.h"
#include "xml/Erros.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace quillet::cfe;
using namespace quillet::cfe::teste;
using namespace quillet;

namespace {

// The result of loadFromFile is not looked at here: a file that cannot be opened raises
// base::FileError, so a missing sample ends the test instead of yielding an empty model. The
// coupon is returned by value, so no state passes between tests.
TCFe carregar(const char* nome) {
    TCFe cfe;
    cfe.loadFromFile(dado(nome));
    return cfe;
}

} // namespace

TEST(CFeR, ReadsTheAuthorizedSampleCoupon) {
    const TCFe cfe = carregar("CFe-autorizado-v006-SP-2015.xml");
    // The model holds the bare key of 44 digits. The "CFe" prefix is cut from the Id attribute on
    // reading, whereas signature.URI further down keeps its "#CFe" as it was in the text.
    EXPECT_EQ(cfe.infCFe.ID, "35150708723218000186599000040190000215133408");
    // Layout versions are Money too: raw 600 divided by 10000 is 0.06. versaoSB, by contrast, is a
    // plain integer.
    EXPECT_EQ(cfe.infCFe.versao, Money::fromRaw(600));
    EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Money::fromRaw(600));
    EXPECT_EQ(cfe.infCFe.versaoSB, 10000);
    EXPECT_EQ(cfe.ide.cUF, 35);
    EXPECT_EQ(cfe.ide.cNF, 513340);
    EXPECT_EQ(cfe.ide.modelo, 59);
    EXPECT_EQ(cfe.ide.nserieSAT, 900004019);
    EXPECT_EQ(cfe.ide.nCFe, 21);
    // One value is expected although the coupon carries date and time in separate elements, dEmi
    // and hEmi; the reader joins them.
    EXPECT_EQ(cfe.ide.dhEmi().toIso(), "2015-07-18T15:44:23");
    EXPECT_EQ(cfe.ide.cDV, 8);
    EXPECT_EQ(cfe.ide.tpAmb, xml::TTipoAmbiente::taHomologacao);
    EXPECT_EQ(cfe.ide.CNPJ, "16716114000172");
    EXPECT_EQ(cfe.ide.signAC, "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
    // Long base64 values are checked by length only, which is enough to notice truncation or added
    // characters.
    EXPECT_EQ(cfe.ide.assinaturaQRCODE.size(), 344u);
    EXPECT_EQ(cfe.ide.numeroCaixa, 2);
    EXPECT_EQ(cfe.Emit.CNPJ, "08723218000186");
    EXPECT_EQ(cfe.Emit.xFant, "TANCA");
    EXPECT_EQ(cfe.Emit.EnderEmit.nro, "73");
    EXPECT_EQ(cfe.Emit.EnderEmit.CEP, 4362060);
    EXPECT_EQ(cfe.Emit.IE, "149626224113");
    EXPECT_EQ(cfe.Emit.cRegTrib, xml::TRegTrib::RTRegimeNormal);
    EXPECT_EQ(cfe.Emit.cRegTribISSQN, xml::TRegTribISSQN::RTISSSociedadeProfissionais);
    EXPECT_EQ(cfe.Emit.indRatISSQN, xml::TindRatISSQN::irNao);
    EXPECT_EQ(cfe.Dest.CNPJCPF, "");
    // ASSERT rather than EXPECT, because the next line indexes the list and must not run when it
    // is empty. The same pattern guards the other indexed lists.
    ASSERT_EQ(cfe.Det.size(), 1u);
    const TDetCollectionItem& item = cfe.Det[0];
    EXPECT_EQ(item.nItem, 1);
    EXPECT_EQ(item.Prod.xProd, "TODDYNHO 200 ML");
    EXPECT_EQ(item.Prod.CFOP, "5102");
    EXPECT_EQ(item.Prod.qCom, Money::fromRaw(10000));
    // vUnCom is a floating-point number, not Money. Exact comparison works because 2.0 has an
    // exact binary form and the reader does no arithmetic on it that would disturb it.
    EXPECT_EQ(item.Prod.vUnCom, 2.0);
    EXPECT_EQ(item.Prod.vItem, Money::fromRaw(20000));
    EXPECT_FALSE(item.Prod.EhCombustivel);
    EXPECT_EQ(item.Imposto.ICMS.CSOSN, xml::TCSOSNIcms::csosn500);
    // A group that carries a CSOSN leaves CST at its empty member, so the two code tables are
    // never both filled for this item. An item with no ICMS group at all behaves differently and
    // keeps cst00, as the service item in the next test shows.
    EXPECT_EQ(item.Imposto.ICMS.CST, xml::TCSTIcms::cstVazio);
    EXPECT_EQ(item.Imposto.PIS.CST, xml::TCstPis::pis49);
    EXPECT_EQ(item.Imposto.COFINS.CST, xml::TCstCofins::cof49);
    EXPECT_EQ(cfe.Total.ICMSTot.vProd, Money::fromRaw(20000));
    EXPECT_EQ(cfe.Total.vCFe, Money::fromRaw(20000));
    ASSERT_EQ(cfe.Pagto.Items.size(), 1u);
    EXPECT_EQ(cfe.Pagto.Items[0].cMP, xml::TCodigoMP::mpDinheiro);
    EXPECT_EQ(cfe.Pagto.vTroco, Money());
    EXPECT_TRUE(cfe.InfAdic.infCpl.starts_with("Valores aproximados dos tributos:\nFed R$   0,23"));
    // There are two separate lists of notes, one under InfAdic and one directly on the coupon.
    // This sample has different text in play for both, so filling one from the other's element
    // would show.
    ASSERT_EQ(cfe.InfAdic.obsFisco.size(), 1u);
    EXPECT_EQ(cfe.InfAdic.obsFisco[0].xCampo, "xCampo1");
    ASSERT_EQ(cfe.obsFisco.size(), 1u);
    EXPECT_EQ(cfe.obsFisco[0].xTexto, "xTexto1");
    EXPECT_EQ(cfe.signature.URI, "#CFe35150708723218000186599000040190000215133408");
    EXPECT_EQ(cfe.signature.DigestValue, "ZqVDFXd/eo4uGGpBbIHJQQ8ZcNN7k5eaZSE0xibgB1Y=");
    EXPECT_EQ(cfe.signature.X509Certificate.size(), 2288u);
}

TEST(CFeR, ReadsEachItemWithItsOwnTaxes) {
    const TCFe cfe = carregar("cfe-autorizado-007-tres-itens.xml");
    EXPECT_EQ(cfe.ide.dhEmi().toIso(), "2020-01-31T23:59:59");
    EXPECT_EQ(cfe.ide.tpAmb, xml::TTipoAmbiente::taProducao);
    EXPECT_EQ(cfe.Emit.xNome, "Padaria São João & Filhos");
    EXPECT_EQ(cfe.Emit.cRegTrib, xml::TRegTrib::RTSimplesNacional);
    EXPECT_EQ(cfe.Dest.CNPJCPF, "12345678909");
    EXPECT_EQ(cfe.Dest.xNome, "MARIA");
    EXPECT_EQ(cfe.Entrega.UF, "SP");
    ASSERT_EQ(cfe.Det.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cfe.Det[static_cast<std::size_t>(i)].nItem, i + 1);

    const TDetCollectionItem& pao = cfe.Det[0];
    EXPECT_EQ(pao.Prod.qCom, Money::fromRaw(12346)); // 1.23456 stored with four decimals
    EXPECT_EQ(pao.Prod.vUnCom, 2.125);               // the unit price keeps its floating point
    EXPECT_EQ(pao.Prod.vDesc, Money::fromRaw(1000));
    EXPECT_EQ(pao.infAdProd, "FRESCO");
    EXPECT_EQ(pao.Imposto.vItem12741, Money::fromRaw(5000));
    EXPECT_EQ(pao.Imposto.ICMS.CSOSN, xml::TCSOSNIcms::csosn900);
    EXPECT_EQ(pao.Imposto.ICMS.pICMS, Money::fromRaw(180000));
    EXPECT_EQ(pao.Imposto.PIS.CST, xml::TCstPis::pis01);
    EXPECT_EQ(pao.Imposto.PIS.pPIS, Money::fromRaw(165));
    EXPECT_EQ(pao.Imposto.PISST.vBc, Money::fromRaw(25200));
    EXPECT_EQ(pao.Imposto.PISST.vPIS, Money::fromRaw(400));
    EXPECT_EQ(pao.Imposto.COFINS.vCOFINS, Money::fromRaw(1900));

    const TDetCollectionItem& gasolina = cfe.Det[1];
    EXPECT_TRUE(gasolina.Prod.EhCombustivel);
    EXPECT_EQ(gasolina.Prod.vUnCom, 4.999);
    EXPECT_EQ(gasolina.Imposto.ICMS.orig, xml::TOrigemMercadoria::oeEstrangeiraAdquiridaBrasil);
    EXPECT_EQ(gasolina.Imposto.PISST.vBc, Money());
    EXPECT_EQ(gasolina.Imposto.PISST.vPIS, Money()); // no PISST group: zero amounts
    EXPECT_EQ(gasolina.Imposto.COFINSST.qBCProd, Money::fromRaw(100000));
    EXPECT_EQ(gasolina.Imposto.COFINSST.vCOFINS, Money::fromRaw(10000));

    const TDetCollectionItem& servico = cfe.Det[2];
    EXPECT_EQ(servico.Imposto.ISSQN.cNatOp, 1);
    EXPECT_EQ(servico.Imposto.ISSQN.cMunFG, 3550308);
    EXPECT_EQ(servico.Imposto.ISSQN.vAliq, Money::fromRaw(50000));
    EXPECT_EQ(servico.Imposto.ISSQN.cListServ, "01.01");
    EXPECT_EQ(servico.Imposto.ISSQN.indIncFisc, xml::TindIncentivo::iiNao);
    EXPECT_EQ(servico.Imposto.ICMS.CST, xml::TCSTIcms::cst00); // no ICMS group: the defaults
    EXPECT_EQ(servico.Imposto.PIS.CST, xml::TCstPis::pis99);

    EXPECT_EQ(cfe.Total.ISSQNtot.vPIS, Money::fromRaw(10000));
    EXPECT_EQ(cfe.Total.ISSQNtot.vPISST, Money::fromRaw(20000));
    EXPECT_EQ(cfe.Total.ICMSTot.vCOFINSST, Money::fromRaw(10000));
    EXPECT_EQ(cfe.Total.DescAcrEntr.vDescSubtot, Money::fromRaw(5000));
    EXPECT_EQ(cfe.Total.vCFeLei12741, Money::fromRaw(52500));
    ASSERT_EQ(cfe.Pagto.Items.size(), 2u);
    EXPECT_EQ(cfe.Pagto.Items[0].cMP, xml::TCodigoMP::mpCartaodeCredito);
    EXPECT_EQ(cfe.Pagto.Items[0].cAdmC, 1);
    EXPECT_EQ(cfe.Pagto.vTroco, Money::fromRaw(74900));
    EXPECT_EQ(cfe.InfAdic.infCpl, "Obrigado   pela preferência");
    ASSERT_EQ(cfe.InfAdic.obsFisco.size(), 2u);
    ASSERT_EQ(cfe.obsFisco.size(), 2u);
    EXPECT_EQ(cfe.obsFisco[1].xCampo, "xCampo2");
    EXPECT_EQ(cfe.obsFisco[1].xTexto, "texto dois");
}

TEST(CFeR, ReadsLayout008InSingleQuotes) {
    const TCFe cfe = carregar("cfe-autorizado-008-obsfisco.xml");
    EXPECT_EQ(cfe.infCFe.versao, Money::fromRaw(800));
    ASSERT_EQ(cfe.Det.size(), 1u);
    EXPECT_EQ(cfe.Det[0].Prod.CEST, "1234567");
    ASSERT_EQ(cfe.Det[0].Prod.obsFiscoDet.size(), 2u);
    EXPECT_EQ(cfe.Det[0].Prod.obsFiscoDet[0].xCampoDet, "Cod.Produto ANP");
    EXPECT_EQ(cfe.Det[0].Prod.obsFiscoDet[1].xTextoDet, "x & y");
    EXPECT_EQ(cfe.Det[0].Imposto.ICMS.CST, xml::TCSTIcms::cst00);
    EXPECT_EQ(cfe.Det[0].Imposto.PIS.CST, xml::TCstPis::pis04);
    // In this sample the note sits at coupon level, so the InfAdic list has to stay empty; the
    // reader goes by where the element is placed, not by its name alone.
    EXPECT_TRUE(cfe.InfAdic.obsFisco.empty());
    ASSERT_EQ(cfe.obsFisco.size(), 1u);
    EXPECT_EQ(cfe.obsFisco[0].xTexto, "nota do fisco");
    EXPECT_EQ(cfe.Dest.CNPJCPF, "");
}

TEST(CFeR, AuthorizedCouponReplacesTheModelWhileSaleDataIsLaidOverIt) {
    TCFe cfe = carregar("cfe-autorizado-007-tres-itens.xml");
    // The same coupon is read into a model that already holds it. The counts stay at 3, 2 and 2;
    // had the lists been added to, they would be 6, 4 and 4.
    cfe.setXMLString(base::readFileBytes(dado("cfe-autorizado-007-tres-itens.xml")));
    EXPECT_EQ(cfe.Det.size(), 3u);
    EXPECT_EQ(cfe.Pagto.Items.size(), 2u);
    EXPECT_EQ(cfe.obsFisco.size(), 2u);

    // vendaSimples starts with one item and one payment. Reading its own sale data back into it
    // adds to the lists, 1 + 1 = 2 in both, and leaves the issuer name set beforehand in place.
    // Callers who want a fresh sale must therefore clear the model first.
    TCFe modelo = vendaSimples();
    modelo.Emit.xNome = "EMITENTE ANTERIOR";
    const std::string dadosVenda = modelo.gerarXML(true);
    modelo.setXMLString(dadosVenda);
    EXPECT_EQ(modelo.Emit.xNome, "EMITENTE ANTERIOR");
    EXPECT_EQ(modelo.Det.size(), 2u);
    EXPECT_EQ(modelo.Det[1].Prod.xProd, "PAO DE QUEIJO");
    EXPECT_EQ(modelo.Pagto.Items.size(), 2u);
    EXPECT_EQ(modelo.XMLOriginal, dadosVenda);
}

TEST(CFeR, KeyLosesItsPrefixInAnyCase) {
    TCFe cfe;
    // Two tolerances at once: the prefix is in lower case, and the version uses a decimal comma,
    // so "0,07" becomes raw 700.
    cfe.setXMLString("<CFe><infCFe Id=\"cfe35150708723218000186599000040190000215133408\" versao=\"0,07\">"
                     "<ide><nserieSAT>1</nserieSAT></ide></infCFe></CFe>");
    EXPECT_EQ(cfe.infCFe.ID, "35150708723218000186599000040190000215133408");
    EXPECT_EQ(cfe.infCFe.versao, Money::fromRaw(700));
    EXPECT_EQ(cfe.ide.tpAmb, xml::TTipoAmbiente::taProducao); // missing: the table's first member
}

TEST(CFeR, ItemNumberAndDatesThatAreNotNumbersRaise) {
    TCFe cfe;
    // A try block is used because EXPECT_THROW cannot look at the message. FAIL returns from the
    // test, so reaching it means that no exception was raised.
    try {
        cfe.setXMLString("<CFe><det nItem=\"x1\"><prod/></det><total/></CFe>");
        FAIL() << "sem exceção";
    } catch (const xml::ConversionError& e) {
        EXPECT_STREQ(e.what(), "'x1' não é um valor inteiro válido");
    }
    // The month "AB" is not numeric, so the date is refused instead of being read as zero. The
    // model is reused after the first exception, which shows that it still accepts another read.
    EXPECT_THROW(cfe.setXMLString("<CFe><ide><nserieSAT>1</nserieSAT><dEmi>2015AB18</dEmi></ide></CFe>"),
                 xml::ConversionError);
    // All six characters are digits, yet hour 24 and minute 60 are out of range, and that raises
    // as well.
    EXPECT_THROW(cfe.setXMLString("<CFe><ide><hEmi>246000</hEmi></ide></CFe>"), xml::ConversionError);
}

TEST(CFeR, DocumentsWithoutEncodingDeclarationReadAsUtf8OrAnsi) {
    TCFe utf8;
    utf8.setXMLString("<CFe><emit><xNome>JOSÉ</xNome></emit></CFe>");
    EXPECT_EQ(utf8.Emit.xNome, "JOSÉ");
    TCFe ansi;
    // The lone byte C9 followed by "<" is not valid UTF-8, so the text is taken as ANSI and the
    // name arrives as UTF-8 in the model. XMLOriginal still holds the single original byte.
    ansi.setXMLString("<CFe><emit><xNome>JOS\xC9</xNome></emit></CFe>");
    EXPECT_EQ(ansi.Emit.xNome, "JOSÉ");
    EXPECT_EQ(ansi.XMLOriginal, "<CFe><emit><xNome>JOS\xC9</xNome></emit></CFe>");
}

TEST(CFeR, LongListsAreReadInOnePass) {
    // Fifty thousand payments and five thousand items: a reader that rescans the text for every
    // group would take minutes here.
    std::string xml = "<CFe><infCFe versao=\"0.07\"><ide><nserieSAT>1</nserieSAT></ide>";
    for (int i = 1; i <= 5000; ++i)
        xml += "<det nItem=\"" + std::to_string(i) + "\"><prod><cProd>x</cProd></prod></det>";
    xml += "<total/><pgto>";
    for (int i = 0; i < 50000; ++i)
        xml += "<MP><cMP>01</cMP><vMP>1.00</vMP></MP>";
    xml += "</pgto></infCFe></CFe>";
    const auto inicio = std::chrono::steady_clock::now();
    TCFe cfe;
    cfe.setXMLString(xml);
    const auto segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    EXPECT_EQ(cfe.Det.size(), 5000u);
    EXPECT_EQ(cfe.Det.back().nItem, 5000);
    EXPECT_EQ(cfe.Pagto.Items.size(), 50000u);
    EXPECT_LT(segundos, 10.0);
}

// A writer may put each attribute of a start tag on its own line, or blanks around "=": both
// are XML, and the key, the versions and the signature's reference must still be read.
TEST(CFeR, AttributesSpreadOverSeveralLinesAreRead) {
    std::string xml = base::readFileBytes(dado("CFe-autorizado-v006-SP-2015.xml"));
    const auto abre = xml.find("<infCFe ");
    const auto fecha = xml.find('>', abre);
    std::string tag = xml.substr(abre, fecha - abre);
    for (std::size_t p = 0; (p = tag.find(' ', p)) != std::string::npos; p += 4)
        tag.replace(p, 1, "\r\n  ");
    const auto igual = tag.find("versao=");
    tag.replace(igual, 7, "versao\t=\n");
    xml.replace(abre, fecha - abre, tag);
    const auto uri = xml.find("<Reference URI=");
    xml.replace(uri, 15, "<Reference\n\tURI =");
    ASSERT_NE(xml.find("<infCFe\r\n  Id="), std::string::npos);

    TCFe cfe;
    cfe.setXMLString(xml);
    EXPECT_EQ(cfe.infCFe.ID, "35150708723218000186599000040190000215133408");
    EXPECT_EQ(cfe.infCFe.versao, Money::fromRaw(600));
    EXPECT_EQ(cfe.infCFe.versaoSB, 10000);
    EXPECT_EQ(cfe.ide.nCFe, 21);
    EXPECT_EQ(cfe.signature.URI, "#CFe35150708723218000186599000040190000215133408");
}
