#include "xml/Leitor.h"
#include "xml/Erros.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace quillet::xml;
using enum TTipoCampo;

namespace {

TLeitor leitorDe(std::string texto) {
    TLeitor l;
    l.setArquivo(std::move(texto));
    return l;
}

} // namespace

TEST(Leitor, ExtractsGroupsLevelByLevel) {
    TLeitor l =
        leitorDe("<CFe><infCFe versao=\"0.07\"><ide><cUF>35</cUF></ide>"
                 "<pgto><MP><cMP>01</cMP></MP><MP><cMP>03</cMP></MP><vTroco>1.00</vTroco></pgto></infCFe></CFe>  ");
    EXPECT_EQ(l.rExtrai(1, "infCFe").substr(0, 28), "<infCFe versao=\"0.07\"><ide><");
    EXPECT_EQ(l.rExtrai(1, "ide"), "<ide><cUF>35</cUF></ide>");
    EXPECT_EQ(l.grupo(), l.nivel(1));
    EXPECT_EQ(l.rExtrai(1, "pgto"), "<pgto><MP><cMP>01</cMP></MP><MP><cMP>03</cMP></MP><vTroco>1.00</vTroco></pgto>");
    EXPECT_EQ(l.rExtrai(2, "MP", "", 2), "<MP><cMP>03</cMP></MP>");
    EXPECT_EQ(l.rCampoStr("cMP"), "03");
    EXPECT_EQ(l.rExtrai(2, "MP", "", 3), "");
    EXPECT_EQ(l.grupo(), "");
    EXPECT_EQ(l.rExtrai(2, "MP", "", 1), "<MP><cMP>01</cMP></MP>");
    EXPECT_EQ(l.rExtrai(1, "CFe"), l.arquivo().substr(0, l.arquivo().size() - 2)); // right-trimmed
}

TEST(Leitor, MissingGroupEmptiesItsLevelSoDeeperReadsFindNothingStale) {
    TLeitor l = leitorDe("<a><b><c>1</c></b></a>");
    ASSERT_FALSE(l.rExtrai(1, "b").empty());
    EXPECT_TRUE(l.rExtrai(1, "x").empty());
    EXPECT_TRUE(l.nivel(1).empty());
    EXPECT_TRUE(l.rExtrai(2, "c").empty());
    EXPECT_TRUE(l.rExtrai(0, "a").empty());
    EXPECT_TRUE(l.rExtrai(12, "a").empty());
}

TEST(Leitor, FindsStartTagsWithAttributesAndPrefixes) {
    TLeitor l = leitorDe("<det nItem=\"1\"><x>1</x></det><ns:y/><soap:Body>b</soap:Body>");
    EXPECT_EQ(l.rExtrai(1, "det"), "<det nItem=\"1\"><x>1</x></det>");
    EXPECT_EQ(l.rExtrai(1, "det nItem=\"1\"", "det"), "<det nItem=\"1\"><x>1</x></det>");
    EXPECT_EQ(l.rExtrai(1, "soap", "soap"), "<soap:Body>b</soap:");
    // No end tag at all: the group runs to the end of the text.
    TLeitor semFim = leitorDe("<a><b>1");
    EXPECT_EQ(semFim.rExtrai(1, "b"), "<b>1");
}

TEST(Leitor, ReadsFieldsByTypeWithoutRegardToTagCase) {
    TLeitor l = leitorDe("<g><CNPJ> 08723218000186 </CNPJ><vBC>1.234,56</vBC><v2>1,234.56</v2><q>1.23456</q>"
                         "<n>-5</n><big>99999999999</big><txt>A &amp;lt; B</txt><obsFisco xCampo=\"a\">texto</obsFisco>"
                         "<vazio/><d>20150718</d><h>154423</h><dh>2015-07-18T15:44:23-03:00</dh>"
                         "<dv>18/07/2015</dv><esp>&amp;1</esp></g>");
    l.rExtrai(1, "g");
    EXPECT_EQ(l.rCampoStr("cnpj"), "08723218000186");
    EXPECT_DOUBLE_EQ(l.rCampoDecimal(tcDe2, "vBC"), 1234.56);
    EXPECT_DOUBLE_EQ(l.rCampoDecimal(tcDe2, "v2"), 1234.56);
    EXPECT_DOUBLE_EQ(l.rCampoDecimal(tcDe4, "q"), 1.23456);
    EXPECT_DOUBLE_EQ(l.rCampoDecimal(tcDe2, "txt"), 0);
    EXPECT_EQ(l.rCampoInt("n"), 5);
    EXPECT_EQ(l.rCampoInt("big"), 0);
    EXPECT_EQ(l.rCampoInt("ausente"), 0);
    EXPECT_EQ(l.rCampoStr("txt"), "A &lt; B");
    EXPECT_EQ(l.rCampoEsp("esp"), "&amp;1");
    EXPECT_EQ(l.rCampoStr("obsFisco"), "texto"); // start tag with attributes
    EXPECT_EQ(l.rCampoStr("vazio"), "");
    EXPECT_EQ(l.rCampoData(tcDatCFe, "d").toIso(), "2015-07-18T00:00:00");
    EXPECT_EQ(l.rCampoData(tcHorCFe, "h").toIso(), "1899-12-30T15:44:23");
    EXPECT_EQ(l.rCampoData(tcDatHor, "dh").toIso(), "2015-07-18T15:44:23");
    EXPECT_EQ(l.rCampoData(tcDatVcto, "dv").toIso(), "2015-07-18T00:00:00");
    EXPECT_TRUE(l.rCampoData(tcDatCFe, "ausente").isZero());
    EXPECT_EQ(l.rCampoCNPJCPF(), "08723218000186");
}

