// The documents written must be well-formed XML whatever the text in the model: checked with
// libxml2, an independent parser, which also gives back the text a field holds.
#include "Fixtures.h"
#include "base/TextHelpers.h"
#include "cfe/CFeCanc.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <memory>

using namespace quillet::cfe;
using namespace quillet::cfe::teste;
using namespace quillet;

namespace {

struct Documento {
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc{nullptr, &xmlFreeDoc};

    explicit Documento(const std::string& xml)
        : doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "cfe.xml", nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
              &xmlFreeDoc) {}

    // Text of the first node of an XPath expression; "(ausente)" when none.
    std::string texto(const char* caminho) const {
        std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(xmlXPathNewContext(doc.get()),
                                                                             &xmlXPathFreeContext);
        std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> r(
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(caminho), ctx.get()), &xmlXPathFreeObject);
        if (!r || !r->nodesetval || r->nodesetval->nodeNr == 0) return "(ausente)";
        xmlChar* t = xmlNodeGetContent(r->nodesetval->nodeTab[0]);
        std::string s(reinterpret_cast<const char*>(t));
        xmlFree(t);
        return s;
    }
};

const std::string kHostil = "  A&B <x>\"aspas\" 'apóstrofo' ]]> ção\t\x01"
                            "fim  ";
// The same after a parser normalized it as an attribute value (tab and the control made blanks).
const std::string kHostilAtributo = "  A&B <x>\"aspas\" 'apóstrofo' ]]> ção  fim  ";

} // namespace

TEST(XmlBemFormado, HostileTextStaysTextInEveryMode) {
    TCFe cfe = vendaSimples();
    cfe.infCFe.ID = "35200108723218000186599000040190000215133409";
    cfe.Emit.xNome = kHostil;
    cfe.Dest.xNome = kHostil;
    cfe.Det[0].Prod.xProd = kHostil;
    cfe.Det[0].Prod.obsFiscoDet.push_back({kHostil, kHostil});
    cfe.Det[0].infAdProd = kHostil;
    cfe.InfAdic.infCpl = kHostil;
    cfe.InfAdic.obsFisco.push_back({kHostil, kHostil});
    cfe.signature.DigestValue = "d";
    cfe.signature.SignatureValue = "s";
    cfe.signature.X509Certificate = "c";
    for (const bool acentos : {true, false}) {
        cfe.RetirarAcentos = acentos;
        for (const bool venda : {true, false}) {
            SCOPED_TRACE(std::string(acentos ? "sem acentos" : "com acentos") +
                         (venda ? ", dados de venda" : ", cupom"));
            const std::string xml = cfe.gerarXML(venda);
            const Documento d(xml);
            ASSERT_TRUE(d.doc) << xml;
            const std::string esperado =
                acentos ? "A&B <x>\"aspas\" 'apostrofo' ]]> cao fim" : "A&B <x>\"aspas\" 'apóstrofo' ]]> ção\t fim";
            EXPECT_EQ(d.texto("/CFe/infCFe/det/prod/xProd"), esperado);
            EXPECT_EQ(d.texto("/CFe/infCFe/det/prod/obsFiscoDet/@xCampoDet"), kHostilAtributo);
            EXPECT_EQ(d.texto("/CFe/infCFe/det/infAdProd"), esperado);
            EXPECT_EQ(d.texto("/CFe/infCFe/dest/xNome"), esperado);
            if (!venda) {
                EXPECT_EQ(d.texto("/CFe/infCFe/emit/xNome"), esperado);
                EXPECT_EQ(d.texto("/CFe/infCFe/infAdic/obsFisco/@xCampo"), std::string(base::trim(kHostilAtributo)));
                EXPECT_EQ(d.texto("/CFe/infCFe/@Id"), "CFe35200108723218000186599000040190000215133409");
            }
        }
    }
}

// A quote written raw inside an attribute would end its value early and break the document, so
// both attributes get one. The sample must bring at least one obsFisco entry, because index 0 is
// overwritten without a check.
TEST(XmlBemFormado, CancellationInBothModes) {
    TCFeCanc canc;
    canc.loadFromFile(dado("cfe-canc-autorizado.xml"));
    canc.Emit.xNome = kHostil;
    canc.InfAdic.obsFisco[0].xCampo = "a\"b";
    canc.infCFe.chCanc = "CFe1\"2";
    for (const bool venda : {true, false}) {
        const std::string xml = canc.gerarXML(venda);
        const Documento d(xml);
        ASSERT_TRUE(d.doc) << xml;
        EXPECT_EQ(d.texto("/CFeCanc/infCFe/@chCanc"), "CFe1\"2");
        if (!venda) {
            EXPECT_EQ(d.texto("/CFeCanc/infCFe/infAdic/obsFisco/@xCampo"), "a\"b");
        }
    }
}

TEST(XmlBemFormado, ReaderAgreesWithLibxml2OnTheSample) {
    // A first object is used only to get the file's text, so that the reader and libxml2 then work
    // on the same bytes.
    const std::string bytes = [] {
        TCFe c;
        c.loadFromFile(dado("CFe-autorizado-v006-SP-2015.xml"));
        return c.XMLOriginal;
    }();
    const Documento d(bytes);
    ASSERT_TRUE(d.doc);
    TCFe cfe;
    cfe.setXMLString(bytes);
    EXPECT_EQ(cfe.ide.signAC, d.texto("/CFe/infCFe/ide/signAC"));
    EXPECT_EQ(cfe.ide.assinaturaQRCODE, d.texto("/CFe/infCFe/ide/assinaturaQRCODE"));
    EXPECT_EQ(cfe.Emit.EnderEmit.xLgr, d.texto("/CFe/infCFe/emit/enderEmit/xLgr"));
    EXPECT_EQ(cfe.Det[0].Prod.xProd, d.texto("/CFe/infCFe/det/prod/xProd"));
    // The reader trims the text; the parser keeps its line breaks.
    EXPECT_EQ(cfe.InfAdic.infCpl, std::string(base::trim(d.texto("/CFe/infCFe/infAdic/infCpl"))));
    // The signature elements belong to the XML Signature namespace and no prefix is registered in
    // the XPath context, so a plain path would not match them; local-name() compares without the
    // namespace.
    EXPECT_EQ(cfe.signature.X509Certificate, d.texto("//*[local-name()='X509Certificate']"));
    EXPECT_EQ(cfe.signature.URI, d.texto("//*[local-name()='Reference']/@URI"));
}
