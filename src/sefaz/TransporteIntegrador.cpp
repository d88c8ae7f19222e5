#include "sefaz/TransporteIntegrador.h"

#include "base/Base64.h"
#include "base/Clock.h"
#include "base/LocalTime.h"
#include "base/TextHelpers.h"
#include "base/XmlEscape.h"
#include "integrador/Integrador.h"
#include "sefaz/Textos.h"
#include "sefaz/detalhe/Xml.h"

#include <chrono>
#include <mutex>
#include <random>
#include <stdexcept>

namespace quillet::sefaz {

using namespace std::chrono_literals;
using namespace detalhe;

namespace {

// integrador::Integrador reports its waits through a ProgressoEspera; this route reports its own.
class SemProgresso final : public integrador::ProgressoEspera {
public:
    void inicio(const std::string&) override {}
    void passo() override {}
    void fim() override {}
};

std::string minusculas(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return s;
}

std::string valorEscapado(const std::string& v) {
    // A value that brings its own CDATA section goes as it is.
    if (v.find("<![CDATA[") != std::string::npos) return v;
    return base::escapeXml(v);
}

std::vector<std::string> campos(std::string_view texto) {
    std::vector<std::string> r;
    for (;;) {
        const std::size_t barra = texto.find('|');
        r.emplace_back(texto.substr(0, barra));
        if (barra == std::string_view::npos) break;
        texto.remove_prefix(barra + 1);
    }
    return r;
}

} // namespace

int sortearSessao() {
    static std::mutex mutex;
    static std::mt19937 gerador = [] {
        std::random_device aleatorio;
        const auto agora = std::chrono::system_clock::now().time_since_epoch().count();
        std::seed_seq semente{aleatorio(), aleatorio(), static_cast<unsigned>(agora),
                              static_cast<unsigned>(agora >> 32)};
        return std::mt19937(semente);
    }();
    std::lock_guard trava(mutex);
    return std::uniform_int_distribution<int>(0, 999998)(gerador);
}

TransporteIntegrador::TransporteIntegrador(Opcoes opcoes, base::Clock& relogio, Observador& observador,
                                           std::function<int()> sessao)
    : m_opcoes(std::move(opcoes)), m_relogio(relogio), m_observador(observador),
      m_sessao(sessao ? std::move(sessao) : std::function<int()>(sortearSessao)) {}

std::string TransporteIntegrador::metodo(const Chamada& chamada) const {
    return (m_opcoes.ambiente == 2 ? "H" : "") + chamada.metodoIntegrador;
}

std::string TransporteIntegrador::requisicao(const Chamada& chamada, int sessao) const {
    std::vector<std::pair<std::string, std::string>> parametros;
    parametros.emplace_back("numeroSessao", std::to_string(sessao));
    parametros.insert(parametros.end(), chamada.parametrosIntegrador.begin(), chamada.parametrosIntegrador.end());
    parametros.emplace_back("dados", base::encodeBase64(chamada.envelope));
    std::string x = "<Integrador><Identificador><Valor>" + std::to_string(sessao) + "</Valor></Identificador>";
    x += "<Componente Nome=\"" + base::escapeXml(m_opcoes.componente, base::XmlEscape::Attribute) + "\">";
    x += "<Metodo Nome=\"" + base::escapeXml(metodo(chamada), base::XmlEscape::Attribute) + "\"><Parametros>";
    for (const auto& [nome, valor] : parametros) {
        x += "<Parametro><Nome>" + base::escapeXml(nome) + "</Nome><Valor>" + valorEscapado(valor) +
             "</Valor></Parametro>";
    }
    x += "</Parametros></Metodo></Componente></Integrador>";
    return x;
}

RespostaRota lerRespostaIntegrador(const std::string& documento) {
    RespostaRota r;
    std::string resultado;
    std::string erro;
    if (const auto doc = DocumentoXml::ler(documento)) {
        const xmlNode* raiz = doc->raiz();
        if (base::trim(textoEm(raiz, "IntegradorResposta/Codigo")) == "EE") {
            resultado = documento;
        } else if (const xmlNode* retorno = descendente(raiz, "retorno")) {
            resultado = texto(retorno);
        } else if (const xmlNode* resposta = descendente(raiz, "Resposta")) {
            resultado = texto(resposta);
        }
        if (const xmlNode* e = descendente(raiz, "Erro")) erro = serializar(e);
    }
    resultado = std::string(base::trim(resultado));
    if (resultado.empty() && erro.empty()) resultado = documento;
    if (resultado.empty()) {
        r.erro = erro.empty() ? std::string(textos::kSemRespostaIntegradorVazia) : erro;
        return r;
    }
    if (resultado.starts_with("\\\"")) resultado.erase(0, 2);
    const std::vector<std::string> f = campos(resultado);
    if (f.size() < 2 || f.size() == 2 || f.size() == 6) {
        r.erro = std::string(textos::kRespostaIntegradorInvalida);
        return r;
    }
    if (f.size() <= 5) {
        r.erro = f[2];
        return r;
    }
    const std::string soap(base::trim(f[6]));
    const auto decodificado = base::decodeBase64(soap);
    r.soap = decodificado ? *decodificado : soap;
    r.ok = true;
    return r;
}

Envio TransporteIntegrador::enviar(const Chamada& chamada) {
    Envio envio;
    const int sessao = m_sessao();
    const std::string bytes = requisicao(chamada, sessao);
    const std::string base =
        minusculas(metodo(chamada) + "-" + base::formatLocalTime(m_relogio.wallNow(), "%Y%m%d%H%M%S")) + "-" +
        std::to_string(sessao);
    std::string nome = base + ".xml";

    SemProgresso semProgresso;
    integrador::PastasIntegrador pastas;
    pastas.input = m_opcoes.input;
    pastas.output = m_opcoes.output;
    integrador::Integrador integrador(pastas, m_relogio, semProgresso);
    try {
        integrador.gravar(nome, bytes, false);
    } catch (const std::exception& e) {
        envio.erro = std::string(textos::kErroCriarArquivo) + (m_opcoes.input / nome).string() + " (" + e.what() + ")";
        return envio;
    }

    m_observador.inicioEspera(std::string(textos::kAguardandoIntegrador));
    const auto limite = std::chrono::seconds(std::max(m_opcoes.timeoutSegundos, 25));
    const auto inicio = m_relogio.now();
    auto ultimaRegravacao = inicio;
    std::optional<std::string> resposta;
    for (;;) {
        m_observador.passoEspera();
        resposta = integrador.tomarResposta(sessao);
        if (resposta || m_relogio.now() - inicio >= limite) break;
        m_relogio.sleepFor(100ms);
        if (m_relogio.now() - ultimaRegravacao >= 5s) {
            ultimaRegravacao = m_relogio.now();
            std::error_code ec;
            // Still in the input folder: the Integrador has not taken it; written again, it is
            // seen as a new request.
            if (std::filesystem::exists(m_opcoes.input / nome, ec)) {
                const std::string novo = base + "-" + base::formatLocalTime(m_relogio.wallNow(), "%H%M%S") + ".xml";
                try {
                    integrador.regravar(nome, novo, bytes);
                    nome = novo;
                } catch (const std::exception& e) {
                    m_observador.registro(std::string(textos::kPrefixoErro) + std::string(textos::kErroRenomear) +
                                          nome + std::string(textos::kPara) + novo + " (" + e.what() + ")");
                }
            }
        }
    }
    m_observador.fimEspera();

    std::error_code ec;
    const bool naoTomada = std::filesystem::exists(m_opcoes.input / nome, ec);
    if (!resposta) {
        if (naoTomada) integrador.apagar(nome);
        // A request the Integrador never took is gone now and will never be sent; one it took may
        // have reached the authority.
        envio.estado = naoTomada ? EstadoEnvio::NaoEnviado : EstadoEnvio::SemResposta;
        envio.erro = std::string(textos::kSemRespostaIntegrador);
        return envio;
    }
    if (naoTomada) integrador.apagar(nome);
    const RespostaRota rota = lerRespostaIntegrador(*resposta);
    if (!rota.ok) {
        // The Integrador answered without the authority's answer: whether it forwarded the request
        // cannot be told.
        envio.estado = EstadoEnvio::SemResposta;
        envio.erro = rota.erro;
        return envio;
    }
    envio.estado = EstadoEnvio::Respondido;
    envio.statusHttp = 0;
    envio.resposta = rota.soap;
    return envio;
}

} // namespace quillet::sefaz
