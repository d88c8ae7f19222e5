#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace quillet::tool {

// `print extrato [--resumido] [--cancel CANC.xml] AUTHORIZED.xml (--pdf OUT.pdf | --impressora
// NOME) [--largura N]`; `args` starts after "print". Renders the extrato of an authorized CF-e
// (the cancellation extrato with --cancel) headless, on the offscreen platform, to a PDF file or
// a printer of the system's print service. The path written goes to `out`.
// Returns 0 on success, 1 when a document cannot be read or printing fails (message on `err`),
// 2 on bad arguments.
int printCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace quillet::tool
