#pragma once

#include <string>
#include <string_view>

namespace quillet::print {

// Sends a PDF to a printer of the system's print service (CUPS) as one job named `titulo`, and
// waits only for the service to accept it, never for the paper. `nome` empty means the default
// printer. Throws std::runtime_error (Portuguese):
//   "Impressora \"X\" não encontrada" when the service does not know the name or is not running;
//   "Nenhuma impressora padrão definida no sistema";
//   "A impressora \"X\" recusou o <descricao>: <reason>" when the service refuses or drops the job
//   (`descricao` names the paper: "extrato", "DANFCe", "DANFE").
void enviarParaImpressora(std::string_view pdf, const std::string& nome, const std::string& titulo, int copias = 1,
                          const std::string& descricao = "extrato");

} // namespace quillet::print
