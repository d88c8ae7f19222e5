#include "Apoio.h"

#include "nfe/Textos.h"
#include "nfe/Validador.h"

using namespace quillet;
using namespace quillet::nfe;
using namespace quillet::nfe::teste;

namespace {

std::string dado(const char* nome) {
    return test::readFile(std::string(QUILLET_TEST_DATA) + "/nfe/" + nome);
}

} // namespace

TEST(Validador, PacotesEmbarcadosValidamOsExemplos) {
    EXPECT_FALSE(pastaSchemasEmbarcados().empty());
    for (const char* pacote : {"PL_010d_v1.02", "PL_009p_v1.03"}) {
        SCOPED_TRACE(pacote);
        const Validador v({}, pacote);
        EXPECT_TRUE(v.validarDocumento(dado("nfeProc-55-PR-hom-2017.xml")));
        EXPECT_TRUE(v.validarDocumento(dado("retEnviNFe-65-RS-hom-2022.xml")));
        EXPECT_TRUE(v.validarNFe(dado("nfeProc-55-PR-hom-2017.xml"), "4.00"));
    }
}

TEST(Validador, MensagensDoValidador) {
    const Validador v;
    std::string xml = dado("nfeProc-55-PR-hom-2017.xml");
    xml.replace(xml.find("<cUF>41</cUF>"), 13, "<cUF>4X</cUF>");
    const auto r = v.validarNFe(xml, "4.00");
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().schemaAusente);
    ASSERT_FALSE(r.error().mensagens.empty());
    EXPECT_NE(r.error().mensagens[0].find("cUF"), std::string::npos) << r.error().mensagens[0];
    EXPECT_EQ(v.validarNFe("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", "4.00").error().mensagem,
              textos::kNFeNaoEncontrada);
    EXPECT_TRUE(v.validarDocumento("<x").error().mensagem.starts_with(textos::kXmlMalFormado));
    EXPECT_TRUE(v.validarDocumento("<outro/>").error().mensagem.starts_with(textos::kDocumentoSemSchema));
}

TEST(Validador, EscolhaDoArquivoNaPastaDeSchemas) {
    test::TempDir pasta;
    // An empty folder of the setting: the shipped package answers.
    const Validador embarcado(pasta.path());
    EXPECT_EQ(embarcado.arquivoSchema("nfe", "4.00")->filename(), "nfe_v4.00.xsd");
    EXPECT_EQ(embarcado.arquivoSchema("envEventoCancNFe", "1.00")->parent_path().filename(), "Evento_Canc_v1.01");

    // A package put in the folder wins; names are compared without case; a missing version
    // falls back to the highest one below it.
    for (const auto& e : std::filesystem::directory_iterator(std::string(QUILLET_SCHEMAS) + "/PL_009p_v1.03"))
        std::filesystem::copy(e.path(), pasta / e.path().filename().string());
    std::filesystem::rename(pasta / "nfe_v4.00.xsd", pasta / "NFe_v4.00.XSD");
    const Validador configurado(pasta.path());
    EXPECT_EQ(*configurado.arquivoSchema("nfe", "4.00"), pasta / "NFe_v4.00.XSD");
    EXPECT_EQ(*configurado.arquivoSchema("nfe", "4.10"), pasta / "NFe_v4.00.XSD");
    EXPECT_EQ(configurado.arquivoSchema("nfe", "3.10").error(), std::string(textos::kArquivo) + "\r\n" +
                                                                    (pasta / "nfe_v3.10.xsd").string() + "\r\n" +
                                                                    std::string(textos::kNaoEncontrado));
    // The folder's package really is the one used: PL_009p does not know IBSCBS.
    TNFeComponent c;
    configurar(c, 55, pasta.path());
    c.Configuracoes.PathSchemas = pasta.path();
    c.Configuracoes.Salvar = false;
    NotaFiscal& n = c.NotasFiscais.Add();
    preencherNFe(n.NFe);
    n.GerarXML();
    EXPECT_FALSE(n.Validar());
    EXPECT_TRUE(n.ErroValidacao.starts_with(std::string(textos::kFalhaValidacao) + "1234\r\n"));
    EXPECT_NE(n.ErroValidacaoCompleto.find("IBSCBS"), std::string::npos);
}
