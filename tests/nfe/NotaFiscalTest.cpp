#include "Apoio.h"

#include "nfe/Assinador.h"
#include "nfe/Cnpj.h"
#include "nfe/Textos.h"

using namespace quillet;
using namespace quillet::nfe;
using namespace quillet::nfe::teste;

namespace {

// A wall clock fixed at a chosen instant.
class RelogioFixo : public base::Clock {
public:
    explicit RelogioFixo(std::chrono::system_clock::time_point t) : m_t(t) {}
    Instant now() const override { return {}; }
    std::chrono::system_clock::time_point wallNow() const override { return m_t; }
    void sleepFor(std::chrono::milliseconds) override {}
    void waitUntil(std::condition_variable&, std::unique_lock<std::mutex>&, Instant) override {}

private:
    std::chrono::system_clock::time_point m_t;
};

std::string entre(const std::string& texto, const std::string& de, const std::string& ate) {
    const auto i = texto.find(de);
    const auto f = texto.find(ate, i);
    return i == std::string::npos || f == std::string::npos ? std::string() : texto.substr(i, f + ate.size() - i);
}

} // namespace

TEST(NotaFiscal, AssinarNFCeTerminaComSuplementoEAssinatura) {
    test::TempDir pasta;
    for (const auto& pfx : {certificados().aes(), certificados().legado()}) {
        SCOPED_TRACE(pfx.filename().string());
        TNFeComponent c;
        configurar(c, 65, pasta.path(), pfx);
        NotaFiscal& n = c.NotasFiscais.Add();
        preencherNFCe(n.NFe);
        const std::string antes = n.GerarXML();
        ASSERT_TRUE(n.Assinar()) << n.Assinar().error();

        // infNFe is byte-identical through both writings; the NFC-e ends supplement, signature.
        EXPECT_EQ(entre(n.XMLOriginal, "<infNFe", "</infNFe>"), entre(antes, "<infNFe", "</infNFe>"));
        EXPECT_NE(n.XMLOriginal.find("</infNFe><infNFeSupl><qrCode>"), std::string::npos);
        EXPECT_NE(n.XMLOriginal.find("</infNFeSupl><Signature xmlns="), std::string::npos);
        EXPECT_TRUE(n.XMLOriginal.ends_with("</Signature></NFe>"));
        EXPECT_EQ(n.XMLAssinado, n.XMLOriginal);
        EXPECT_EQ(n.NFe.infNFeSupl.urlChave, "https://nfce35.hom.teste/consulta");
        EXPECT_TRUE(n.NFe.infNFeSupl.qrCode.starts_with(
            "https://nfce35.hom.teste/qrcode/v2?p=35261212345678000195650010000000421420000009|2|2|1|"));
        EXPECT_TRUE(verificarAssinaturas(n.XMLOriginal));
        EXPECT_EQ(verificarComXmlsec(n.XMLOriginal).status, 0);
        EXPECT_TRUE(n.Validar()) << n.ErroValidacaoCompleto;
        EXPECT_EQ(validarComXmllint(n.XMLOriginal).status, 0);

        // Signing again, and writing again, change nothing.
        const std::string assinado = n.XMLOriginal;
        ASSERT_TRUE(n.Assinar());
        EXPECT_EQ(n.XMLOriginal, assinado);
        EXPECT_EQ(n.GerarXML(), assinado);

        // Saved under its key with the declaration in front, and reloaded byte for byte.
        const auto arquivo = pasta / "35261212345678000195650010000000421420000009-nfe.xml";
        EXPECT_EQ(n.NomeArq, arquivo.string());
        EXPECT_EQ(test::readFile(arquivo), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + assinado);
        TNFeComponent outro;
        ASSERT_TRUE(outro.NotasFiscais.LoadFromFile(arquivo).value());
        NotaFiscal& lida = outro.NotasFiscais.Items(0);
        ASSERT_TRUE(lida.GravarXML("copia.xml", pasta.path()));
        EXPECT_EQ(test::readFile(pasta / "copia.xml"), test::readFile(arquivo));
        EXPECT_EQ(lida.NFe.signature.DigestValue, n.NFe.signature.DigestValue);
    }
}

