#include "Fixtures.h"
#include "base/FileIO.h"
#include "base/Sistema.h"
#include "cfe/CFeBytes.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quillet::cfe;
using namespace quillet::cfe::teste;
using namespace quillet;
namespace fs = std::filesystem;

namespace {

class PastaTemporaria {
public:
    PastaTemporaria()
        : m_caminho(fs::temp_directory_path() / ("quillet-cfe-" + std::to_string(quillet::base::so::idDoProcesso()))) {
        fs::create_directories(m_caminho);
    }
    ~PastaTemporaria() { fs::remove_all(m_caminho); }
    [[nodiscard]] fs::path operator/(const char* nome) const { return m_caminho / nome; }

private:
    fs::path m_caminho;
};

} // namespace

TEST(CFe, ClearSessaoKeepsTheInstallationAndClearEmptiesEverything) {
    TCFe cfe = vendaSimples();
    cfe.ide.nCFe = 5;
    cfe.ide.setDhEmi(*DateTime::fromParts({2020, 1, 2, 3, 4, 5, 0}));
    cfe.Dest.CNPJCPF = "12345678909";
    cfe.Total.vCFe = dinheiro(7);
    cfe.Pagto.vTroco = dinheiro(1);
    cfe.obsFisco.push_back({"a", "b"});
    cfe.signature.DigestValue = "d";
    cfe.XMLOriginal = "<CFe/>";
    cfe.NomeArquivo = "x.xml";

    // Meant for the step between two sales: what belongs to the installation (issuer, signAC, till
    // number, input layout version) stays, and everything about the sale itself goes, including
    // the stored XML and the file name.
    cfe.clearSessao();
    EXPECT_EQ(cfe.Emit.CNPJ, "08723218000186");
    EXPECT_EQ(cfe.ide.signAC, "SGR-SAT");
    EXPECT_EQ(cfe.ide.numeroCaixa, 1);
    EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Money::fromRaw(700));
    EXPECT_EQ(cfe.ide.nCFe, 0);
    EXPECT_TRUE(cfe.ide.dhEmi().isZero());
    EXPECT_TRUE(cfe.Det.empty());
    EXPECT_TRUE(cfe.Pagto.Items.empty());
    EXPECT_EQ(cfe.Pagto.vTroco, Money());
    EXPECT_EQ(cfe.Total.vCFe, Money());
    EXPECT_TRUE(cfe.Dest.CNPJCPF.empty() && cfe.obsFisco.empty() && cfe.InfAdic.infCpl.empty());
    EXPECT_TRUE(cfe.signature.DigestValue.empty() && cfe.XMLOriginal.empty() && cfe.NomeArquivo.empty());

    cfe.RetirarAcentos = false;
    cfe.clear();
    EXPECT_TRUE(cfe.Emit.CNPJ.empty() && cfe.ide.signAC.empty());
    EXPECT_EQ(cfe.ide.numeroCaixa, 0);
    EXPECT_EQ(cfe.infCFe.versaoDadosEnt, Money());
    // A cleared model is set to taHomologacao, whereas reading a coupon that lacks the element
    // gives taProducao. The two defaults differ, so do not rely on one for the other.
    EXPECT_EQ(cfe.ide.tpAmb, xml::TTipoAmbiente::taHomologacao);
    EXPECT_FALSE(cfe.RetirarAcentos); // options are not document data
}

TEST(CFe, EmissionDateAndTimeAreTwoViewsOfOneValue) {
    Tide ide;
    ide.setDhEmi(*DateTime::fromParts({2015, 7, 18, 15, 44, 23, 0}));
    // Only the date part is taken: the 10:00:00 passed in is dropped and 15:44:23 stays. setHEmi
    // below does the reverse and ignores the year 1999.
    ide.setDEmi(*DateTime::fromParts({2020, 1, 2, 10, 0, 0, 0}));
    EXPECT_EQ(ide.dhEmi().toIso(), "2020-01-02T15:44:23");
    ide.setHEmi(*DateTime::fromParts({1999, 9, 9, 8, 7, 6, 0}));
    EXPECT_EQ(ide.dhEmi().toIso(), "2020-01-02T08:07:06");
    EXPECT_EQ(ide.dEmi().toIso(), "2020-01-02T00:00:00");
    // A time on its own carries day zero of the date type, 1899-12-30, so hEmi must not be used as
    // a full date.
    EXPECT_EQ(ide.hEmi().toIso(), "1899-12-30T08:07:06");
    TProd p;
    p.qCom = dinheiro(1.23456);
    EXPECT_EQ(p.qCom, Money::fromRaw(12346));
}

