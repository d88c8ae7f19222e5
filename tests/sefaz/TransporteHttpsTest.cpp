// The HTTPS transport's judgement of a sending that ended without an answer, and the lowest TLS
// version each SSLType setting gets.
#include "Apoio.h"

#include "sefaz/TransporteHttps.h"

#include <curl/curl.h>

namespace quillet::sefaz::teste {
namespace {

constexpr std::size_t kTamanho = 1200;

// Whether a request went out whole decides, and nothing in curl's text: a TLS alert after the
// whole request (the authority may have acted on it, then the connection broke) is as uncertain
// as a time-out, and one in the handshake sends nothing.
TEST(TransporteHttps, TheRequestHavingGoneOutWholeDecidesNotTheErrorText) {
    const net::TrustStore confianca = net::TrustStore::load({});
    const struct {
        const char* caso;
        CURLcode codigo;
        const char* detalhe;
        long long enviado;
        bool erroDoContexto;
        EstadoEnvio esperado;
        const char* trecho; // a piece of the message
    } casos[] = {
        {"a TLS alert read after the whole request", CURLE_RECV_ERROR,
         "OpenSSL SSL_read: error:0A000438:SSL routines::tlsv1 alert internal error, errno 0", kTamanho, false,
         EstadoEnvio::SemResposta, "caiu antes da resposta ao pedido enviado"},
        {"a client-certificate alert under TLS 1.3, after the whole request", CURLE_RECV_ERROR,
         "OpenSSL SSL_read: error:0A00045C:SSL routines::tlsv13 alert certificate required, errno 0", kTamanho, false,
         EstadoEnvio::SemResposta, "recusou o certificado digital do emitente"},
        {"a TLS alert while sending the last bytes", CURLE_SEND_ERROR,
         "OpenSSL SSL_write: error:0A000410:SSL routines::sslv3 alert handshake failure, errno 0", kTamanho, false,
         EstadoEnvio::SemResposta, "caiu antes da resposta"},
        {"the handshake refused with an alert", CURLE_SSL_CONNECT_ERROR,
         "OpenSSL/3.0.19: error:0A000418:SSL routines::tlsv1 alert unknown ca", 0, false, EstadoEnvio::NaoEnviado,
         "recusou o certificado digital do emitente"},
        {"a server that speaks no TLS 1.2", CURLE_SSL_CONNECT_ERROR,
         "OpenSSL/3.0.19: error:0A000102:SSL routines::unsupported protocol", 0, false, EstadoEnvio::NaoEnviado,
         "não aceitou TLS 1.2 ou mais novo"},
        {"a server certificate not trusted", CURLE_PEER_FAILED_VERIFICATION, "SSL certificate problem", 0, false,
         EstadoEnvio::NaoEnviado, "não é confiável"},
        {"the client certificate could not be set up", CURLE_SSL_CERTPROBLEM, "chave inválida", 0, true,
         EstadoEnvio::NaoEnviado, "Falha na conexão segura (TLS)"},
        {"no connection", CURLE_COULDNT_CONNECT, "Connection refused", 0, false, EstadoEnvio::NaoEnviado,
         "Não foi possível conectar ao servidor"},
        {"a host that does not resolve", CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host", 0, false,
         EstadoEnvio::NaoEnviado, "Não foi possível encontrar o servidor"},
        {"a connection that dropped halfway through the request", CURLE_SEND_ERROR, "Connection reset by peer",
         kTamanho / 2, false, EstadoEnvio::NaoEnviado, "caiu durante o envio"},
        {"a time-out before any byte went", CURLE_OPERATION_TIMEDOUT, "Connection timed out", 0, false,
         EstadoEnvio::NaoEnviado, "caiu durante o envio"},
        {"a time-out after the whole request", CURLE_OPERATION_TIMEDOUT, "Operation timed out", kTamanho, false,
         EstadoEnvio::SemResposta, "Tempo esgotado esperando a resposta"},
        {"closed after the whole request", CURLE_GOT_NOTHING, "Empty reply from server", kTamanho, false,
         EstadoEnvio::SemResposta, "fechou a conexão sem responder"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        FalhaCurl f;
        f.codigo = c.codigo;
        f.detalhe = c.detalhe;
        f.enviado = c.enviado;
        f.tamanho = kTamanho;
        f.erroDoContexto = c.erroDoContexto;
        const Envio e = envioInterrompido(f, "nfe.sefaz.test:443", 5000, confianca);
        EXPECT_EQ(static_cast<int>(e.estado), static_cast<int>(c.esperado)) << e.erro;
        EXPECT_NE(e.erro.find("nfe.sefaz.test:443"), std::string::npos) << e.erro;
        EXPECT_NE(e.erro.find(c.trecho), std::string::npos) << e.erro;
    }
}

// SSLType keeps its values, but nothing below TLS 1.2 is ever asked for: its default (TLS 1.1)
// and the choices that name no TLS version are raised to 1.2; only TLS 1.3 asks for more.
TEST(TransporteHttps, SslTypeBelowTls12IsRaisedTo12) {
    const struct {
        TSSLType tipo;
        int minima;
    } casos[] = {
        {TSSLType::LT_all, 12},     {TSSLType::LT_SSLv2, 12},   {TSSLType::LT_SSLv3, 12},   {TSSLType::LT_TLSv1, 12},
        {TSSLType::LT_TLSv1_1, 12}, {TSSLType::LT_TLSv1_2, 12}, {TSSLType::LT_TLSv1_3, 13}, {TSSLType::LT_SSHv2, 12},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.tipo));
        EXPECT_EQ(versaoTlsMinima(c.tipo), c.minima);
    }
}

} // namespace
} // namespace quillet::sefaz::teste
