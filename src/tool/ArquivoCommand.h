#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace quillet::tool {

// `arquivo --home DIR --de YYYY-MM-DD --ate YYYY-MM-DD [--enviar] [--key-file ARQ]`: builds the
// period's archive of fiscal XML as the mailing window's "Capturar Arquivos" does and prints its
// path and files as JSON; with --enviar, mails it to the accountant's addresses of the settings,
// one message each. 0 when every message was accepted by the server (or, without --enviar, when
// the archive was built), 1 otherwise.
int arquivoCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace quillet::tool
