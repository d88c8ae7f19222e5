#include "net/Soap.h"
#include "net/HttpClient.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace quillet::net;

TEST(Soap, RequestCarriesEveryValueBackUnchanged) {
    const std::string resposta = "1;0;3515;<CFe a=\"1\">&amp;</CFe>\r\nlinha 2\r\n;;Emitido com Sucesso ção 中文 '";
    const std::string xml =
        soapRpcRequest("urn:kestrum", "setVendaFiscal",
                       {{"token", "string", "t<&>"}, {"id", "int", "1234"}, {"resposta", "string", resposta}});
    const auto m = parseSoap(xml);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->operation, "setVendaFiscal");
    ASSERT_EQ(m->parts.size(), 3u);
    EXPECT_EQ(m->parts[0], (std::pair<std::string, std::string>{"token", "t<&>"}));
    EXPECT_EQ(m->parts[1].second, "1234");
    EXPECT_EQ(m->parts[2].second, resposta); // CR LF survives the parser's line-end handling
    EXPECT_NE(xml.find("xsi:type=\"xsd:int\""), std::string::npos);
}

TEST(Soap, ResponsesFaultsAndGarbage) {
    const auto r = parseSoap(soapRpcResponse("urn:kestrum", "getVendaFiscalCaixa", "sem"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->operation, "getVendaFiscalCaixaResponse");
    EXPECT_EQ(r->parts.at(0).second, "sem");
    const auto f = parseSoap(soapFault("SOAP-ENV:Server", "Token inválido"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->fault, "Token inválido");
    for (const char* bad : {"", "<<<", "<a/>", "<Envelope/>",
                            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/></s:Envelope>",
                            "<s:Envelope xmlns:s=\"urn:outro\"><s:Body><x/></s:Body></s:Envelope>"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseSoap(bad));
    }
}

// What XML cannot carry (bytes that are not UTF-8, control characters raw or as references) is
// read as U+FFFD and said, so the caller can refuse it instead of failing on it on every call.
TEST(Soap, ResponsesWithWhatXmlCannotCarryAreReadAndFlagged) {
    const std::string envelope = soapRpcResponse("urn:kestrum", "getVendaFiscalCaixa", "V;1;MARIA#SILVA;PAO@;");
    for (const auto& [troca, por] : std::vector<std::pair<std::string, std::string>>{
             {"#", "\x01"}, {"#", "&#27;"}, {"#", "&#x1b;"}, {"@", "\xFF\xFE"}}) {
        std::string bruto = envelope;
        bruto.replace(bruto.find(troca), 1, por);
        SCOPED_TRACE(por);
        const auto r = parseSoap(bruto);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->reparado);
        EXPECT_NE(r->parts.at(0).second.find("\xEF\xBF\xBD"), std::string::npos) << r->parts.at(0).second;
        EXPECT_NE(r->parts.at(0).second.find("V;1;MARIA"), std::string::npos);
    }
    const auto limpo = parseSoap(envelope);
    ASSERT_TRUE(limpo);
    EXPECT_FALSE(limpo->reparado);
    // A tab and a reference to a line break are XML.
    EXPECT_FALSE(parseSoap(soapRpcResponse("urn:kestrum", "x", "a\tb&#10;"))->reparado);
}

TEST(Soap, ExternalEntitiesAreNotLoaded) {
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                            "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                            "<r><return>&e;</return></r></s:Body></s:Envelope>";
    const auto m = parseSoap(xml);
    if (m && !m->parts.empty()) {
        EXPECT_EQ(m->parts[0].second.find("root:"), std::string::npos);
    }
}

TEST(HttpClient, UrlForMessagesHidesCredentials) {
    EXPECT_EQ(urlForDisplay("https://loja:segredo@erp.example.com/soap"), "https://erp.example.com/soap");
    EXPECT_EQ(urlForDisplay("http://erp.example.com/a@b"), "http://erp.example.com/a@b");
    EXPECT_EQ(urlForDisplay("sem esquema"), "sem esquema");
}
