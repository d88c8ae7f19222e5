#include "sefaz/TransporteHttps.h"

#include "nfe/Certificado.h"
#include "sefaz/Textos.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace quillet::sefaz {
namespace {

struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The answer as it arrives, up to kRespostaMaxima: past it the transfer stops (a count other than
// the one given makes curl end it with CURLE_WRITE_ERROR) and nothing more is kept.
struct Recepcao {
    std::string* resposta = nullptr;
    bool excedeu = false;
};

std::size_t juntar(char* dados, std::size_t tamanho, std::size_t n, void* destino) {
    auto* r = static_cast<Recepcao*>(destino);
    if (r->resposta->size() + tamanho * n > kRespostaMaxima) {
        r->excedeu = true;
        return 0;
    }
    r->resposta->append(dados, tamanho * n);
    return tamanho * n;
}

void iniciarCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What each new TLS context of a sending gets: the trusted certificates, then the client's.
struct Contexto {
    const net::TrustStore* confianca = nullptr;
    const nfe::Certificado* certificado = nullptr;
    std::string erro;
};

CURLcode prepararContexto(CURL*, void* sslCtx, void* dados) {
    auto* c = static_cast<Contexto*>(dados);
    if (!c->confianca->addTo(sslCtx)) {
        c->erro = "o repositório de certificados confiáveis não pôde ser preparado";
        return CURLE_SSL_CERTPROBLEM;
    }
    if (auto r = c->certificado->configurarTls(sslCtx); !r) {
        c->erro = r.error();
        return CURLE_SSL_CERTPROBLEM;
    }
    return CURLE_OK;
}

std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The texts below only choose a hint for the message: whether a request went out is decided by
// what curl counted, never by them.
bool recusaDoCertificadoCliente(const std::string& detalhe) {
    const std::string d = minusculas(detalhe);
    return d.find("certificate required") != std::string::npos || d.find("bad certificate") != std::string::npos ||
           d.find("unknown ca") != std::string::npos || d.find("certificate unknown") != std::string::npos ||
           d.find("handshake failure") != std::string::npos || d.find("access denied") != std::string::npos;
}

bool versaoTlsRecusada(const std::string& detalhe) {
    const std::string d = minusculas(detalhe);
    return d.find("protocol version") != std::string::npos || d.find("unsupported protocol") != std::string::npos ||
           d.find("no protocols available") != std::string::npos;
}

constexpr std::string_view kDicaCertificado = " O servidor recusou o certificado digital do emitente: confira o "
                                              "certificado configurado (arquivo PFX e senha) e se ele está dentro da "
                                              "validade.";
constexpr std::string_view kDicaVersao =
    " O servidor não aceitou TLS 1.2 ou mais novo, as únicas versões que o programa usa com a SEFAZ.";

} // namespace

std::string hostDe(std::string_view url) {
    std::size_t inicio = url.find("://");
    inicio = inicio == std::string_view::npos ? 0 : inicio + 3;
    std::size_t fim = url.find_first_of("/?#", inicio);
    std::string_view host = url.substr(inicio, fim == std::string_view::npos ? url.npos : fim - inicio);
    if (const std::size_t arroba = host.rfind('@'); arroba != std::string_view::npos) host.remove_prefix(arroba + 1);
    return std::string(host);
}

struct TransporteHttps::Curl {
    CURL* handle = nullptr;
    ~Curl() {
        if (handle) curl_easy_cleanup(handle);
    }
};

TransporteHttps::TransporteHttps(net::TrustStore confianca, FonteCertificado certificado)
    : m_confianca(std::move(confianca)), m_certificado(std::move(certificado)), m_curl(std::make_unique<Curl>()) {}

TransporteHttps::~TransporteHttps() = default;

Envio TransporteHttps::enviar(const Chamada& chamada) {
    std::lock_guard trava(m_mutex);
    Envio envio;
    const std::string host = hostDe(chamada.url);
    if (minusculas(chamada.url.substr(0, 8)) != "https://") {
        envio.erro = "O endereço do serviço não usa HTTPS, e a SEFAZ só é chamada com conexão segura: " + chamada.url;
        return envio;
    }
    auto certificado = m_certificado();
    if (!certificado) {
        envio.erro = certificado.error();
        return envio;
    }

    iniciarCurl();
    if (!m_curl->handle) m_curl->handle = curl_easy_init();
    CURL* c = m_curl->handle;
    if (!c) {
        envio.erro = "Falha ao iniciar o cliente HTTPS";
        return envio;
    }
    // The handle keeps its connection cache between sendings; every option is set again.
    curl_easy_reset(c);
    if (auto r = m_confianca.configure(c); !r) {
        envio.erro = "Conexão com " + host + " não iniciada: " + r.error();
        return envio;
    }
    Contexto contexto{&m_confianca, *certificado, {}};
    const std::string tipo = "Content-Type: application/soap+xml; charset=utf-8; action=\"" + chamada.soapAction + "\"";
    std::unique_ptr<curl_slist, SlistFree> cabecalhos(curl_slist_append(nullptr, tipo.c_str()));
    // A 100-continue round trip buys nothing for an envelope the server reads whole anyway.
    curl_slist_append(cabecalhos.get(), "Expect:");
    char textoErro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, chamada.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, chamada.envelope.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(chamada.envelope.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());
    Recepcao recepcao{&envio.resposta, false};
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, juntar);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &recepcao);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, textoErro);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(chamada.timeoutMs, 1000)));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::clamp(chamada.timeoutMs, 1000, 30000)));
    curl_easy_setopt(c, CURLOPT_SSLVERSION,
                     chamada.tlsMinima >= 13 ? CURL_SSLVERSION_TLSv1_3 : CURL_SSLVERSION_TLSv1_2);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, prepararContexto);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &contexto);
    // A kept connection carries the certificate it was opened with: another one needs a new one.
    if ((*certificado)->numeroSerie() != m_serieAnterior) curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    m_serieAnterior = (*certificado)->numeroSerie();

    const CURLcode rc = curl_easy_perform(c);
    // The option points at this call's context: no later transfer may use it.
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    if (rc == CURLE_OK) {
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &envio.statusHttp);
        envio.estado = EstadoEnvio::Respondido;
        return envio;
    }

    FalhaCurl falha;
    falha.codigo = rc;
    falha.detalhe =
        !contexto.erro.empty() ? contexto.erro : (textoErro[0] ? std::string(textoErro) : curl_easy_strerror(rc));
    curl_off_t enviado = 0;
    curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &enviado);
    falha.enviado = enviado;
    falha.tamanho = chamada.envelope.size();
    falha.erroDoContexto = !contexto.erro.empty();
    falha.respostaGrande = rc == CURLE_WRITE_ERROR && recepcao.excedeu;
    return envioInterrompido(falha, host, chamada.timeoutMs, m_confianca);
}