TEST(CFe, GerarXmlKeepsTheUtf8BytesItReturns) {
    TCFe cfe = vendaSimples();
    std::vector<std::string> alertas;
    const std::string xml = cfe.gerarXML(true, &alertas);
    EXPECT_TRUE(alertas.empty());
    EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt=\"0.07\">"));
    EXPECT_EQ(xml.find('\n'), std::string::npos);
    EXPECT_EQ(cfe.asXMLString(), xml);

    cfe.RetirarAcentos = false;
    cfe.Det[0].Prod.xProd = "PÃO € 日本";
    EXPECT_NE(cfe.gerarXML(true).find("<xProd>PÃO € ?"
                                      "?</xProd>"),
              std::string::npos);

    TCFe vazio;
    EXPECT_TRUE(
        vazio.asXMLString().starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versao=\"0.00\""));
    EXPECT_EQ(vazio.XMLOriginal, vazio.asXMLString());
}

TEST(CFe, AuthorizedCouponsRoundTripByteForByte) {
    const PastaTemporaria pasta;
    for (const char* nome :
         {"CFe-autorizado-v006-SP-2015.xml", "cfe-autorizado-007-tres-itens.xml", "cfe-autorizado-008-obsfisco.xml"}) {
        SCOPED_TRACE(nome);
        const std::string original = base::readFileBytes(dado(nome));
        TCFe cfe;
        ASSERT_TRUE(cfe.loadFromFile(dado(nome)));
        EXPECT_EQ(cfe.NomeArquivo, dado(nome));
        EXPECT_EQ(cfe.XMLOriginal, original);
        ASSERT_TRUE(cfe.saveToFile(pasta / "copia.xml"));
        EXPECT_EQ(base::readFileBytes(pasta / "copia.xml"), original);
    }
    // CR LF line ends and a byte-order mark are kept too.
    const std::string crlf = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CFe>\r\n<infCFe Id=\"CFe1\">"
                             "<ide><nserieSAT>1</nserieSAT></ide><emit><xNome>São</xNome></emit></infCFe></CFe>";
    base::writeFileAtomic(pasta / "crlf.xml", crlf);
    TCFe cfe;
    cfe.loadFromFile(pasta / "crlf.xml");
    EXPECT_EQ(cfe.Emit.xNome, "São");
    cfe.saveToFile(pasta / "crlf-copia.xml");
    EXPECT_EQ(base::readFileBytes(pasta / "crlf-copia.xml"), crlf);
}

TEST(CFe, Utf16FilesAreReadAsUtf8) {
    const PastaTemporaria pasta;
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<CFe><emit><xNome>AB</xNome></emit></CFe>"))
        utf16 += std::string{c, '\0'};
    base::writeFileAtomic(pasta / "utf16.xml", utf16);
    TCFe cfe;
    cfe.loadFromFile(pasta / "utf16.xml");
    EXPECT_EQ(cfe.Emit.xNome, "AB");
    EXPECT_EQ(cfe.XMLOriginal, "<CFe><emit><xNome>AB</xNome></emit></CFe>");
}

TEST(CFe, FileErrorsReachTheCaller) {
    const PastaTemporaria pasta;
    TCFe cfe;
    EXPECT_THROW(cfe.loadFromFile(pasta / "nao-existe.xml"), base::FileError);
    EXPECT_THROW(cfe.saveToFile(pasta / "sem-pasta/x.xml"), base::FileError);
    // Nothing to write leaves an existing file as it was.
    base::writeFileAtomic(pasta / "existente.xml", "antigo");
    gravarBytesNoArquivo(pasta / "existente.xml", "");
    EXPECT_EQ(base::readFileBytes(pasta / "existente.xml"), "antigo");
}

TEST(CFeBytes, DeclarationDecidesHowBytesAreRead) {
    EXPECT_TRUE(declaraUtf8("<?xml version=\"1.0\" ENCODING=\"utf-8\"?>"));
    // The encoding attribute ends at character 54, so a search limited to the first 50 does not
    // see it whole.
    EXPECT_FALSE(declaraUtf8("<?xml version=\"1.0\" standalone=\"yes\"  encoding=\"utf-8\"?>")); // beyond 50
    EXPECT_FALSE(declaraUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    // A UTF-8 declaration is removed before parsing. Without a declared encoding, as in the next
    // case, the declaration stays and the byte E9 is converted from ANSI.
    EXPECT_EQ(textoParaLeitura("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>é</a>"), "<a>é</a>");
    EXPECT_EQ(textoParaLeitura("<?xml version=\"1.0\"?><a>\xE9</a>"), "<?xml version=\"1.0\"?><a>é</a>");
    // A declaration is added when there is none and not repeated when there is. Characters that
    // cannot be kept are replaced here too.
    EXPECT_EQ(bytesDoDocumento("<a>é</a>"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>é</a>");
    EXPECT_EQ(bytesDoDocumento("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>日</a>"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>?</a>");
}
