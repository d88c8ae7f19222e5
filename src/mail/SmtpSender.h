#pragma once

#include "mail/ContaEmail.h"
#include "net/TrustStore.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::mail {

// What the sender is doing, numbered as the mailing window's progress bar shows it (0 to 12).
enum class Etapa {
    Inicio = 0,
    Cabecalho = 1,
    PartesMime = 2,
    Login = 3,
    InicioEnvio = 4,
    Destinatarios = 5,
    Copias = 6,
    CopiasOcultas = 7,
    ResponderPara = 8,
    Dados = 9,
    Logout = 10,
    Fim = 11,
    Erro = 12,
};

// The status text of a stage ("Logando no servidor de e-mail."); empty for PartesMime and Erro,
// where the label keeps what it shows.
[[nodiscard]] std::string_view textoDaEtapa(Etapa etapa);

// One message to one recipient.
struct Email {
    std::string destinatario;
    std::string nomeDestinatario;
    std::string assunto;
    std::string html;
    std::vector<std::filesystem::path> anexos;
};

struct ResultadoEnvio {
    bool enviado = false;
    int tentativas = 0;
    // Portuguese, naming the server and what it answered; never holds the password.
    std::string erro;
};

// Sends messages through the account's SMTP server with libcurl: TLS from the start (smtps) with
// "Autenticação SSL", STARTTLS with "Requer Autenticação" (and always when there is a password
// to send, so it never crosses the network in clear), login when there is a password, the
// server's certificate verified against the trust store. Each message is a multipart/mixed MIME
// message: the HTML body (UTF-8) and the attachments in Base64, high priority, and
// Disposition-Notification-To with the sender's address when a reading confirmation is asked.
//
// Synchronous and thread-agnostic: the window calls it from a worker, the command line directly.
class SmtpSender {
public:
    static constexpr int kTentativas = 3;

    SmtpSender(ContaEmail conta, net::TrustStore trust);

    // The pause before another attempt (2 s) and the time allowed to connect and for each server
    // answer (30 s).
    void setPausaEntreTentativas(std::chrono::milliseconds pausa) { m_pausa = pausa; }
    void setTempoLimite(std::chrono::milliseconds limite) { m_tempoLimite = limite; }

    // Sends one message, up to kTentativas attempts when the failure may pass (no connection, a
    // time-out, a 4xx answer); a refusal (wrong password, unknown recipient, untrusted
    // certificate) is final. `aoMudarEtapa` hears each stage, on the calling thread. When
    // `cancelar` becomes true the transfer stops and the result says so.
    [[nodiscard]] ResultadoEnvio enviar(const Email& email, const std::function<void(Etapa)>& aoMudarEtapa = {},
                                        const std::atomic<bool>* cancelar = nullptr) const;

    [[nodiscard]] const ContaEmail& conta() const { return m_conta; }

private:
    struct Tentativa;
    [[nodiscard]] Tentativa tentar(const Email& email, const std::function<void(Etapa)>& aoMudarEtapa,
                                   const std::atomic<bool>* cancelar) const;
    [[nodiscard]] std::string semSenha(std::string text) const;

    ContaEmail m_conta;
    net::TrustStore m_trust;
    std::chrono::milliseconds m_pausa{2000};
    std::chrono::milliseconds m_tempoLimite{30000};
};

// One message of the same subject, body and attachments for each recipient, in order; a failure
// goes on with the next recipient.
struct Lote {
    std::vector<std::string> destinatarios;
    std::string nomeDestinatario;
    std::string assunto;
    std::string html;
    std::vector<std::filesystem::path> anexos;
};

struct ResultadoDestinatario {
    std::string destinatario;
    ResultadoEnvio resultado;
};

// Hears a batch as it goes (on the sending thread).
class ObservadorEnvio {
public:
    virtual ~ObservadorEnvio() = default;
    virtual void antesDaMensagem(const std::string& destinatario, const std::string& assunto) {
        (void)destinatario;
        (void)assunto;
    }
    virtual void etapa(Etapa etapa) { (void)etapa; }
    virtual void depoisDaMensagem(const std::string& destinatario, const ResultadoEnvio& resultado) {
        (void)destinatario;
        (void)resultado;
    }
};

// A missing attachment stops the batch before anything is sent (the accountant would otherwise
// get a message without the archive and nobody would know): the result is that error for every
// recipient, and the observer hears it for each (depoisDaMensagem) as for a failed message.
[[nodiscard]] std::vector<ResultadoDestinatario> enviarLote(const SmtpSender& sender, const Lote& lote,
                                                            ObservadorEnvio& observador,
                                                            const std::atomic<bool>* cancelar = nullptr);

} // namespace quillet::mail
