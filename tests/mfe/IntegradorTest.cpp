#include "mfe/Integrador.h"

#include "FakeContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace quillet;
using namespace quillet::mfe;
using std::chrono::milliseconds;

namespace {

constexpr TemposEspera kRapido{3, milliseconds(5), milliseconds(5), milliseconds(0)};

std::string resposta(int id, const std::string& corpo) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Integrador><Identificador><Valor>" + std::to_string(id) +
           "</Valor></Identificador><Componente Nome=\"MF-e\"><Metodo Nome=\"X\"/></Componente>" + corpo +
           "</Integrador>";
}

struct Espera : ::testing::Test {
    void responder(const std::string& nome, const std::string& texto) { test::writeFile(saida() / nome, texto); }
    std::filesystem::path saida() { return ctx.settings().folder(config::Key::PastaOutput); }
    void pedido() { integrador.gravar("EnviarVenda1234.xml", "pedido", true); }
    test::FakeContext ctx;
    Integrador integrador{ctx, kRapido};
};

} // namespace

TEST_F(Espera, TakesTheAnswerOfItsIdentifierAndCopiesIt) {
    pedido();
    EXPECT_EQ(test::readFile(ctx.dir() / "Logs/EnviarVenda1234.xml"), "pedido");
    responder("b.xml", resposta(999, "<Resposta><retorno>de outra venda</retorno></Resposta>"));
    responder("a.XML",
              resposta(1234, "<Resposta><retorno>000042|06000|0000|Emitido com sucesso|0|x|Y</retorno></Resposta>"));
    const auto r = integrador.buscaRetornoMFESat(1234, Modo::VD);
    EXPECT_EQ(r.retornoTratado, "000042|06000|0000|Emitido com sucesso|0|x|Y");
    EXPECT_EQ(ctx.drvMensagemErro(), "");
    EXPECT_TRUE(ctx.scripted().messageBoxes.empty());
    std::size_t copias = 0;
    for (const auto& f : std::filesystem::directory_iterator(ctx.dir() / "xml/cfe/Status")) {
        ++copias;
        EXPECT_TRUE(test::readFile(f.path()).ends_with("</Integrador>\r\n"));
    }
    EXPECT_EQ(copias, 1u);
}

TEST_F(Espera, AnErrorTextOfAnyIdentifierEndsTheWait) {
    pedido();
    responder("a.xml", resposta(1234, "<Resposta><retorno></retorno></Resposta>")); // matching, empty: skipped
    responder("b.xml",
              resposta(77, "<Erro><Valor>Integrador fora do ar: reinicie o serviço do MF-e agora</Valor></Erro>"));
    const auto r = integrador.buscaRetornoMFESat(1234, Modo::C);
    EXPECT_EQ(r.retornoTratado, "Integrador fora do ar: reinicie o serviço do MF-e agora");
    // A long text that is no success message is logged, kept and shown.
    EXPECT_EQ(ctx.drvMensagemErro(), "Erro Retorno Sefaz - Integrador fora do ar: reinicie o serviço do MF-e agora");
    ASSERT_EQ(ctx.pane.size(), 3u);
    EXPECT_EQ(ctx.pane[1], std::string(91, '-'));
    ASSERT_EQ(ctx.scripted().messageBoxes.size(), 1u);
    EXPECT_EQ(ctx.scripted().messageBoxes[0],
              "Integrador fora do ar: reinicie o serviço do MF-e agora\rContacte o Suporte e Reative o Serviço");
}

TEST_F(Espera, OldAnswersAreNotReplayedIntoANewWait) {
    responder("velha.xml",
              resposta(1234, "<Resposta><retorno>000001|06001|0000|Rejeitado antes|0|x</retorno></Resposta>"));
    responder("erro-velho.xml", resposta(5, "<Erro><Valor>erro de ontem</Valor></Erro>"));
    const auto ontem = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(saida() / "velha.xml", ontem);
    std::filesystem::last_write_time(saida() / "erro-velho.xml", ontem);
    // One written a moment ago, for the previous request of the same identifier.
    responder("agora-ha-pouco.xml",
              resposta(1234, "<Resposta><retorno>000002|06000|0000|Emitido com sucesso|0|x|Y</retorno></Resposta>"));
    pedido();
    const auto r = integrador.buscaRetornoMFESat(1234, Modo::VD);
    EXPECT_EQ(r.retornoTratado, "");
    EXPECT_EQ(ctx.scripted().avisos, std::vector<std::string>{"Aviso: Verifique o integrador!"});
    EXPECT_EQ(ctx.scripted().waits, std::vector<std::string>{"Enviando venda a dinheiro."});
    EXPECT_EQ(ctx.drvMensagemErro(), "");
}

