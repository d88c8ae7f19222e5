// The route through the Integrador's folders: its answers read field by field, and every service
// against the folder simulator in front of the simulated authority.
#include "Apoio.h"

#include "IntegradorNFCe.h"
#include "base/Base64.h"
#include "config/Settings.h"
#include "nfe/Assinador.h"
#include "sefaz/TransporteIntegrador.h"

#include <set>

namespace quillet::sefaz::teste {
namespace {

using sefazsim::FalhaIntegrador;

// Pauses pass 25 times faster than they say: a 30-second wait takes about a second, while the
// folder simulator on its own thread still has real time to answer.
class RelogioAcelerado final : public base::Clock {
public:
    [[nodiscard]] Instant now() const override {
        return std::chrono::steady_clock::now() + std::chrono::nanoseconds(m_extra.load());
    }
    [[nodiscard]] std::chrono::system_clock::time_point wallNow() const override {
        return std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                      std::chrono::nanoseconds(m_extra.load()));
    }
    void sleepFor(std::chrono::milliseconds pausa) override {
        const auto real = std::chrono::duration_cast<std::chrono::nanoseconds>(pausa) / 25;
        std::this_thread::sleep_for(real);
        m_extra += (std::chrono::duration_cast<std::chrono::nanoseconds>(pausa) - real).count();
    }
    void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, Instant) override {
        wake.wait_for(lock, std::chrono::milliseconds(1));
    }

private:
    std::atomic<long long> m_extra{0};
};

std::string resposta(const std::string& corpo) {
    return "<Integrador><Identificador><Valor>7</Valor></Identificador>" + corpo + "</Integrador>";
}

