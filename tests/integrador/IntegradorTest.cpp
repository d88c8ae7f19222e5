// The folder exchange on its own: folders, a clock and a progress observer, no engine.
#include "integrador/Integrador.h"

#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quillet;
using namespace quillet::integrador;
using std::chrono::milliseconds;

namespace {

class Progresso final : public ProgressoEspera {
public:
    void inicio(const std::string& mensagem) override { mensagens.push_back(mensagem); }
    void passo() override { ++passos; }
    void fim() override { ++fins; }
    std::vector<std::string> mensagens;
    int passos = 0;
    int fins = 0;
};

std::string resposta(int id, const std::string& corpo) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Integrador><Identificador><Valor>" + std::to_string(id) +
           "</Valor></Identificador><Componente Nome=\"MF-e\"><Metodo Nome=\"X\"/></Componente>" + corpo +
           "</Integrador>";
}

struct Espera : ::testing::Test {
    Espera() {
        for (const auto& p : {pastas.logs, pastas.status, pastas.pagamentos})
            std::filesystem::create_directories(p);
    }
    void responder(const std::string& nome, const std::string& texto) { test::writeFile(pastas.output / nome, texto); }
    void pedido() { integrador.gravar("EnviarVenda1234.xml", "pedido", true); }
    std::vector<std::filesystem::path> copias(const std::filesystem::path& pasta) {
        std::vector<std::filesystem::path> out;
        for (const auto& f : std::filesystem::directory_iterator(pasta))
            out.push_back(f.path());
        return out;
    }

    test::TempDir dir;
    PastasIntegrador pastas{dir / "Input", dir / "Output", dir / "Logs", dir / "Status", dir / "Pagamentos"};
    test::FakeClock clock;
    Progresso progresso;
    // Three rounds are enough: the answers are on disk before each wait begins.
    Integrador integrador{pastas, clock, progresso, {3, milliseconds(1000), milliseconds(600), milliseconds(0)}};
};

} // namespace

TEST_F(Espera, TakesTheAnswerOfItsIdentifierAndCopiesIt) {
    pedido();
    EXPECT_EQ(test::readFile(pastas.input / "EnviarVenda1234.xml"), "pedido");
    EXPECT_EQ(test::readFile(pastas.logs / "EnviarVenda1234.xml"), "pedido");
    responder("b.xml", resposta(999, "<Resposta><retorno>de outra venda</retorno></Resposta>"));
    responder("a.XML",
              resposta(1234, "<Resposta><retorno>000042|06000|0000|Emitido com sucesso|0|x|Y</retorno></Resposta>"));
    const auto r = integrador.buscaRetornoMFESat(1234, Modo::VD);
    EXPECT_EQ(r.retornoTratado, "000042|06000|0000|Emitido com sucesso|0|x|Y");
    EXPECT_EQ(r.erro, "");
    EXPECT_FALSE(r.semResposta);
    EXPECT_EQ(progresso.mensagens, std::vector<std::string>{"Enviando venda a dinheiro."});
    EXPECT_EQ(progresso.fins, 1);
    const auto status = copias(pastas.status);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_TRUE(test::readFile(status[0]).ends_with("</Integrador>\r\n"));
}

TEST_F(Espera, AnErrorTextEndsTheWaitOfItsOwnRequestOnly) {
    pedido();
    responder("a.xml", resposta(1234, "<Resposta><retorno></retorno></Resposta>")); // matching, empty: skipped
    responder("b.xml", resposta(77, "<Erro><Valor>Integrador fora do ar: erro de outra requisição</Valor></Erro>"));
    responder("c.xml",
              resposta(1234, "<Erro><Valor>Integrador fora do ar: reinicie o serviço do MF-e agora</Valor></Erro>"));
    const auto r = integrador.buscaRetornoMFESat(1234, Modo::C);
    EXPECT_EQ(r.retornoTratado, "Integrador fora do ar: reinicie o serviço do MF-e agora");
    // A long text that is no success message is handed back as the error.
    EXPECT_EQ(r.erro, "Erro Retorno Sefaz - Integrador fora do ar: reinicie o serviço do MF-e agora");
}