TEST(Leitor, StopTagHidesFieldsBehindIt) {
    TLeitor l = leitorDe("<g><a>1</a><pare>x</pare><b>2</b></g>");
    l.rExtrai(1, "g");
    EXPECT_EQ(l.rCampoStr("a", "pare"), "1");
    EXPECT_EQ(l.rCampoStr("b", "pare"), "");
    EXPECT_EQ(l.rCampoStr("b", "ausente"), "2");
}

TEST(Leitor, RaisesOnlyTheDocumentedErrors) {
    TLeitor l = leitorDe("<g><signAC>abc</signAC><d>20151340</d><h>256000</h><x>20150718</x></g>");
    l.rExtrai(1, "g");
    try {
        (void)l.rCampo(tcBoolStr, "signAC");
        FAIL() << "sem exceção";
    } catch (const UnsupportedTypeError& e) {
        EXPECT_STREQ(e.what(), "Tag <SIGNAC> com conteúdo inválido. abc");
    }
    EXPECT_THROW((void)l.rCampo(tcStrOrig, "ausente"), UnsupportedTypeError);
    EXPECT_THROW((void)l.rCampo(tcNumStr, "ausente"), UnsupportedTypeError);
    try {
        (void)l.rCampoData(tcDatCFe, "d");
        FAIL() << "sem exceção";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'20151340' não é uma data válida");
    }
    EXPECT_THROW((void)l.rCampoData(tcHorCFe, "h"), ConversionError);
    EXPECT_THROW((void)l.rCampoData(tcDat, "x"), ConversionError); // not the pattern of the type
}

TEST(Leitor, ReadsAttributesInEitherQuoteStyle) {
    TLeitor l = leitorDe("<infCFe Id=\"CFe123\" versao='0.07' chCanc = \"a&amp;b\"><Reference URI=\"#x\"/>"
                         "<o xCampo=\"um\"/><p xCampo=\"dois\"/></infCFe>");
    l.rExtrai(1, "infCFe");
    EXPECT_EQ(l.rAtributo("Id"), "CFe123");
    EXPECT_EQ(l.rAtributo("versao"), "0.07");
    EXPECT_EQ(l.rAtributo("chCanc"), "a&b");
    EXPECT_EQ(l.rAtributo("Reference URI="), "#x");
    EXPECT_EQ(l.rAtributo("xCampo"), "um");
    EXPECT_EQ(l.rAtributo("xCampo", "<p"), "dois");
    EXPECT_EQ(l.rAtributo("ausente"), "");
    EXPECT_EQ(l.rAtributo("  "), "");
}

TEST(Leitor, LoadsTextWithLinesJoinedByCrLf) {
    std::istringstream entrada("<a>\n<b>é</b>\r\n</a>");
    TLeitor l;
    l.carregarArquivo(entrada);
    EXPECT_EQ(l.arquivo(), "<a>\r\n<b>é</b>\r\n</a>\r\n");
    std::istringstream ansi(std::string("\xEF\xBB\xBF<a>\xC3\xA9</a>"));
    l.carregarArquivo(ansi);
    EXPECT_EQ(l.arquivo(), "<a>é</a>\r\n");
}

TEST(Leitor, ReadsDecimalsWithEitherSeparator) {
    EXPECT_DOUBLE_EQ(*lerNumeroDecimal(" 1.234,56 "), 1234.56);
    EXPECT_DOUBLE_EQ(*lerNumeroDecimal("1,234.56"), 1234.56);
    EXPECT_DOUBLE_EQ(*lerNumeroDecimal("1.234.567,8"), 1234567.8);
    EXPECT_DOUBLE_EQ(*lerNumeroDecimal("-0,5"), -0.5);
    EXPECT_FALSE(lerNumeroDecimal("abc"));
    EXPECT_FALSE(lerNumeroDecimal(""));
}

TEST(Leitor, AttributesMayBeSeparatedByAnyXmlWhitespace) {
    TLeitor l = leitorDe("<g\r\n\tId = 'a1'\n versaoSB=\"2\" xId=\"no\"><Reference\n URI=\"#a1\"/></g>");
    ASSERT_FALSE(l.rExtrai(1, "g").empty());
    EXPECT_EQ(l.rAtributo("Id"), "a1");
    EXPECT_EQ(l.rAtributo("versaoSB"), "2");
    EXPECT_EQ(l.rAtributo("Reference URI="), "#a1");
    EXPECT_EQ(l.rAtributo("URI"), "#a1");
    EXPECT_EQ(l.rAtributo("versao"), ""); // a longer name does not answer for a shorter one
}
