#include "IntegradorNFCe.h"

#include "Resposta.h"

#include <fstream>
#include <sstream>

namespace quillet::sefazsim {
namespace {

std::optional<std::string> metodoSemAmbiente(const std::string& metodo, int tpAmb) {
    static const std::string_view kMetodos[] = {"NfeStatusServico2Soap12", "NfeAutorizacaoLote12",
                                                "NfeRetAutorizacaoLote12", "NfeConsulta2Soap12", "RecepcaoEvento"};
    for (const std::string_view m : kMetodos) {
        const std::string esperado = (tpAmb == 2 ? "H" : "") + std::string(m);
        if (metodo == esperado) return std::string(m);
    }
    return std::nullopt;
}

} // namespace

IntegradorNFCe::IntegradorNFCe(SefazSimulator& sefaz, std::filesystem::path input, std::filesystem::path output,
                               std::string cnpjRegistrado)
    : m_sefaz(sefaz), m_input(std::move(input)), m_output(std::move(output)), m_cnpj(std::move(cnpjRegistrado)) {}

IntegradorNFCe::~IntegradorNFCe() {
    stop();
}

void IntegradorNFCe::start() {
    std::filesystem::create_directories(m_input);
    std::filesystem::create_directories(m_output);
    if (!m_thread.joinable()) m_thread = std::thread([this] { rodar(); });
}

void IntegradorNFCe::stop() {
    {
        std::lock_guard trava(m_mutex);
        m_parar = true;
    }
    m_mudou.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void IntegradorNFCe::definirFalha(FalhaIntegrador falha, int vezes, std::string texto,
                                  std::chrono::milliseconds atraso) {
    std::lock_guard trava(m_mutex);
    m_falha = falha;
    m_vezes = vezes;
    m_texto = std::move(texto);
    m_atraso = atraso;
}

std::vector<RequisicaoNFCe> IntegradorNFCe::requisicoes() const {
    std::lock_guard trava(m_mutex);
    return m_requisicoes;
}

bool IntegradorNFCe::aguardar(std::size_t quantas, std::chrono::milliseconds limite) const {
    std::unique_lock trava(m_mutex);
    return m_mudou.wait_for(trava, limite, [&] { return m_requisicoes.size() >= quantas; });
}

void IntegradorNFCe::rodar() {
    for (;;) {
        {
            std::unique_lock trava(m_mutex);
            if (m_mudou.wait_for(trava, std::chrono::milliseconds(20), [&] { return m_parar; })) return;
        }
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(m_input, ec)) {
            const std::string nome = e.path().filename().string();
            if (nome.size() < 4 || nome.substr(nome.size() - 4) != ".xml" || !e.is_regular_file(ec)) continue;
            // Taken once its size held still between two looks: it is written whole.
            const std::uintmax_t tamanho = e.file_size(ec);
            const auto antes = m_tamanhos.find(nome);
            if (antes == m_tamanhos.end() || antes->second != tamanho) {
                m_tamanhos[nome] = tamanho;
                continue;
            }
            m_tamanhos.erase(nome);
            atender(e.path());
        }
    }
}

void IntegradorNFCe::atender(const std::filesystem::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    in.close();
    const auto req = sim::lerRequisicao(s.str());
    if (!req || (req->componente != "NFCE" && req->componente != "NFE")) return;
    std::error_code ec;
    std::filesystem::remove(arquivo, ec);

    RequisicaoNFCe registro;
    registro.arquivo = arquivo.filename().string();
    registro.requisicao = *req;
    FalhaIntegrador falha;
    std::string texto;
    std::chrono::milliseconds atraso{0};
    {
        std::lock_guard trava(m_mutex);
        falha = m_vezes != 0 ? m_falha : FalhaIntegrador::Nenhuma;
        if (m_vezes > 0) --m_vezes;
        texto = m_texto;
        atraso = m_atraso;
    }
    const std::string sessao = req->parametro("numeroSessao");
    sim::Resposta resposta;
    resposta.identificador = req->identificador;
    const auto metodo = metodoSemAmbiente(req->metodo, m_sefaz.opcoes().tpAmb);
    const auto envelope = deBase64(req->parametro("dados"));
    if (falha == FalhaIntegrador::Erro) {
        resposta.erro = texto;
    } else if (falha == FalhaIntegrador::Curta) {
        resposta.campos.push_back({"retorno", sessao + "|1999|" + texto});
    } else if (!metodo) {
        resposta.erro = "Metodo desconhecido ou de outro ambiente: " + req->metodo;
    } else if (!envelope || sessao != req->identificador) {
        resposta.erro = "Parametros invalidos: numeroSessao e dados sao obrigatorios";
    } else {
        registro.envelope = *envelope;
        const SefazSimulator::Resposta r = m_sefaz.atender("application/soap+xml; charset=utf-8", *envelope, m_cnpj);
        resposta.campos.push_back(
            {"retorno", sessao + "|10000|Processado|" + std::to_string(r.status) + "|||" + base64(r.corpo)});
    }
    if (falha == FalhaIntegrador::Lenta && atraso.count() > 0) std::this_thread::sleep_for(atraso);
    if (falha != FalhaIntegrador::SemResposta) {
        registro.resposta = resposta.xml();
        sim::gravarResposta(m_output,
                            sim::nomeDaResposta(req->metodo, sim::agoraLocal(), ++m_sequencia, req->identificador),
                            registro.resposta);
    }
    {
        std::lock_guard trava(m_mutex);
        m_requisicoes.push_back(std::move(registro));
    }
    m_mudou.notify_all();
}

} // namespace quillet::sefazsim