// An answer is taken only when it is this request's: its identifier, and for the MF-e the
// session its answer line carries. An error of another request, or the answer to an earlier
// request of the same sale touched again, is not.
TEST_F(Espera, OnlyTheAnswerOfThisRequestAndSessionIsTaken) {
    responder("velha.xml",
              resposta(1234, "<Resposta><retorno>000041|06000|0000|Emitido com sucesso|0|x|Y</retorno></Resposta>"));
    pedido();
    // The old answer is written again after the request, and an error of another request lands.
    responder("velha.xml",
              resposta(1234, "<Resposta><retorno>000041|06000|0000|Emitido com sucesso|0|x|Y</retorno></Resposta>"));
    responder("outra.xml", resposta(77, "<Erro><Valor>Sessão inválida</Valor></Erro>"));
    auto r = integrador.buscaRetornoMFESat(1234, Modo::VD, {42});
    EXPECT_EQ(r.retornoTratado, "");
    EXPECT_TRUE(r.semResposta);

    pedido();
    responder("nova.xml",
              resposta(1234, "<Resposta><retorno>000042|06000|0000|Emitido com sucesso|0|x|Y</retorno></Resposta>"));
    r = integrador.buscaRetornoMFESat(1234, Modo::VD, {42});
    EXPECT_EQ(r.retornoTratado, "000042|06000|0000|Emitido com sucesso|0|x|Y");

    // A wait cut short finds its answer later among all the files, by identifier and session.
    EXPECT_EQ(integrador.procurarRetorno(1234, 41), "000041|06000|0000|Emitido com sucesso|0|x|Y");
    EXPECT_EQ(integrador.procurarRetorno(1234, 43), "");
    EXPECT_EQ(integrador.procurarRetorno(77, 41), "");
}