TEST(NotaFiscal, EnderecosDaNFCeVemDeQuemTemATabelaDeServicos) {
    test::TempDir pasta;
    TNFeComponent c;
    configurar(c, 65, pasta.path());
    c.Configuracoes.Salvar = false;
    c.Configuracoes.VersaoQRCode = 3;
    std::vector<std::string> pedidos;
    c.Configuracoes.EnderecosNFCe = [&pedidos](std::string_view entrada, int cUF, int tpAmb, int versao) {
        pedidos.push_back(std::string(entrada) + " " + std::to_string(cUF) + " " + std::to_string(tpAmb) + " " +
                          std::to_string(versao));
        return enderecoDeTeste(entrada, cUF, tpAmb, versao);
    };
    NotaFiscal& n = c.NotasFiscais.Add();
    preencherNFCe(n.NFe);
    n.NFe.Ide.cUF = 23; // the document's state and environment decide, not the settings'
    n.NFe.Ide.tpAmb = 1;
    ASSERT_TRUE(n.Assinar()) << n.Assinar().error();
    EXPECT_EQ(pedidos, (std::vector<std::string>{"URL-QRCode 23 1 3", "URL-ConsultaNFCe 23 1 3"}));
    EXPECT_EQ(n.NFe.infNFeSupl.qrCode, "https://nfce23.prod.teste/qrcode/v3?p=" + n.NFe.infNFe.ID.substr(3) + "|3|1");
    EXPECT_EQ(n.NFe.infNFeSupl.urlChave, "https://nfce23.prod.teste/consulta");
    EXPECT_NE(n.XMLOriginal.find("<urlChave>https://nfce23.prod.teste/consulta</urlChave>"), std::string::npos);

    // The table's error stops the signing with its own text.
    const std::string semSecao = "Sessão \"NFCe_CE_P\", não encontrada no arquivo \"NFeServicos.ini\"";
    c.Configuracoes.EnderecosNFCe = [&semSecao](std::string_view, int, int, int) -> Result<std::string, std::string> {
        return fail(semSecao);
    };
    NotaFiscal& outra = c.NotasFiscais.Add();
    preencherNFCe(outra.NFe);
    EXPECT_EQ(outra.Assinar().error(), semSecao);
    // With nobody to ask, an NFC-e is refused; an NF-e needs no address.
    c.Configuracoes.EnderecosNFCe = nullptr;
    EXPECT_EQ(outra.Assinar().error(), textos::kSemEnderecosNFCe);
    NotaFiscal& nfe = c.NotasFiscais.Add();
    preencherNFe(nfe.NFe);
    EXPECT_TRUE(nfe.Assinar()) << nfe.Assinar().error();
}

TEST(NotaFiscal, AssinarNFeComIbsCbsValidaNoPacotePadrao) {
    test::TempDir pasta;
    TNFeComponent c;
    configurar(c, 55, pasta.path());
    c.Configuracoes.Salvar = false;
    NotaFiscal& n = c.NotasFiscais.Add();
    preencherNFe(n.NFe);
    n.NFe.Det[0].Prod.xProd = "Caixa d'água 500 L \"premium\" & tampa <azul>";
    c.Configuracoes.RetirarAcentos = false;
    ASSERT_TRUE(n.Assinar());
    EXPECT_EQ(n.NFe.Ide.cNF, std::stoi(n.NFe.infNFe.ID.substr(38, 8))); // the drawn code, kept
    EXPECT_TRUE(n.Validar()) << n.ErroValidacaoCompleto;
    EXPECT_EQ(validarComXmllint(n.XMLOriginal).status, 0) << validarComXmllint(n.XMLOriginal).texto;
    EXPECT_EQ(verificarComXmlsec(n.XMLOriginal).status, 0);
    EXPECT_TRUE(std::filesystem::is_empty(pasta.path())); // Salvar off: nothing written
    // The older layout package rejects the tax-reform groups.
    c.Configuracoes.PacoteSchemas = "PL_009p_v1.03";
    EXPECT_FALSE(n.Validar());
    EXPECT_NE(n.ErroValidacaoCompleto.find("IBSCBS"), std::string::npos) << n.ErroValidacaoCompleto;
}