TEST_F(Espera, PaymentModesTakeTheirOwnValues) {
    pedido();
    responder("p.xml", resposta(321, "<IntegradorResposta><Codigo>AP</Codigo></IntegradorResposta>"
                                     "<Resposta><IdPagamento>88123</IdPagamento></Resposta>"));
    const auto sp = integrador.buscaRetornoMFESat(321, Modo::SP);
    EXPECT_EQ(sp.retornoTratado, "88123");
    EXPECT_EQ(sp.integradorResposta, "AP");
    EXPECT_TRUE(std::filesystem::exists(ctx.dir() / "xml/cfe/pagamentos/88123.xml"));

    const std::string status = "<Resposta><CodigoAutorizacao>654321XYZ</CodigoAutorizacao><Bin>411111</Bin>"
                               "<DonoCartao>MARIA</DonoCartao><DataExpiracao>12/30</DataExpiracao>"
                               "<InstituicaoFinanceira>BANCO</InstituicaoFinanceira><Parcelas>1</Parcelas>"
                               "<UltimosQuatroDigitos>1111</UltimosQuatroDigitos><CodigoPagamento>55</CodigoPagamento>"
                               "<ValorPagamento>8.00</ValorPagamento><IdFila>88123</IdFila><Tipo>1</Tipo></Resposta>";
    pedido();
    responder("s.xml", resposta(321, status));
    const auto rsp = integrador.buscaRetornoMFESat(321, Modo::RSP);
    EXPECT_EQ(rsp.retornoTratado, "65432");
    EXPECT_EQ(rsp.vRetorno, (std::vector<std::string>{"65432", "411111", "MARIA", "12/30", "BANCO", "1", "1111", "55",
                                                      "8.00", "88123", "1"}));

    // "queue": the wait ends without an authorization.
    pedido();
    responder("q.xml", resposta(321, "<Resposta><CodigoAutorizacao>queue</CodigoAutorizacao></Resposta>"));
    EXPECT_EQ(integrador.buscaRetornoMFESat(321, Modo::RSP).retornoTratado, "");

    // A payment wait also ends on any error text, with its empty payment id.
    pedido();
    responder("e.xml", resposta(1, "<Erro><Valor>VFP-e indisponível</Valor></Erro>"));
    const auto erro = integrador.buscaRetornoMFESat(321, Modo::SP);
    EXPECT_EQ(erro.retornoTratado, "");
}

TEST_F(Espera, SuccessMessagesAreNotErrors) {
    for (const char* retorno : {"000042|06000|0000|Emitido com sucesso|0000|Autorizado|QUJD",
                                "000043|07000|0000|Cupom cancelado com sucesso|0000|Autorizado|QUJD", "1234567890"}) {
        SCOPED_TRACE(retorno);
        pedido();
        responder(std::string("r") + std::to_string(std::strlen(retorno)) + ".xml",
                  resposta(1234, std::string("<Resposta><retorno>") + retorno + "</retorno></Resposta>"));
        EXPECT_EQ(integrador.buscaRetornoMFESat(1234, Modo::VD).retornoTratado, retorno);
        EXPECT_EQ(ctx.drvMensagemErro(), "");
        std::filesystem::remove_all(saida());
    }
    EXPECT_TRUE(ctx.scripted().messageBoxes.empty());
}

TEST_F(Espera, AnUnreadableAnswerIsRetriedThenReported) {
    pedido();
    responder("quebrado.xml", "<Integrador><Identificador><Valor>1234");
    try {
        (void)integrador.buscaRetornoMFESat(1234, Modo::VD);
        FAIL() << "an unreadable answer must not pass as no answer";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("quebrado.xml"), std::string::npos) << e.what();
    }
    // Finished writing meanwhile: the next wait takes it.
    pedido();
    responder("quebrado.xml", resposta(1234, "<Resposta><retorno>123456789012|06001|texto</retorno></Resposta>"));
    EXPECT_EQ(integrador.buscaRetornoMFESat(1234, Modo::VD).retornoTratado, "123456789012|06001|texto");
}
