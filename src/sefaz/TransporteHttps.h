#pragma once

#include "base/Result.h"
#include "net/TrustStore.h"
#include "sefaz/Transporte.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace quillet::nfe {
class Certificado;
}

namespace quillet::sefaz {

// The longest answer read: a lot of 50 documents is answered in well under 100 KB.
inline constexpr std::size_t kRespostaMaxima = std::size_t{1} << 20;

// HTTPS POST of SOAP 1.2 envelopes over libcurl: the taxpayer's certificate as client
// certificate, TLS 1.2 or newer, and the server's certificate always verified, with its host
// name, against the trust store (the system's CA store, the ICP-Brasil root shipped with the
// program and the shop's Certificados/confiaveis). Only https endpoints are accepted. One request
// at a time: a lock is held for the whole of each sending. The connection is kept for the next
// call when the server allows it. An answer longer than kRespostaMaxima is not read past it (see
// envioInterrompido).
class TransporteHttps final : public Transporte {
public:
    // `certificado` gives the client certificate for each sending (loaded on first use by the
    // component); its error ends the sending before anything goes out.
    using FonteCertificado = std::function<Result<const nfe::Certificado*, std::string>()>;
    TransporteHttps(net::TrustStore confianca, FonteCertificado certificado);
    ~TransporteHttps() override;
    TransporteHttps(const TransporteHttps&) = delete;
    TransporteHttps& operator=(const TransporteHttps&) = delete;

    [[nodiscard]] Envio enviar(const Chamada& chamada) override;

    [[nodiscard]] const net::TrustStore& confianca() const { return m_confianca; }

private:
    net::TrustStore m_confianca;
    FonteCertificado m_certificado;
    std::mutex m_mutex;
    struct Curl;
    std::unique_ptr<Curl> m_curl;
    std::string m_serieAnterior; // the certificate of the kept connection
};

// The host (and port, when the address names one) of an address, for messages.
[[nodiscard]] std::string hostDe(std::string_view url);

// What curl reported of a sending that did not end with an answer.
struct FalhaCurl {
    int codigo = 0;              // the CURLcode
    std::string detalhe;         // curl's error text, or the TLS set-up's own
    long long enviado = 0;       // request bytes curl uploaded (CURLINFO_SIZE_UPLOAD_T)
    std::size_t tamanho = 0;     // the request's size
    bool erroDoContexto = false; // the client certificate or the trust store could not be set up
    bool respostaGrande = false; // the answer went past kRespostaMaxima, and its reading was stopped
};

// How such a sending went, judged only by whether the request went out whole: a request cut
// short (nothing uploaded at all when the connection, its handshake or its certificates failed)
// is NaoEnviado, so the caller may send it again; a request uploaded whole is SemResposta,
// whatever ended the connection afterwards (a time-out, a closed connection, a TLS alert, an
// answer too long to be read), since the authority may have acted on it. The message names the
// host and the reason.
[[nodiscard]] Envio envioInterrompido(const FalhaCurl& falha, std::string_view host, int timeoutMs,
                                      const net::TrustStore& confianca);

} // namespace quillet::sefaz