TEST(RespostaIntegrador, FieldsOfTheResult) {
    const std::string soap = "<soap:Envelope/>";
    struct Caso {
        std::string documento;
        bool ok;
        std::string esperado; // the SOAP answer, or the error
    } casos[] = {
        {resposta("<IntegradorResposta><Codigo>AP</Codigo></IntegradorResposta><Resposta><retorno>7|1|OK|200|||" +
                  base::encodeBase64(soap) + "</retorno></Resposta>"),
         true, soap},
        {resposta("<Resposta><retorno>7|1|OK|200|||&lt;soap:Envelope/&gt;|extra</retorno></Resposta>"), true, soap},
        {resposta("<Resposta>7|1|OK|200|a|b|" + base::encodeBase64(soap) + "</Resposta>"), true, soap},
        {resposta("<Resposta><retorno>7|1999|Erro de comunicacao com a SEFAZ</retorno></Resposta>"), false,
         "Erro de comunicacao com a SEFAZ"},
        {resposta("<Resposta><retorno>7|1|Falha 4|x</retorno></Resposta>"), false, "Falha 4"},
        {resposta("<Resposta><retorno>7|1|Falha 5|x|y</retorno></Resposta>"), false, "Falha 5"},
        {resposta("<Resposta><retorno>\\\"7|1|Com aspas</retorno></Resposta>"), false, "Com aspas"},
        {resposta("<Resposta><retorno>7|1</retorno></Resposta>"), false, "Resposta do Integrador inválida"},
        {resposta("<Resposta><retorno>7|1|2|3|4|5</retorno></Resposta>"), false, "Resposta do Integrador inválida"},
        {resposta("<Resposta><retorno>sem campos</retorno></Resposta>"), false, "Resposta do Integrador inválida"},
        {resposta("<IntegradorResposta><Codigo>EE</Codigo><Valor>Erro</Valor></IntegradorResposta>"), false,
         "Resposta do Integrador inválida"},
        {resposta("<Erro><Valor>Falha no envio</Valor></Erro>"), false, "<Erro><Valor>Falha no envio</Valor></Erro>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.documento);
        const RespostaRota r = lerRespostaIntegrador(c.documento);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(c.ok ? r.soap : r.erro, c.esperado);
    }
}

class RotaIntegrador : public ::testing::Test {
protected:
    void SetUp() override {
        front = std::make_unique<sefazsim::IntegradorNFCe>(*amb.sim, input(), output(), "12345678000195");
        front->start();
        TConfiguracoesWebServices c;
        amb.configurar(comp, c, 65);
        comp.Relogio = &relogio;
        c.UsarIntegrador = true;
        c.PastaInputIntegrador = input();
        c.PastaOutputIntegrador = output();
        ws = std::make_unique<TWebServices>(comp, c, registro, relogio);
        ws->definirSorteioSessao([this] { return ++sessao; });
    }

    std::filesystem::path input() const { return amb.dir / "Integrador/Input"; }
    std::filesystem::path output() const { return amb.dir / "Integrador/Output"; }

    Ambiente amb;
    RelogioAcelerado relogio;
    Registro registro;
    nfe::TNFeComponent comp;
    std::unique_ptr<TWebServices> ws;
    std::unique_ptr<sefazsim::IntegradorNFCe> front;
    int sessao = 4200;
};

TEST_F(RotaIntegrador, AuthorizationInHomologationGoesThroughTheFolders) {
    const std::string xml = assinada(comp, 42);
    const RetornoAutorizacao r = ws->autorizar(xml);
    ASSERT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
    EXPECT_EQ(r.cStat, 100);
    EXPECT_TRUE(nfe::verificarAssinaturas(r.documentos[0].nfeProc).has_value());
    EXPECT_TRUE(amb.sim->nfeProc(r.chNFe).has_value());
    EXPECT_EQ(amb.sim->pedidos().back().cnpjCertificado, "12345678000195");

    const auto reqs = front->requisicoes();
    ASSERT_EQ(reqs.size(), 1u);
    const sefazsim::RequisicaoNFCe& q = reqs[0];
    EXPECT_TRUE(q.arquivo.starts_with("hnfeautorizacaolote12-")) << q.arquivo;
    EXPECT_TRUE(q.arquivo.ends_with("-4201.xml")) << q.arquivo;
    EXPECT_EQ(q.requisicao.identificador, "4201");
    EXPECT_EQ(q.requisicao.componente, "NFCE");
    EXPECT_EQ(q.requisicao.metodo, "HNfeAutorizacaoLote12");
    std::vector<std::string> nomes;
    for (const auto& p : q.requisicao.parametros)
        nomes.push_back(p.nome);
    EXPECT_EQ(nomes, (std::vector<std::string>{"numeroSessao", "versaoDados", "cUF", "NumeroNFCe", "DataHoraNFCeGerado",
                                               "ValorNFCe", "dados"}));
    EXPECT_EQ(q.requisicao.parametro("numeroSessao"), "4201");
    EXPECT_EQ(q.requisicao.parametro("NumeroNFCe"), r.chNFe);
    EXPECT_EQ(q.requisicao.parametro("ValorNFCe"), "14.00");
    EXPECT_NE(q.envelope.find(xml), std::string::npos);
    // Taken and answered: nothing is left in either folder.
    EXPECT_TRUE(std::filesystem::is_empty(input()));
    EXPECT_TRUE(std::filesystem::is_empty(output()));
    EXPECT_EQ(registro.esperas, 1);
    EXPECT_EQ(registro.fins, 1);
}

TEST_F(RotaIntegrador, StatusQueryAndCancellation) {
    const RetornoStatus s = ws->StatusServico();
    EXPECT_EQ(s.desfecho, Desfecho::Sucesso) << s.mensagem;
    const RetornoAutorizacao a = ws->autorizar(assinada(comp, 43));
    ASSERT_EQ(a.desfecho, Desfecho::Sucesso) << a.mensagem;
    EXPECT_EQ(ws->consultarProtocolo(a.chNFe).cStat, 100);
    const RetornoEvento e = ws->cancelar(a.chNFe, "", "Cupom Cancelado por Desistencia");
    EXPECT_EQ(e.desfecho, Desfecho::Sucesso) << e.mensagem;
    const auto reqs = front->requisicoes();
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[0].requisicao.metodo, "HNfeStatusServico2Soap12");
    EXPECT_EQ(reqs[2].requisicao.metodo, "HNfeConsulta2Soap12");
    EXPECT_EQ(reqs[3].requisicao.metodo, "HRecepcaoEvento");
    // A cancellation of a loaded document carries the document's data and its layout version.
    EXPECT_EQ(reqs[3].requisicao.parametro("NumeroNFCe"), a.chNFe);
    EXPECT_EQ(reqs[3].requisicao.parametro("versaoDados"), "4.00");
    EXPECT_EQ(reqs[0].requisicao.parametro("versaoDados"), "4.00");
    EXPECT_TRUE(amb.sim->cancelada(a.chNFe));
}

