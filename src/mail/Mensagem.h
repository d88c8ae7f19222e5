#pragma once

#include "base/Result.h"
#include "mail/Periodo.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::mail {

// The addresses of "{ Para }": cut at ";", blanks around each trimmed, empty pieces (";;", a final
// ";") skipped, repeated ones sent once. Every address is checked before anything is sent. Errors:
// kInformeDestinatario when no address remains, kEmailInvalido when the text has no "@" at all, and
// kEmailInvalido + ": " + the address for the first address that is not one.
[[nodiscard]] Result<std::vector<std::string>, std::string> lerDestinatarios(std::string_view para);

// A plain address "local@dominio.tld": one "@", no blanks, quotes, angle brackets or control
// characters, a domain of dot-separated labels with at least one dot.
[[nodiscard]] bool enderecoValido(std::string_view endereco);

// "Arquivo XML Ref.: 01/11/2025 a 30/11/2025".
[[nodiscard]] std::string assuntoDoArquivo(const Periodo& periodo);

// The subject of the messages: the typed one when there is one; when the field is empty and the
// period's archive is attached (`periodoAnexado`), the archive's subject; otherwise
// kInformeAssunto.
[[nodiscard]] Result<std::string, std::string> assuntoDoEnvio(std::string_view digitado,
                                                              const std::optional<Periodo>& periodoAnexado);

// The HTML body: every line of the text (escaped for HTML) followed by "<br/>".
[[nodiscard]] std::string corpoHtml(std::string_view texto);

// A header value for a message: control characters (a typed line break among them) become
// blanks, so nothing typed can add a header; text beyond ASCII is written as RFC 2047 encoded
// words in UTF-8.
[[nodiscard]] std::string textoDeCabecalho(std::string_view texto);
// "Nome" <endereco>, or just <endereco> without a name.
[[nodiscard]] std::string enderecoComNome(std::string_view nome, std::string_view endereco);

} // namespace quillet::mail
