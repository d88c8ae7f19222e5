// Every service against the simulated authority over real TLS with client certificates.
#include "Apoio.h"

#include "nfe/Assinador.h"
#include "nfe/NFeR.h"

namespace quillet::sefaz::teste {
namespace {

using sefazsim::Falha;
using sefazsim::ServicoSim;
using sefazsim::TipoFalha;

class Servicos : public ::testing::Test {
protected:
    void SetUp() override { preparar(65); }

    void preparar(int modelo, const std::filesystem::path& pfx = {}) {
        ws.reset();
        comp = std::make_unique<nfe::TNFeComponent>();
        TConfiguracoesWebServices c;
        amb.configurar(*comp, c, modelo, pfx);
        ws = std::make_unique<TWebServices>(*comp, c, registro, amb.relogio);
    }

    Ambiente amb;
    Registro registro;
    std::unique_ptr<nfe::TNFeComponent> comp;
    std::unique_ptr<TWebServices> ws;
};

TEST_F(Servicos, StatusInOperationAndStopped) {
    const RetornoStatus r = ws->StatusServico();
    EXPECT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
    EXPECT_EQ(r.cStat, 107);
    EXPECT_EQ(r.mensagem, "Servico em Operacao");
    EXPECT_EQ(r.tMed, 1);
    EXPECT_FALSE(r.dhRecbto.empty());
    EXPECT_EQ(ws->cStat, 107);
    EXPECT_EQ(registro.estados, (std::vector{TStatusNFe::stNFeStatusServico, TStatusNFe::stIdle}));
    EXPECT_EQ(amb.sim->pedidos().back().cnpjCertificado, "12345678000195");

    amb.sim->definirFalha(ServicoSim::Status, sefazsim::falha(TipoFalha::Paralisado109));
    const RetornoStatus parado = ws->StatusServico();
    EXPECT_EQ(parado.desfecho, Desfecho::Recusado);
    EXPECT_EQ(parado.cStat, 109);
    EXPECT_EQ(parado.mensagem, "Servico Paralisado sem Previsao\r\nManutencao programada do ambiente autorizador");
    EXPECT_EQ(registro.linhas.back(), "ERRO: " + parado.mensagem);
}

TEST_F(Servicos, SynchronousAuthorizationGivesTheNfeProcWithBothSignaturesIntact) {
    const std::string xml = assinada(*comp, 42);
    const RetornoAutorizacao r = ws->autorizar(xml);
    ASSERT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
    EXPECT_EQ(r.cStat, 100);
    EXPECT_EQ(r.mensagem, "Autorizado o uso da NF-e");
    EXPECT_TRUE(r.nRec.empty());
    ASSERT_EQ(r.documentos.size(), 1u);
    const DocumentoLote& d = r.documentos[0];
    ASSERT_TRUE(d.confirmado);
    EXPECT_EQ(d.protocolo->nProt.size(), 15u);
    EXPECT_EQ(r.nProt, d.protocolo->nProt);
    EXPECT_EQ(r.chNFe, d.chave);
    EXPECT_EQ(ws->Protocolo, r.nProt);
    // The signed NFe went in byte for byte; the authority's protocol keeps its signature.
    ASSERT_TRUE(xml.starts_with("<NFe "));
    EXPECT_NE(d.nfeProc.find(xml), std::string::npos);
    const auto assinaturas = nfe::verificarAssinaturas(d.nfeProc);
    ASSERT_TRUE(assinaturas) << assinaturas.error();
    ASSERT_EQ(assinaturas->size(), 2u);
    EXPECT_EQ((*assinaturas)[1].elemento, "infProt");
    EXPECT_EQ(nfe::teste::validarComXmllint(d.nfeProc, "procNFe_v4.00.xsd").status, 0);
    // Saved where the component keeps its documents, and kept by the authority.
    EXPECT_EQ(d.arquivo, amb.home() / "Notas" / (d.chave + "-nfe.xml"));
    EXPECT_EQ(test::readFile(d.arquivo), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + d.nfeProc);
    EXPECT_TRUE(amb.sim->nfeProc(d.chave).has_value());
    // The component's document took the protocol.
    EXPECT_EQ(comp->NotasFiscais.Items(0).NFe.procNFe.nProt, r.nProt);
    EXPECT_EQ(comp->NotasFiscais.Items(0).XMLOriginal, d.nfeProc);
    EXPECT_EQ(registro.estados, (std::vector{TStatusNFe::stNFeRecepcao, TStatusNFe::stIdle}));
}

} // namespace
} // namespace quillet::sefaz::teste