TEST_F(RotaIntegrador, AnswersWithoutTheAuthoritysAnswer) {
    front->definirFalha(FalhaIntegrador::Erro, 1, "Certificado nao configurado no Integrador");
    const RetornoAutorizacao erro = ws->autorizar(assinada(comp, 44));
    EXPECT_EQ(erro.desfecho, Desfecho::Incerto);
    // The Erro element, tags included, as the Integrador wrote it.
    EXPECT_TRUE(erro.mensagem.starts_with("<Erro>")) << erro.mensagem;
    EXPECT_TRUE(erro.mensagem.ends_with("</Erro>")) << erro.mensagem;
    EXPECT_NE(erro.mensagem.find("<Valor>Certificado nao configurado no Integrador</Valor>"), std::string::npos);

    front->definirFalha(FalhaIntegrador::Curta, 1, "Erro de comunicacao com a SEFAZ");
    const RetornoStatus curta = ws->StatusServico();
    EXPECT_EQ(curta.desfecho, Desfecho::Falha);
    EXPECT_EQ(curta.mensagem, "Erro de comunicacao com a SEFAZ");
}

// Taken and never answered: the authority may have the document.
TEST_F(RotaIntegrador, TakenAndNeverAnsweredIsUncertain) {
    front->definirFalha(FalhaIntegrador::SemResposta);
    const auto inicio = relogio.now();
    const RetornoAutorizacao r = ws->autorizar(assinada(comp, 45));
    EXPECT_EQ(r.desfecho, Desfecho::Incerto);
    EXPECT_EQ(r.mensagem, "Sem Resposta do Integrador");
    EXPECT_GE(relogio.now() - inicio, 30s);
    EXPECT_LT(relogio.now() - inicio, 32s);
    EXPECT_GT(registro.passos, 100);
}

// Nobody takes the request: it is written again every 5 s, and removed at the end of the wait.
TEST_F(RotaIntegrador, RequestNobodyTakesIsRewrittenAndRemoved) {
    front->stop();
    ws->Configuracoes.TimeoutIntegrador = 10; // raised to 25
    std::set<std::string> vistos;
    std::atomic<bool> fim{false};
    std::thread olhando([&] {
        while (!fim) {
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(input(), ec)) {
                // Files are written under a hidden temporary name and renamed.
                if (!e.path().filename().string().starts_with(".")) vistos.insert(e.path().filename().string());
            }
            std::this_thread::sleep_for(2ms);
        }
    });
    const auto inicio = relogio.now();
    const RetornoStatus r = ws->StatusServico();
    fim = true;
    olhando.join();
    EXPECT_EQ(r.desfecho, Desfecho::Falha);
    EXPECT_EQ(r.mensagem, "Sem Resposta do Integrador");
    EXPECT_GE(relogio.now() - inicio, 25s);
    EXPECT_TRUE(std::filesystem::is_empty(input()));
    ASSERT_GE(vistos.size(), 3u);
    for (const std::string& nome : vistos)
        EXPECT_TRUE(nome.starts_with("hnfestatusservico2soap12-")) << nome;
}

// Off unless the setting turns it on; only the NFC-e takes it.
TEST(RotaIntegradorConfiguracao, SettingChoosesTheRoute) {
    test::TempDir home;
    config::Settings s = config::Settings::defaults(home.path());
    nfe::TNFeComponent comp;
    TConfiguracoesWebServices ws;
    configurarDeSettings(s, 65, comp, ws);
    EXPECT_FALSE(ws.UsarIntegrador);
    s.setFlag(config::Key::NFCePeloIntegrador, true);
    configurarDeSettings(s, 65, comp, ws);
    EXPECT_TRUE(ws.UsarIntegrador);
#ifdef _WIN32
    EXPECT_EQ(ws.PastaInputIntegrador, std::filesystem::path("C:/Integrador/Input/"));
#else
    EXPECT_EQ(ws.PastaInputIntegrador, home.path() / "Integrador/Input");
#endif
    configurarDeSettings(s, 55, comp, ws);
    EXPECT_FALSE(ws.UsarIntegrador);
}

} // namespace
} // namespace quillet::sefaz::teste
