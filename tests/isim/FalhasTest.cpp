#include "Simulador.h"

#include <functional>

namespace quillet::sim {
namespace {

using namespace teste;

// A request of each method, as the till writes it.
std::pair<std::string, std::string> pedidoDe(std::string_view metodo) {
    // Gives the file name and the bytes to send. A method not named here falls through to the
    // RespostaFiscal request, so a new method in the table needs its own branch or it would send
    // the wrong request.
    if (metodo == "EnviarDadosVenda") return {"EnviarVenda1234.xml", pedidoVenda("1234", "42", dadosVenda())};
    if (metodo == "CancelarUltimaVenda") {
        // The same key goes into the file name, the request and chCanc, because this request must
        // be approved once the fault is spent.
        const std::string chave = "35150708723218000186599000040190000215133408";
        return {"CancelaVenda" + chave + ".xml",
                pedidoCancelamento("42", chave, "<CFeCanc><infCFe chCanc=\"CFe" + chave + "\"></infCFe></CFeCanc>")};
    }
    if (metodo == "EnviarPagamento") return {"EnviarPagamento.xml", pedidoPagamento("12,50")};
    if (metodo == "VerificarStatusValidador") return {"VerificarStatusValidador.xml", pedidoStatus("1")};
    return {"RespostaFiscal.xml", pedidoRespostaFiscal("1234")};
}

// One row of the fault table. An empty text or code leaves the choice to the simulator: the 06001
// row gives no text yet expects "Código de ativação inválido", and the cancellation row gives no
// code yet expects 07001.
struct Caso {
    const char* nome;
    const char* metodo;
    FaultKind kind;
    int count;
    std::string text, code;
    std::chrono::milliseconds delay;
    // Checks the faulty answer: the response file's bytes ("" when none), the record, the time taken.
    std::function<void(const std::string&, const RecordedRequest&, std::chrono::milliseconds)> confere;
};

TEST_F(IntegradorSim, ScriptedFaultsHitTheNextCallsOfTheirMethodOnly) {
    const std::vector<Caso> casos{
        {"sem resposta", "EnviarDadosVenda", FaultKind::NoAnswer, 2, "", "", 0ms,
         [](const std::string& xml, const RecordedRequest& r, auto) {
             EXPECT_TRUE(r.responseFile.empty());
             EXPECT_EQ(xml, "");
         }},
        {"erro do Integrador", "EnviarDadosVenda", FaultKind::Error, 1, "Integrador fora do ar", "", 0ms,
         [](const std::string& xml, const RecordedRequest&, auto) {
             EXPECT_EQ(textoEm(xml, {"Identificador", "Valor"}), "1234");
             EXPECT_EQ(textoEm(xml, {"Erro", "Valor"}), "Integrador fora do ar");
             EXPECT_EQ(textoEm(xml, {"Resposta", "retorno"}), "");
         }},
        {"recusa 06001", "EnviarDadosVenda", FaultKind::Refusal, 1, "", "06001", 0ms,
         [](const std::string& xml, const RecordedRequest&, auto) {
             EXPECT_EQ(textoEm(xml, {"Resposta", "retorno"}), "000042|06001|0000|Código de ativação inválido|0000|");
         }},
        {"recusa 06010 com texto", "EnviarDadosVenda", FaultKind::Refusal, 1, "Rejeição: total divergente", "06010",
         0ms,
         [](const std::string& xml, const RecordedRequest&, auto) {
             EXPECT_EQ(textoEm(xml, {"Resposta", "retorno"}), "000042|06010|0000|Rejeição: total divergente|0000|");
         }},
        {"recusa do cancelamento", "CancelarUltimaVenda", FaultKind::Refusal, 1, "", "", 0ms,
         [](const std::string& xml, const RecordedRequest&, auto) {
             EXPECT_EQ(campos(textoEm(xml, {"Resposta", "retorno"})).at(1), "07001");
         }},
        {"pagamento não aceito", "EnviarPagamento", FaultKind::Refusal, 1, "", "", 0ms,
         [](const std::string& xml, const RecordedRequest&, auto) {
             EXPECT_EQ(textoEm(xml, {"IntegradorResposta", "Codigo"}), "NA");
             EXPECT_NE(textoEm(xml, {"Resposta", "IdPagamento"}), "");
         }},
        {"pagamento na fila", "VerificarStatusValidador", FaultKind::Queue, 1, "", "", 0ms,
         [](const std::string& xml, const RecordedRequest&, auto) {
             EXPECT_EQ(textoEm(xml, {"Resposta", "CodigoAutorizacao"}).substr(0, 5), "queue");
             EXPECT_EQ(textoEm(xml, {"Resposta", "Bin"}), "");
         }},
        {"resposta lenta", "RespostaFiscal", FaultKind::Slow, 1, "", "", 300ms,
         [](const std::string& xml, const RecordedRequest&, std::chrono::milliseconds tempo) {
             EXPECT_GE(tempo, 300ms);
             EXPECT_NE(textoEm(xml, {"Resposta", "retorno"}), "");
         }},
        {"resposta ilegível", "RespostaFiscal", FaultKind::Garbage, 1, "", "", 0ms,
         [](const std::string& xml, const RecordedRequest& r, auto) {
             bool legivel = true;
             (void)textoEm(xml, {"Identificador"}, &legivel);
             EXPECT_FALSE(legivel);
             EXPECT_EQ(r.responseFile.extension(), ".xml");
             EXPECT_FALSE(xml.empty());
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The payment behind the status requests is registered before any fault.
        if (std::string_view(c.metodo) == "VerificarStatusValidador")
            enviar("EnviarPagamento.xml", pedidoPagamento("12,50"));
        m_sim->setFault(c.metodo, c.kind, c.count, c.text, c.code, c.delay);
        const auto [nome, bytes] = pedidoDe(c.metodo);
        for (int i = 0; i < c.count; ++i) {
            const auto inicio = std::chrono::steady_clock::now();
            const RecordedRequest r = enviar(nome, bytes);
            const auto tempo =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
            EXPECT_EQ(r.fault, c.kind);
            c.confere(r.responseFile.empty() ? std::string() : test::readFile(r.responseFile), r, tempo);
        }
        // The count is used up: the next call is answered as usual.
        const RecordedRequest depois = enviar(nome, bytes);
        EXPECT_EQ(depois.fault, FaultKind::None);
        const std::string xml = test::readFile(depois.responseFile);
        EXPECT_EQ(textoEm(xml, {"Erro", "Valor"}), "");
        EXPECT_EQ(textoEm(xml, {"IntegradorResposta", "Codigo"}), "AP");
    }
}

// The pairing is what gets rejected, not the kind of fault: NoAnswer, Refusal and Queue are each
// accepted for other methods in the table above.
TEST_F(IntegradorSim, RejectsFaultsAMethodCannotHave) {
    EXPECT_THROW(m_sim->setFault("ConsultarSAT", FaultKind::NoAnswer), std::invalid_argument);
    EXPECT_THROW(m_sim->setFault("RespostaFiscal", FaultKind::Refusal), std::invalid_argument);
    EXPECT_THROW(m_sim->setFault("EnviarDadosVenda", FaultKind::Queue), std::invalid_argument);
}

TEST_F(IntegradorSim, RefusesSaleDataAndKeysTheDeviceCannotUse) {
    const std::string chave = "35150708723218000186599000040190000215133408";
    const std::string chaveDvErrado = chave.substr(0, 43) + "9";
    const struct {
        const char* nome;
        std::string arquivo, pedido, codigo;
    } casos[] = {
        {"venda sem dados", "EnviarVenda1.xml", pedidoVenda("1", "1", ""), "06010"},
        {"venda sem itens", "EnviarVenda2.xml",
         pedidoVenda("2", "2",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt=\"0.07\"></infCFe></CFe>"),
         "06010"},
        {"dígito verificador errado", "CancelaVenda3.xml",
         pedidoCancelamento("3", chaveDvErrado,
                            "<CFeCanc><infCFe chCanc=\"CFe" + chaveDvErrado + "\"></infCFe></CFeCanc>"),
         "07007"},
        {"chave diferente de chCanc", "CancelaVenda4.xml",
         pedidoCancelamento("4", chaveDvErrado, "<CFeCanc><infCFe chCanc=\"CFe" + chave + "\"></infCFe></CFeCanc>"),
         "07007"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto f = campos(retorno(enviar(c.arquivo, c.pedido)));
        ASSERT_EQ(f.size(), 6u);
        EXPECT_EQ(f[1], c.codigo);
        EXPECT_NE(f[5], ""); // the reason
    }
}

} // namespace
} // namespace quillet::sim