Envio envioInterrompido(const FalhaCurl& f, std::string_view hostVisto, int timeoutMs,
                        const net::TrustStore& confianca) {
    Envio envio;
    const std::string host(hostVisto);
    const std::string& detalhe = f.detalhe;
    const bool tls = net::TrustStore::isTlsFailure(f.codigo) || f.erroDoContexto;
    const bool pedidoInteiro = !f.erroDoContexto && f.tamanho > 0 && f.enviado >= static_cast<long long>(f.tamanho);
    if (f.respostaGrande) {
        // No answer of the authority comes near this size: whatever it is, it is not read.
        envio.estado = pedidoInteiro ? EstadoEnvio::SemResposta : EstadoEnvio::NaoEnviado;
        envio.erro = std::string(textos::kRespostaGrande) + host + std::string(textos::kPassouDoLimite);
        return envio;
    }

    if (!pedidoInteiro) {
        // Part of the request is no request: the service cannot have acted on it.
        envio.estado = EstadoEnvio::NaoEnviado;
        if (tls) {
            envio.erro = confianca.failureText(host, f.codigo, detalhe);
            if (f.codigo != CURLE_PEER_FAILED_VERIFICATION && !f.erroDoContexto) {
                if (recusaDoCertificadoCliente(detalhe)) {
                    envio.erro += kDicaCertificado;
                } else if (versaoTlsRecusada(detalhe)) {
                    envio.erro += kDicaVersao;
                }
            }
            return envio;
        }
        switch (f.codigo) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            envio.erro = "Não foi possível encontrar o servidor " + host + " (" + detalhe + ").";
            break;
        case CURLE_COULDNT_CONNECT:
            envio.erro = "Não foi possível conectar ao servidor " + host + " (" + detalhe + ").";
            break;
        default:
            envio.erro = "A conexão com " + host + " caiu durante o envio (" + detalhe + ").";
            break;
        }
        return envio;
    }

    // The request went out whole: whatever came after, the authority may have it.
    envio.estado = EstadoEnvio::SemResposta;
    if (f.codigo == CURLE_OPERATION_TIMEDOUT) {
        envio.erro = "Tempo esgotado esperando a resposta de " + host + " (TimeOut de " + std::to_string(timeoutMs) +
                     " ms): o pedido foi enviado e a resposta não chegou.";
    } else if (f.codigo == CURLE_GOT_NOTHING) {
        envio.erro = "O servidor " + host + " fechou a conexão sem responder ao pedido enviado (" + detalhe + ").";
    } else {
        envio.erro = "A conexão com " + host + " caiu antes da resposta ao pedido enviado (" + detalhe + ").";
        if (recusaDoCertificadoCliente(detalhe)) envio.erro += kDicaCertificado;
    }
    return envio;
}

} // namespace quillet::sefaz
