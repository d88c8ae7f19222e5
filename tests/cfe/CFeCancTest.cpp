#include "cfe/CFeCanc.h"
#include "Fixtures.h"
#include "base/FileIO.h"
#include "cfe/CFeCancW.h"

#include <gtest/gtest.h>

using namespace quillet::cfe;
using namespace quillet::cfe::teste;
using namespace quillet;

namespace {

TCFe cupom007ComCpf() {
    TCFe cfe;
    cfe.loadFromFile(dado("cfe-autorizado-007-tres-itens.xml"));
    return cfe;
}

bool contem(const std::string& s, const std::string& parte) {
    return s.find(parte) != std::string::npos;
}

} // namespace

TEST(CFeCanc, RequestNamesTheCouponAndTheTill) {
    TCFeCanc canc;
    // Takes the key, the issue time and the till number from the coupon being cancelled.
    cfe2CFeCanc(cupom007ComCpf(), canc);
    EXPECT_EQ(canc.infCFe.dhEmi().toIso(), "2020-01-31T23:59:59");
    std::vector<std::string> alertas;
    const std::string xml = canc.gerarXML(true, &alertas);
    // The coupon carries a CPF, yet dest is empty: from layout 0.07 on, the consumer is not sent.
    // The empty emit, dest and total elements are still written.
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc>"
                   "<infCFe chCanc=\"CFe35200108723218000186599000040190000215133409\"><ide>"
                   "<CNPJ>16716114000172</CNPJ><signAC>SGR-SAT</signAC><numeroCaixa>007</numeroCaixa></ide>"
                   "<emit></emit><dest></dest><total></total></infCFe></CFeCanc>");
    EXPECT_EQ(canc.asXMLString(), xml);
    // The short signAC only raises an alert; the request is produced all the same.
    ASSERT_EQ(alertas.size(), 1u);
    EXPECT_TRUE(contem(alertas[0], "ID:B11/signAC(Assinatura do Aplicativo Comercial) - Tamanho menor que o mínimo "
                                   "permitido [SGR-SAT]."));
}

TEST(CFeCanc, LayoutsBefore007SendTheConsumer) {
    TCFe cupom = cupom007ComCpf();
    // Raw values count ten-thousandths, so 600 is layout 0.06.
    cupom.infCFe.versao = Money::fromRaw(600);
    TCFeCanc canc;
    cfe2CFeCanc(cupom, canc);
    EXPECT_TRUE(contem(canc.gerarXML(true), "<dest><CPF>12345678909</CPF></dest>"));
}

TEST(CFeCanc, ReadsTheAuthorizedCancellation) {
    TCFeCanc canc;
    // Put there to show that loading replaces what an earlier document left in the object.
    canc.Emit.xNome = "RESTO DE OUTRO DOCUMENTO";
    canc.loadFromFile(dado("cfe-canc-autorizado.xml"));
    // ID is kept without the "CFe" prefix, while chCanc keeps it. The last digits of the ID repeat
    // fields checked below: 000022 is nCFe, 555555 is cNF and 7 is cDV.
    EXPECT_EQ(canc.infCFe.ID, "35150708723218000186599000040190000225555557");
    EXPECT_EQ(canc.infCFe.chCanc, "CFe35150708723218000186599000040190000215133408");
    EXPECT_EQ(canc.infCFe.versao, 0.06);
    // Two different times: this one belongs to infCFe, and the one in ide is three seconds later.
    EXPECT_EQ(canc.infCFe.dhEmi().toIso(), "2015-07-18T16:01:02");
    EXPECT_EQ(canc.ide.dhEmi().toIso(), "2015-07-18T16:01:05");
    EXPECT_EQ(canc.ide.cNF, 555555);
    EXPECT_EQ(canc.ide.nCFe, 22);
    EXPECT_EQ(canc.ide.cDV, 7);
    EXPECT_EQ(canc.ide.numeroCaixa, 2);
    EXPECT_EQ(canc.Emit.xNome, "TANCA INFORMATICA EIRELI");
    EXPECT_EQ(canc.Emit.EnderEmit.CEP, 4362060);
    EXPECT_EQ(canc.Dest.CNPJCPF, "12345678909");
    EXPECT_EQ(canc.Total.vCFe, Money::fromRaw(20000));
    ASSERT_EQ(canc.InfAdic.obsFisco.size(), 1u);
    EXPECT_EQ(canc.InfAdic.obsFisco[0].xTexto, "xTexto1");
    EXPECT_EQ(canc.signature.URI, "#CFe35150708723218000186599000040190000225555557");
    EXPECT_EQ(canc.signature.X509Certificate, "Y2VydA==");
    EXPECT_EQ(canc.XMLOriginal, base::readFileBytes(dado("cfe-canc-autorizado.xml")));
}

