#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace quillet::tool {

// `print extrato|danfce|danfe ...`; `args` starts after "print". Renders a receipt headless, on
// the offscreen platform, to a PDF file or a printer of the system's print service:
//   extrato [--resumido] [--cancel CANC.xml] AUTORIZADO.xml      the CF-e extrato
//   danfce [--resumido] [--cancelado] NFCE.xml                   the DANFCe (sale or cancellation)
//   danfe [--evento EVENTO.xml] [--cancelada] NFE.xml            the A4 DANFE, or the event print
// each followed by (--pdf OUT.pdf | --impressora NOME), and --largura N for the rolls. The path
// written goes to `out`. Returns 0 on success, 1 when a document cannot be read or printing
// fails (message on `err`), 2 on bad arguments.
int printCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace quillet::tool