// An error answer of an earlier try of the same sale names that try's session: it does not end
// the wait of this one. One that names no session is the Integrador's own failure of this
// request.
TEST_F(Espera, AnErrorAnswerIsHeldToTheSessionItCarries) {
    const struct {
        const char* caso;
        std::string corpo;
        std::string tomado;
    } casos[] = {
        {"sessão anterior na linha",
         "<Resposta><retorno>000041|06098|0000|SAT em processamento|0|x</retorno></Resposta>"
         "<Erro><Valor>Falha da tentativa anterior</Valor></Erro>",
         ""},
        {"sessão anterior no erro", "<Erro><Valor>000041|06098|0000|SAT em processamento|0|x</Valor></Erro>", ""},
        {"sessão desta",
         "<Resposta><retorno>000042|06098|0000|SAT em processamento|0|x</retorno></Resposta>"
         "<Erro><Valor>Falha desta tentativa</Valor></Erro>",
         "Falha desta tentativa"},
        {"sem sessão", "<Erro><Valor>Integrador reiniciado</Valor></Erro>", "Integrador reiniciado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        pedido();
        responder("erro.xml", resposta(1234, c.corpo));
        const auto r = integrador.buscaRetornoMFESat(1234, Modo::VD, {42});
        EXPECT_EQ(r.retornoTratado, c.tomado);
        EXPECT_EQ(r.semResposta, c.tomado.empty());
        std::filesystem::remove_all(pastas.output);
    }
}

// The Integrador takes a request by moving it out of its input folder: a request withdrawn in
// time was never seen; one that is gone was taken; one that cannot be removed may still be.
TEST_F(Espera, AWithdrawnRequestTellsWhetherTheIntegradorTookIt) {
    pedido();
    EXPECT_EQ(integrador.retirar("EnviarVenda1234.xml"), Integrador::Retirada::Retirada);
    EXPECT_FALSE(std::filesystem::exists(pastas.input / "EnviarVenda1234.xml"));
    EXPECT_EQ(integrador.retirar("EnviarVenda1234.xml"), Integrador::Retirada::Ausente);
    // Something in its place that will not go (here a folder with a file in it).
    std::filesystem::create_directories(pastas.input / "EnviarVenda77.xml");
    test::writeFile(pastas.input / "EnviarVenda77.xml" / "x", "x");
    EXPECT_EQ(integrador.retirar("EnviarVenda77.xml"), Integrador::Retirada::Presa);
}

// Copies are a trace for people: one that cannot be written is reported, and the answer is
// still taken.
TEST_F(Espera, ACopyThatCannotBeWrittenDoesNotLoseTheAnswer) {
    std::vector<std::string> avisos;
    integrador.setAvisos([&](const std::string& a) { avisos.push_back(a); });
    std::filesystem::remove_all(pastas.status);
    std::filesystem::remove_all(pastas.logs); // folders gone: every copy fails
    pedido();
    responder("a.xml",
              resposta(1234, "<Resposta><retorno>000042|06000|0000|Emitido com sucesso|0|x|Y</retorno></Resposta>"));
    EXPECT_EQ(integrador.buscaRetornoMFESat(1234, Modo::VD).retornoTratado,
              "000042|06000|0000|Emitido com sucesso|0|x|Y");
    EXPECT_EQ(avisos.size(), 2u);
}

// The error keeps the first 100 characters of the answer: cut on a character, never inside one,
// or the ERP refuses the whole envelope the failure line travels in.
TEST_F(Espera, TheErrorIsCutOnCharactersNotBytes) {
    const std::string retorno = "000042|06010|0000|" + std::string(81, 'x') + "ção do conteúdo inválida";
    ASSERT_EQ(retorno[99], static_cast<char>(0xC3)); // "ç" spans bytes 100 and 101
    pedido();
    responder("a.xml", resposta(1234, "<Resposta><retorno>" + retorno + "</retorno></Resposta>"));
    const auto r = integrador.buscaRetornoMFESat(1234, Modo::VD);
    EXPECT_EQ(r.erro, "Erro Retorno Sefaz - 000042|06010|0000|" + std::string(81, 'x') + "ç");
}

TEST_F(Espera, OldAnswersAreNotReplayedIntoANewWait) {
    responder("velha.xml",
              resposta(1234, "<Resposta><retorno>000001|06001|0000|Rejeitado antes|0|x</retorno></Resposta>"));
    responder("erro-velho.xml", resposta(5, "<Erro><Valor>erro de ontem</Valor></Erro>"));
    const auto ontem = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(pastas.output / "velha.xml", ontem);
    std::filesystem::last_write_time(pastas.output / "erro-velho.xml", ontem);
    // One written a moment ago, for the previous request of the same identifier.
    responder("agora-ha-pouco.xml",
              resposta(1234, "<Resposta><retorno>000002|06000|0000|Emitido com sucesso|0|x|Y</retorno></Resposta>"));
    pedido();
    const auto r = integrador.buscaRetornoMFESat(1234, Modo::VD);
    EXPECT_EQ(r.retornoTratado, "");
    EXPECT_TRUE(r.semResposta);
    EXPECT_EQ(r.erro, "");
    // Three rounds of 1 s, with 600 ms between them: the clock, not the test, waited.
    EXPECT_EQ(clock.slept.load(), 3 * 1000 + 2 * 600);
}

// The Integrador may rewrite an answer file of the same name within one tick of the file
// system's clock: a different size or file is a new answer all the same.
TEST_F(Espera, AnAnswerRewrittenWithinTheSameTickIsTaken) {
    responder("retorno.xml", resposta(1234, "<Resposta><retorno>000001|06001|0000|antiga|0|x</retorno></Resposta>"));
    const auto antes = std::filesystem::last_write_time(pastas.output / "retorno.xml");
    pedido();
    responder("retorno.xml",
              resposta(1234, "<Resposta><retorno>000002|06000|0000|Emitido com sucesso|0|x|Y</retorno></Resposta>"));
    std::filesystem::last_write_time(pastas.output / "retorno.xml", antes);
    const auto r = integrador.buscaRetornoMFESat(1234, Modo::VD);
    EXPECT_EQ(r.retornoTratado, "000002|06000|0000|Emitido com sucesso|0|x|Y");
}

TEST_F(Espera, PaymentModesTakeTheirOwnValues) {
    pedido();
    responder("p.xml", resposta(321, "<IntegradorResposta><Codigo>AP</Codigo></IntegradorResposta>"
                                     "<Resposta><IdPagamento>88123</IdPagamento></Resposta>"));
    const auto sp = integrador.buscaRetornoMFESat(321, Modo::SP);
    EXPECT_EQ(sp.retornoTratado, "88123");
    EXPECT_EQ(sp.integradorResposta, "AP");
    EXPECT_TRUE(std::filesystem::exists(pastas.pagamentos / "88123.xml"));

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

    // A payment wait also ends on an error text of its request, with its empty payment id.
    pedido();
    responder("e.xml", resposta(321, "<Erro><Valor>VFP-e indisponível</Valor></Erro>"));
    const auto erro = integrador.buscaRetornoMFESat(321, Modo::SP);
    EXPECT_EQ(erro.retornoTratado, "");
    EXPECT_FALSE(erro.semResposta);
}

TEST_F(Espera, SuccessMessagesAreNotErrors) {
    for (const char* retorno : {"000042|06000|0000|Emitido com sucesso|0000|Autorizado|QUJD",
                                "000043|07000|0000|Cupom cancelado com sucesso|0000|Autorizado|QUJD", "1234567890"}) {
        SCOPED_TRACE(retorno);
        pedido();
        responder(std::string("r") + std::to_string(std::strlen(retorno)) + ".xml",
                  resposta(1234, std::string("<Resposta><retorno>") + retorno + "</retorno></Resposta>"));
        const auto r = integrador.buscaRetornoMFESat(1234, Modo::VD);
        EXPECT_EQ(r.retornoTratado, retorno);
        EXPECT_EQ(r.erro, "");
        std::filesystem::remove_all(pastas.output);
    }
}

TEST_F(Espera, AnUnreadableAnswerIsRetriedThenReported) {
    pedido();
    responder("quebrado.xml", "<Integrador><Identificador><Valor>1234");
    const auto r = integrador.buscaRetornoMFESat(1234, Modo::VD);
    EXPECT_EQ(r.retornoTratado, "");
    EXPECT_NE(r.ilegivel.find("quebrado.xml"), std::string::npos) << r.ilegivel;
    // Finished writing meanwhile: the next wait takes it.
    pedido();
    responder("quebrado.xml", resposta(1234, "<Resposta><retorno>123456789012|06001|texto</retorno></Resposta>"));
    EXPECT_EQ(integrador.buscaRetornoMFESat(1234, Modo::VD).retornoTratado, "123456789012|06001|texto");
}