TEST(CFeCanc, WholeDocumentWritesWhatItReads) {
    TCFeCanc canc;
    canc.loadFromFile(dado("cfe-canc-autorizado.xml"));
    TCFeCancW w(canc);
    // False reports the alerts, but the XML is still complete and is examined next.
    EXPECT_FALSE(w.gerarXml(false)); // the fixture's signAC and QR signature are short
    const std::string& xml = w.gerador().arquivoFormatoXML();
    // The comparison is on exact text, so the two spaces between attributes count. The writer also
    // puts back the "CFe" prefix that ID lacks in memory.
    EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe versao=\"0.06\"  "
                                "Id=\"CFe35150708723218000186599000040190000225555557\"  "
                                "chCanc=\"CFe35150708723218000186599000040190000215133408\"><dEmi>20150718</dEmi>"
                                "<hEmi>160102</hEmi><ide><cUF>35</cUF><cNF>555555</cNF>"));
    EXPECT_TRUE(contem(xml, "<IE>149626224113</IE><IM>123123</IM></emit><dest><CPF>12345678909</CPF></dest>"
                            "<total><vCFe>2.00</vCFe></total><infAdic><obsFisco xCampo=\"xCampo1\">"));
    EXPECT_TRUE(contem(xml, "</infCFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
    // The file name uses the bare ID, without the prefix.
    EXPECT_EQ(w.obterNomeArquivo(), "35150708723218000186599000040190000225555557-can-cfe.xml");

    TCFeCanc relido;
    relido.setXMLString(xml);
    EXPECT_EQ(relido.infCFe.chCanc, canc.infCFe.chCanc);
    EXPECT_EQ(relido.infCFe.ID, canc.infCFe.ID);
    EXPECT_EQ(relido.ide.dhEmi(), canc.ide.dhEmi());
    // The house number is text, so its leading zero has to survive the round trip.
    EXPECT_EQ(relido.Emit.EnderEmit.nro, "073");
    EXPECT_EQ(relido.Total.vCFe, canc.Total.vCFe);
    EXPECT_EQ(relido.signature.SignatureValue, canc.signature.SignatureValue);
}

TEST(CFeCanc, AttributesSpreadOverSeveralLinesAreRead) {
    std::string xml = base::readFileBytes(dado("cfe-canc-autorizado.xml"));
    for (const char* antes : {"<infCFe Id=", "\" chCanc=", "\" versao="}) {
        const auto p = xml.find(antes);
        ASSERT_NE(p, std::string::npos) << antes;
        const auto espaco = xml.find(' ', p);
        xml.replace(espaco, 1, "\n    ");
    }
    TCFeCanc canc;
    canc.setXMLString(xml);
    EXPECT_EQ(canc.infCFe.ID, "35150708723218000186599000040190000225555557");
    EXPECT_EQ(canc.infCFe.chCanc, "CFe35150708723218000186599000040190000215133408");
    EXPECT_EQ(canc.infCFe.versao, 0.06);
}
