#include "sefaz/TransporteHttps.h"

#include "nfe/Certificado.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace quillet::sefaz {
namespace {

struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::size_t juntar(char* dados, std::size_t tamanho, std::size_t n, void* destino) {
    static_cast<std::string*>(destino)->append(dados, tamanho * n);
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

// A TLS alert means the server's TLS layer refused the connection (an unknown or missing client
// certificate, often reported only when the first bytes are read under TLS 1.3): the request
// never reached the service, whatever curl counted as uploaded.
bool recusaTls(const std::string& detalhe) {
    const std::string d = minusculas(detalhe);
    return d.find("alert") != std::string::npos;
}

bool recusaDoCertificadoCliente(const std::string& detalhe) {
    const std::string d = minusculas(detalhe);
    return d.find("certificate required") != std::string::npos || d.find("bad certificate") != std::string::npos ||
           d.find("unknown ca") != std::string::npos || d.find("certificate unknown") != std::string::npos ||
           d.find("handshake failure") != std::string::npos || d.find("access denied") != std::string::npos;
}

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
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, juntar);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &envio.resposta);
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

    const std::string detalhe =
        !contexto.erro.empty() ? contexto.erro : (textoErro[0] ? std::string(textoErro) : curl_easy_strerror(rc));
    curl_off_t enviado = 0;
    curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &enviado);
    const bool pedidoInteiro = enviado >= static_cast<curl_off_t>(chamada.envelope.size());
    const bool tls = net::TrustStore::isTlsFailure(rc) || recusaTls(detalhe) || !contexto.erro.empty();

    if (tls) {
        envio.estado = EstadoEnvio::NaoEnviado;
        envio.erro = m_confianca.failureText(host, rc, detalhe);
        if (rc != CURLE_PEER_FAILED_VERIFICATION && contexto.erro.empty() && recusaDoCertificadoCliente(detalhe)) {
            envio.erro += " O servidor recusou o certificado digital do emitente: confira o certificado "
                          "configurado (arquivo PFX e senha) e se ele está dentro da validade.";
        }
        return envio;
    }
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        envio.erro = "Não foi possível encontrar o servidor " + host + " (" + detalhe + ").";
        return envio;
    case CURLE_COULDNT_CONNECT:
        envio.erro = "Não foi possível conectar ao servidor " + host + " (" + detalhe + ").";
        return envio;
    default:
        break;
    }
    if (!pedidoInteiro) {
        // Part of the request is no request: the service cannot have acted on it.
        envio.erro = "A conexão com " + host + " caiu durante o envio (" + detalhe + ").";
        return envio;
    }
    envio.estado = EstadoEnvio::SemResposta;
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        envio.erro = "Tempo esgotado esperando a resposta de " + host + " (TimeOut de " +
                     std::to_string(chamada.timeoutMs) + " ms): o pedido foi enviado e a resposta não chegou.";
    } else if (rc == CURLE_GOT_NOTHING) {
        envio.erro = "O servidor " + host + " fechou a conexão sem responder ao pedido enviado (" + detalhe + ").";
    } else {
        envio.erro = "A conexão com " + host + " caiu antes da resposta ao pedido enviado (" + detalhe + ").";
    }
    return envio;
}

} // namespace quillet::sefaz
