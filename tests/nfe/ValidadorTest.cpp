#include "Apoio.h"

#include "nfe/Assinador.h"
#include "nfe/Certificado.h"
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
    for (const auto& e : std::filesystem::directory_iterator(std::string(QUILLET_SCHEMAS) + "/PL_009p_v1.03")) {
        const std::string nome = e.path().filename().string();
        std::filesystem::copy(e.path(), pasta / (nome == "nfe_v4.00.xsd" ? "NFe_v4.00.XSD" : nome));
    }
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

// A validation names the package that validated: the shipped one by its folder, a package the shop
// unpacked in its schema folder by that folder's name, as long as it holds the file asked for.
TEST(Validador, OPacoteQueValidouTemNome) {
    const std::string nfeProc = dado("nfeProc-55-PR-hom-2017.xml");
    for (const char* pacote : {"PL_010d_v1.02", "PL_009p_v1.03"}) {
        SCOPED_TRACE(pacote);
        const auto r = Validador({}, pacote).validarDocumento(nfeProc);
        ASSERT_TRUE(r) << r.error().mensagem;
        EXPECT_EQ(r->nome, pacote);
        EXPECT_EQ(r->leiaute, "4.00");
        EXPECT_FALSE(r->daLoja);
        EXPECT_EQ(r->descricao(), std::string(pacote) + " (leiaute 4.00)");
    }

    test::TempDir loja;
    const auto pasta = loja / "PL_010h_v1.03";
    std::filesystem::create_directories(pasta);
    for (const auto& e : std::filesystem::directory_iterator(std::string(QUILLET_SCHEMAS) + "/PL_010d_v1.02")) {
        if (e.path().filename() != "retEnviNFe_v4.00.xsd") std::filesystem::copy(e.path(), pasta / e.path().filename());
    }
    const Validador daLoja(pasta);
    const auto r = daLoja.validarNFe(nfeProc, "4.00");
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(r->nome, "PL_010h_v1.03");
    EXPECT_TRUE(r->daLoja);
    EXPECT_EQ(r->descricao(), "PL_010h_v1.03 (leiaute 4.00, pasta de schemas da loja)");
    // What the shop's folder lacks comes from the shipped packages, and is named so.
    const auto lote = daLoja.validarDocumento(dado("retEnviNFe-65-RS-hom-2022.xml"));
    ASSERT_TRUE(lote) << lote.error().mensagem;
    EXPECT_EQ(lote->nome, "PL_010d_v1.02");
    EXPECT_FALSE(lote->daLoja);

    // The document keeps the package of its last validation that passed.
    TNFeComponent c;
    configurar(c, 55, loja.path());
    c.Configuracoes.PathSchemas = pasta;
    c.Configuracoes.Salvar = false;
    NotaFiscal& n = c.NotasFiscais.Add();
    preencherNFe(n.NFe);
    ASSERT_TRUE(n.Assinar());
    ASSERT_TRUE(n.Validar()) << n.ErroValidacaoCompleto;
    EXPECT_EQ(n.PacoteValidacao.nome, "PL_010h_v1.03");
    EXPECT_TRUE(n.PacoteValidacao.daLoja);
    n.NFe.Det.front().Prod.CFOP = "61O2";
    ASSERT_TRUE(n.Assinar());
    EXPECT_FALSE(n.Validar());
    EXPECT_TRUE(n.PacoteValidacao.nome.empty());
}

// The voided numbers' record: the layout names its root ProcInutNFe, in capitals.
TEST(Validador, InutilizacaoProcessada) {
    const std::string inut =
        "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut "
        "Id=\"ID41261234567800019565001000000010000000012\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>41</cUF>"
        "<ano>26</ano><CNPJ>12345678000195</CNPJ><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin>"
        "<xJust>Numeracao pulada por falha do caixa</xJust></infInut></inutNFe>";
    auto cert = Certificado::carregarPfx(certificados().aes(), kSenha);
    ASSERT_TRUE(cert) << cert.error();
    const auto assinado = assinarXml(inut, "infInut", *cert);
    ASSERT_TRUE(assinado) << assinado.error();
    const std::string ret =
        "<retInutNFe versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>T</verAplic><cStat>102</cStat><xMotivo>"
        "Inutilizacao de numero homologado</xMotivo><cUF>41</cUF><dhRecbto>2026-12-15T10:00:00-03:00</dhRecbto>"
        "<nProt>141260000000001</nProt></infInut></retInutNFe>";
    const std::string proc = "<ProcInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + *assinado +
                             ret + "</ProcInutNFe>";
    const Validador v;
    const auto r = v.validarDocumento(proc);
    ASSERT_TRUE(r) << r.error().mensagem << (r.error().mensagens.empty() ? "" : r.error().mensagens[0]);
    EXPECT_EQ(v.schemaDoDocumento(proc)->filename(), "procInutNFe_v4.00.xsd");
    EXPECT_TRUE(v.validarDocumento(*assinado));
}
