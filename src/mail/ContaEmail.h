#pragma once

#include "base/Result.h"

#include <array>
#include <string>
#include <string_view>

namespace quillet::config {
class Settings;
}

namespace quillet::mail {

// The SMTP hosts of "Servidor / Host", in the order of the list; `edtServidor` holds the index,
// 2 by default.
inline constexpr std::array<std::string_view, 10> kServidoresSmtp = {
    "smtp.mail.yahoo.com", "smtp-mail.outlook.com", "smtp.gmail.com",  "smtp.office365.com", "smtp.zoho.com",
    "smtp.mail.me.com",    "smtp.aol.com",          "smtp.uol.com.br", "smtp.bol.com.br",    "smtp.terra.com.br",
};

// How the messages leave: the server and the login of the section `Email`.
struct ContaEmail {
    std::string host;
    int porta = 587;
    std::string usuario;       // login name, and the sender's address
    std::string senha;         // never shown, logged or put in a message
    std::string remetente;     // the sender's display name
    bool confirmacao = false;  // ask for a reading confirmation
    bool startTls = false;     // "Requer Autenticação": TLS after connecting
    bool tlsImplicito = false; // "Autenticação SSL": TLS from the start
};

// The host `edtServidor` names: a number is an index into kServidoresSmtp (empty when outside
// it), any other text is a host typed by the person, trimmed.
[[nodiscard]] std::string servidorDaConfiguracao(std::string_view edtServidor);

// A host name or an IP address (IPv6 between brackets): letters, digits, "-", "." and ":" only,
// so a typed host cannot change the address the program connects to beyond the host itself.
[[nodiscard]] bool hostValido(std::string_view host);

// The account of the settings, checked: a known or valid host, a port from 1 to 65535, and a
// login name that is an e-mail address (it is the sender's address). Errors are Portuguese and
// name the field.
[[nodiscard]] Result<ContaEmail, std::string> contaDaConfiguracao(const config::Settings& settings);

} // namespace quillet::mail