TEST(NotaFiscal, ConferenciasAntesDeAssinar) {
    test::TempDir pasta;
    TNFeComponent c;
    configurar(c, 65, pasta.path());
    NotaFiscal& n = c.NotasFiscais.Add();
    preencherNFCe(n.NFe);

    n.NFe.Emit.CNPJCPF = "11222333000181"; // another company than the certificate's
    EXPECT_EQ(n.Assinar().error(), textos::kCnpjDiferente);
    n.NFe.Emit.CNPJCPF = "12345678000196"; // invalid check digits
    EXPECT_TRUE(n.Assinar().error().starts_with(textos::kErroCnpjDocumento));
    n.NFe.Emit.CNPJCPF = "12345678000276"; // same root, another branch: allowed
    EXPECT_TRUE(validarCnpj("12345678000276"));
    EXPECT_TRUE(n.Assinar()) << n.Assinar().error();
    n.NFe.Emit.CNPJCPF = "12345678000195";

    RelogioFixo futuro(std::chrono::system_clock::now() + std::chrono::hours(24 * 365 * 11));
    c.Relogio = &futuro;
    const auto expirado = n.Assinar();
    ASSERT_FALSE(expirado);
    EXPECT_TRUE(expirado.error().starts_with(textos::kCertificadoExpirado)) << expirado.error();
    c.Relogio = &base::systemClock();

    c.Configuracoes.CSC.clear();
    EXPECT_EQ(n.Assinar().error(), textos::kCscNaoInformado);

    // The certificate is kept until dropped; then the current settings are read again.
    c.Configuracoes.CSC = "123456";
    EXPECT_TRUE(c.SSL.carregado());
    c.Configuracoes.Senha = "errada";
    EXPECT_TRUE(n.Assinar());
    c.SSL.DescarregarCertificado();
    EXPECT_TRUE(n.Assinar().error().starts_with(textos::kPfxSenha));
}

TEST(NotaFiscal, GravarXmlNomesEPastas) {
    test::TempDir pasta;
    TNFeComponent c;
    configurar(c, 65, pasta / "Salvar");
    NotaFiscal& n = c.NotasFiscais.Add();
    TNFeComponent vazio;
    NotaFiscal& semId = vazio.NotasFiscais.Add();
    semId.XMLOriginal = "<NFe/>";
    EXPECT_EQ(semId.GravarXML().error(), textos::kIdInvalido);

    preencherNFCe(n.NFe);
    n.GerarXML();
    // Sub-folders in their order: CNPJ, IE, model, date, literal.
    c.Configuracoes.PathNFe = pasta / "Docs";
    c.Configuracoes.SepararPorCNPJ = true;
    c.Configuracoes.SepararPorIE = true;
    c.Configuracoes.SepararPorModelo = true;
    c.Configuracoes.SepararPorData = TSepararPorData::sdMes;
    c.Configuracoes.EmissaoPathNFe = true;
    const auto salvo = n.GravarXML();
    ASSERT_TRUE(salvo) << salvo.error();
    EXPECT_EQ(*salvo, pasta / "Docs" / "12345678000195" / "111222333444" / "NFCe" / "202612" /
                          "35261212345678000195650010000000421420000009-nfe.xml");
    // A loaded file that starts with a byte-order mark is saved as it came.
    TNFeComponent comBom;
    ASSERT_TRUE(comBom.NotasFiscais.LoadFromString("\xEF\xBB\xBF" + n.XMLOriginal).value());
    ASSERT_TRUE(comBom.NotasFiscais.Items(0).GravarXML("bom.xml", pasta.path()));
    EXPECT_EQ(test::readFile(pasta / "bom.xml"), "\xEF\xBB\xBF" + n.XMLOriginal);
    // A name that climbs out of the folder is refused.
    EXPECT_TRUE(n.GravarXML("../fora.xml", pasta.path()).error().starts_with(textos::kErroAoSalvar));
    EXPECT_FALSE(std::filesystem::exists(pasta.path().parent_path() / "fora.xml"));
}
