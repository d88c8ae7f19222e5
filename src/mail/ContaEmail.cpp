#include "mail/ContaEmail.h"

#include "base/TextHelpers.h"
#include "config/Settings.h"
#include "mail/Mensagem.h"

#include <algorithm>
#include <cctype>

namespace quillet::mail {

std::string servidorDaConfiguracao(std::string_view edtServidor) {
    const std::string_view text = base::trim(edtServidor);
    if (const auto index = config::parseSettingInteger(text)) {
        if (*index < 0 || *index >= static_cast<int>(kServidoresSmtp.size())) return {};
        return std::string(kServidoresSmtp[static_cast<std::size_t>(*index)]);
    }
    return std::string(text);
}

bool hostValido(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    if (host.front() == '[') {
        if (host.back() != ']' || host.size() < 4) return false;
        const std::string_view inner = host.substr(1, host.size() - 2);
        return std::all_of(inner.begin(), inner.end(),
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
    }
    if (host.front() == '-' || host.front() == '.') return false;
    return std::all_of(host.begin(), host.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; });
}

Result<ContaEmail, std::string> contaDaConfiguracao(const config::Settings& settings) {
    using config::Key;
    ContaEmail conta;
    conta.host = servidorDaConfiguracao(settings.text(Key::edtServidor));
    if (conta.host.empty()) return fail(std::string("Informe o servidor de e-mail (Servidor / Host)"));
    if (!hostValido(conta.host)) return fail("Servidor de e-mail inválido: " + conta.host);
    const std::string_view porta = base::trim(settings.text(Key::edtPorta));
    const auto port = base::parseInteger(porta);
    if (!port || *port < 1 || *port > 65535) return fail("Porta inválida: " + std::string(porta));
    conta.porta = *port;
    conta.usuario = std::string(base::trim(settings.text(Key::edtUserName)));
    if (!enderecoValido(conta.usuario))
        return fail(std::string("Informe em UserName o endereço de e-mail do remetente, que é também o login"));
    conta.senha = settings.text(Key::edtPassword);
    conta.remetente = settings.text(Key::edtRemetente);
    conta.confirmacao = settings.flag(Key::cbConfirmacao);
    conta.startTls = settings.flag(Key::cbAutentic);
    conta.tlsImplicito = settings.flag(Key::cbSSL);
    return conta;
}

} // namespace quillet::mail
