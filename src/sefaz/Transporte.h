#pragma once

#include "sefaz/Servicos.h"

#include <string>
#include <utility>
#include <vector>

namespace quillet::sefaz {

// One SOAP call as it leaves the layer.
struct Chamada {
    Servico servico = Servico::StatusServico;
    std::string url;
    std::string soapAction;
    std::string envelope;
    int timeoutMs = 60000;
    int tlsMinima = 12; // 12: TLS 1.2, 13: TLS 1.3
    // The Integrador route: the method and the parameters between numeroSessao (put first by the
    // route) and dados (put last): versaoDados, cUF and, for a document, NumeroNFCe,
    // DataHoraNFCeGerado and ValorNFCe.
    std::string metodoIntegrador;
    std::vector<std::pair<std::string, std::string>> parametrosIntegrador;
};

// How a sending went, as far as the transport can tell.
enum class EstadoEnvio {
    Respondido, // an answer came back (any HTTP status): `resposta` holds it
    NaoEnviado, // nothing went out whole: no connection, refused TLS, no certificate
    SemResposta // the request went out whole and no complete answer came back
};

struct Envio {
    EstadoEnvio estado = EstadoEnvio::NaoEnviado;
    long statusHttp = 0;  // HTTPS; 0 otherwise
    std::string resposta; // the SOAP answer
    std::string erro;     // Portuguese, naming the host (or the Integrador) and the reason
};

// Carries envelopes to the authority: HTTPS with the client certificate, or the Integrador's
// folders. An implementation sends one call at a time and never throws.
class Transporte {
public:
    virtual ~Transporte() = default;
    [[nodiscard]] virtual Envio enviar(const Chamada& chamada) = 0;
};

} // namespace quillet::sefaz
