#include "xml/Gerador.h"
#include "base/FileIO.h"
#include "base/Sistema.h"
#include "xml/Signature.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace quillet::xml;
using quillet::base::DateTime;
using quillet::base::Money;
using enum TTipoCampo;

namespace {

struct CasoCampo {
    const char* nome;
    TTipoCampo tipo;
    int min, max, ocorrencias;
    Valor valor;
    const char* escrito; // what the call appends
    const char* alertas; // the alert messages, joined by "|"
    bool suprimirDecimais = false;
    bool tagVaziaCurta = true;
    char decimalChar = '.';
    bool parseTexto = true;
    const char* atributo = "";
};

DateTime dataHora(int a, int m, int d, int h = 0, int n = 0, int s = 0) {
    return *DateTime::fromParts({a, m, d, h, n, s, 0});
}

std::string juntar(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v)
        s += (s.empty() ? "" : "|") + x;
    return s;
}

} // namespace

TEST(Gerador, WritesEachFieldTypeWithItsSizeAndEmptinessRules) {
    const std::string longo61(61, 'x');
    const CasoCampo casos[] = {
        {"inteiro zero-filled to min", tcInt, 3, 3, 1, 1, "<t>001</t>", ""},
        {"negative integer keeps its sign first", tcInt, 3, 3, 1, -5, "<t>-05</t>", ""},
        {"optional zero integer is left out", tcInt, 1, 3, 0, 0, "", ""},
        {"mandatory zero integer", tcInt, 1, 3, 1, 0, "<t>0</t>", ""},
        {"integer from unreadable text is 0", tcInt, 1, 3, 1, "abc", "<t>0</t>", ""},
        {"integer too long", tcInt, 1, 2, 1, 123, "<t>123</t>", "Tamanho maior que o máximo permitido [123]"},
        {"decimal zero-filled counting the separator", tcDe2, 5, 5, 1, Money::fromRaw(50000), "<t>005.00</t>", ""},
        {"halves away from zero on the decimal expansion", tcDe2, 3, 15, 1, 0.125, "<t>0.13</t>", ""},
        {"2.675 is 2.68, not the binary 2.67", tcDe2, 3, 15, 1, 2.675, "<t>2.68</t>", ""},
        {"money halves away from zero", tcDe2, 3, 15, 1, Money::fromRaw(-1250), "<t>-0.13</t>", ""},
        {"three decimals", tcDe3, 3, 15, 1, 4.1995, "<t>4.200</t>", ""},
        {"four decimals of a quantity", tcDe4, 5, 15, 1, Money::fromRaw(12346), "<t>1.2346</t>", ""},
        {"ten decimals", tcDe10, 1, 20, 1, 2.125, "<t>2.1250000000</t>", ""},
        {"optional zero decimal is left out", tcDe2, 3, 15, 0, Money(), "", ""},
        {"mandatory zero decimal", tcDe2, 3, 15, 1, Money(), "<t>0.00</t>", ""},
        {"unreadable decimal is zero", tcDe2, 3, 15, 1, "abc", "<t>0.00</t>", ""},
        {"decimal text with comma", tcDe2, 3, 15, 1, "1,5", "<t>1.50</t>", ""},
        {"large amount", tcDe2, 3, 15, 1, Money::fromRaw(1234567890123456LL), "<t>123456789012.35</t>", ""},
        {"decimal longer than max", tcDe2, 3, 5, 1, 1234.5, "<t>1234.50</t>",
         "Tamanho maior que o máximo permitido [1234.5]"},
        {"whole value without decimals", tcDe2, 1, 5, 1, 5.0, "<t>5</t>", "", true},
        {"fraction keeps its decimals", tcDe2, 1, 5, 1, 5.5, "<t>5.50</t>", "", true},
        {"decimal separator option", tcDe2, 3, 15, 1, 5.0, "<t>5,00</t>", "", false, true, ','},
        {"text trimmed", tcStr, 1, 10, 1, "  abc  ", "<t>abc</t>", ""},
        {"empty mandatory text self-closing", tcStr, 1, 344, 1, "", "<t/>", "Nenhum valor informado"},
        {"empty mandatory text, long form", tcStr, 1, 344, 1, "", "<t></t>", "Nenhum valor informado", false, false},
        {"empty mandatory text with min 0 has no alert", tcStr, 0, 14, 1, "", "<t/>", ""},
        {"empty optional text is left out", tcStr, 1, 60, 0, "   ", "", ""},
        {"short text", tcStr, 2, 60, 1, "A", "<t>A</t>", "Tamanho menor que o mínimo permitido [A]"},
        {"long text is written in full", tcStr, 1, 60, 1, longo61.c_str(), "",
         ""}, // checked below: the text and the alert
        {"accents, blanks and escaping", tcStr, 1, 60, 1, "Pão  &  Cia", "<t>Pao &amp; Cia</t>", ""},
        {"size counted before escaping", tcStr, 1, 3, 1, "a&b", "<t>a&amp;b</t>", ""},
        {"size counted in characters", tcStr, 1, 3, 1, "ção", "<t>cao</t>", ""},
        {"raw text", tcStr, 1, 10, 1, "a<b", "<t>a<b</t>", "", false, true, '.', false},
        {"attribute in the start tag", tcStr, 1, 10, 1, "v", "<t xCampo=\"a\">v</t>", "", false, true, '.', true,
         " xCampo=\"a\" "},
        {"digits only", tcEsp, 4, 4, 1, "5102", "<t>5102</t>", ""},
        {"not only digits", tcEsp, 4, 4, 1, "51O2", "<t>51O2</t>", "Conteúdo inválido"},
        {"empty digits, mandatory", tcEsp, 4, 4, 1, "", "<t/>", "Conteúdo inválido|Nenhum valor informado"},
        {"empty digits, optional", tcEsp, 4, 4, 0, "", "", "Conteúdo inválido"},
        {"date", tcDat, 10, 10, 1, dataHora(2015, 7, 18, 15, 44, 23), "<t>2015-07-18</t>", ""},
        {"date of the CF-e", tcDatCFe, 8, 8, 1, dataHora(2015, 7, 18), "<t>20150718</t>", ""},
        {"due date", tcDatVcto, 10, 10, 1, dataHora(2015, 7, 8), "<t>08/07/2015</t>", ""},
        {"date and time", tcDatHor, 19, 19, 1, dataHora(2015, 7, 18, 5, 4, 3), "<t>2015-07-18T05:04:03</t>", ""},
        {"date and time of the CF-e", tcDatHorCFe, 14, 14, 1, dataHora(2015, 7, 18, 5, 4, 3), "<t>20150718050403</t>",
         ""},
        {"time", tcHor, 8, 8, 1, dataHora(2015, 7, 18, 15, 44, 23), "<t>15:44:23</t>", ""},
        {"time of the CF-e", tcHorCFe, 6, 6, 1, dataHora(2015, 7, 18, 15, 44, 23), "<t>154423</t>", ""},
        {"midnight counts as no time", tcHorCFe, 6, 6, 0, dataHora(2015, 7, 18), "", ""},
        {"no date, optional", tcDatCFe, 8, 8, 0, DateTime(), "", ""},
        {"no date, mandatory", tcDatCFe, 8, 8, 1, DateTime(0.75), "<t/>", "Nenhum valor informado"},
        {"boolean", tcBoolStr, 4, 5, 1, true, "<t>true</t>", ""},
        {"original text measured untrimmed", tcStrOrig, 6, 14, 1, "  ab  ", "<t>ab</t>", ""},
        {"numeric text zero-filled", tcNumStr, 5, 5, 1, " 12 ", "<t>00012</t>", ""},
        {"skipped call", tcStr, 1, 10, -1, "", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TGerador g;
        g.opcoes().formatoAlerta = "%MSG%";
        g.opcoes().suprimirDecimais = c.suprimirDecimais;
        g.opcoes().tagVaziaNoFormatoResumido = c.tagVaziaCurta;
        g.opcoes().decimalChar = c.decimalChar;
        g.wCampo(c.tipo, "X01", " t ", c.min, c.max, c.ocorrencias, c.valor, "Descrição", c.parseTexto, c.atributo);
        if (c.valor.comoTexto() == longo61) {
            EXPECT_EQ(g.arquivoFormatoXML(), "<t>" + longo61 + "</t>");
            EXPECT_EQ(juntar(g.listaDeAlertas()), "Tamanho maior que o máximo permitido [" + longo61 + "]");
            continue;
        }
        EXPECT_EQ(g.arquivoFormatoXML(), c.escrito);
        EXPECT_EQ(juntar(g.listaDeAlertas()), c.alertas);
    }
}

TEST(Gerador, AlertLineShowsTheOpenGroupsIdTagAndDescription) {
    TGerador g;
    g.setIgnorarTagNivel("|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|");
    g.wGrupo("CFe");
    g.wGrupo("infCFe versaoDadosEnt=\"0.07\"");
    g.wGrupo("ide", "b01");
    EXPECT_EQ(g.idNivel(), "B01");
    g.wCampo(tcStr, "B12", "signAC", 1, 344, 1, "", " Assinatura do Aplicativo Comercial ");
    ASSERT_EQ(g.listaDeAlertas().size(), 1u);
    EXPECT_EQ(g.listaDeAlertas()[0],
              "TAG:<CFe><ide> ID:B12/signAC(Assinatura do Aplicativo Comercial) - Nenhum valor informado.");
    EXPECT_EQ(g.arquivoFormatoXML(), "<CFe><infCFe versaoDadosEnt=\"0.07\"><ide><signAC/>");
    g.wGrupo("/ide");
    g.wGrupo("det nItem=\"1\"");
    g.wGrupo("prod");
    EXPECT_EQ(g.tagNivel(), "<CFe><det nItem=\"1\"><prod>");
    g.wGrupo("/prod");
    g.wGrupo("/det");
    EXPECT_EQ(g.tagNivel(), "<CFe>");
    g.wAlerta("X", "Y", "Z", "   ");
    EXPECT_EQ(g.listaDeAlertas().size(), 1u);
}

TEST(Gerador, IndentsGroupsAndFieldsOnTheirOwnLines) {
    TGerador g;
    g.opcoes().identarXML = true;
    g.opcoes().tamanhoIdentacao = 2;
    g.wGrupo("a");
    g.wGrupo("b");
    g.wCampo(tcInt, "", "c", 1, 1, 1, 7);
    g.wGrupo("/b");
    g.wGrupo("vazio /", "", false);
    g.wGrupo("/a");
    EXPECT_EQ(g.arquivoFormatoXML(), "<a>\r\n  <b>\r\n    <c>7</c>\r\n  </b>\r\n  <vazio />\r\n</a>\r\n");
    EXPECT_EQ(g.opcoes().nivelIdentacao, 0);
}

TEST(Gerador, OnlyValidatingWritesNothingButStillAlerts) {
    TGerador g;
    g.opcoes().somenteValidar = true;
    g.wGrupo("ide");
    g.wCampo(tcStr, "B12", "signAC", 1, 344, 1, "");
    g.wTexto("<x/>");
    EXPECT_EQ(g.arquivoFormatoXML(), "");
    EXPECT_EQ(g.listaDeAlertas().size(), 1u);
}

TEST(Gerador, ChoosesCnpjOrCpfByDigitsAndChecksThem) {
    struct Caso {
        const char* valor;
        bool obrigatorio, preencheZeros;
        const char* escrito;
        const char* alertas;
    };
    const Caso casos[] = {
        {"123.456.789-09", true, true, "<CPF>12345678909</CPF>", ""},
        {"123.456.789-00", true, true, "<CPF>12345678900</CPF>", "CPF:Conteúdo inválido"},
        {"2345678909", true, true, "<CPF>02345678909</CPF>", "CPF:Conteúdo inválido"},
        {"08.723.218/0001-86", true, true, "<CNPJ>08723218000186</CNPJ>", ""},
        {"8723218000186", true, true, "<CNPJ>08723218000186</CNPJ>", ""},
        {"", false, true, "", ""},
        {"", true, true, "<CNPJ/>", ""},
        {"123456789012345", true, true, "<CNPJ>123456789012345</CNPJ>",
         "CNPJ:Tamanho maior que o máximo permitido [123456789012345]|CNPJ:Conteúdo inválido|CNPJ-CPF:Conteúdo "
         "inválido"},
        {"12345", true, false, "<CPF>12345</CPF>", "CPF:Conteúdo inválido|CNPJ-CPF:Conteúdo inválido"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        TGerador g;
        g.opcoes().formatoAlerta = "%TAG%:%MSG%";
        g.wCampoCNPJCPF("E02", "E03", c.valor, c.obrigatorio, c.preencheZeros);
        EXPECT_EQ(g.arquivoFormatoXML(), c.escrito);
        EXPECT_EQ(juntar(g.listaDeAlertas()), c.alertas);
    }
    TGerador g;
    g.opcoes().formatoAlerta = "%ID%:%MSG%";
    g.wCampoCNPJ("C02", "08723218000186", 1058, true);
    g.wCampoCPF("C03", "1", 1058, false);
    g.wCampoCNPJ("C04", "123", 1234, true);
    EXPECT_EQ(g.arquivoFormatoXML(), "<CNPJ>08723218000186</CNPJ><CPF>1</CPF><CNPJ/>");
    EXPECT_EQ(juntar(g.listaDeAlertas()), "C03:Tamanho menor que o mínimo permitido [1]|C03:Conteúdo inválido");
}

TEST(Signature, WritesTheStandardBlockAndFlagsOverlongValues) {
    TSignature s;
    s.URI = "#CFe123";
    s.DigestValue = "ZGln";
    s.SignatureValue = "c2ln";
    s.X509Certificate = "Y2VydA==";
    EXPECT_TRUE(s.gerarXML());
    EXPECT_EQ(s.gerador().arquivoFormatoXML(),
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
              "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
              "<Reference URI=\"#CFe123\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /></Transforms>"
              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
              "<DigestValue>ZGln</DigestValue></Reference></SignedInfo><SignatureValue>c2ln</SignatureValue>"
              "<KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo></Signature>");

    s.X509Certificate = std::string(1500, 'A');
    s.DigestValue.clear();
    EXPECT_FALSE(s.gerarXML());
    const std::string& xml = s.gerador().arquivoFormatoXML();
    EXPECT_NE(xml.find("<DigestValue></DigestValue>"), std::string::npos);
    EXPECT_NE(xml.find(std::string(1500, 'A')), std::string::npos);
    ASSERT_EQ(s.gerador().listaDeAlertas().size(), 1u);
    EXPECT_NE(s.gerador().listaDeAlertas()[0].find("ID:XS21/X509Certificate(X509 Certificate) - Tamanho maior"),
              std::string::npos);

    TSignature copia;
    copia.assign(s);
    EXPECT_EQ(copia.X509Certificate, s.X509Certificate);
    copia.clear();
    EXPECT_TRUE(copia.URI.empty() && copia.SignatureValue.empty());
}

TEST(Gerador, SavesTheDocumentAsOneWindows1252Line) {
    TGerador g;
    g.wCampo(tcStr, "", "x", 1, 10, 1, "é", "", false);
    const auto arquivo = std::filesystem::temp_directory_path() /
                         ("quillet-gerador-" + std::to_string(quillet::base::so::idDoProcesso()));
    g.salvarArquivo(arquivo);
    EXPECT_EQ(quillet::base::readFileBytes(arquivo), "<x>\xE9</x>\r\n");
    std::filesystem::remove(arquivo);
}
