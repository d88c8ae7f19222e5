#pragma once

#include <filesystem>
#include <string>

namespace quillet::base {
class Clock;
}

// Session numbers of the MF-e calls and the trace of the last request sent, kept in the section
// CONTROLEMFE of CFe.ini so that numbers keep growing across restarts.
namespace quillet::mfe {

// The next session number: SESSAO + 1 (1 when missing or not a number), written back at once.
// Throws std::runtime_error when CFe.ini cannot be written.
[[nodiscard]] int getNumeroSessao(const std::filesystem::path& cfeIni);

// Writes SESSAO, IDENTIFICADOR, DATA (the clock's local "dd/mm/yyyy hh:nn:ss") and
// TIPOMOVIMENTO ("P", "VD", "VC" or "C"). Throws std::runtime_error when CFe.ini cannot be
// written.
void setControleMfe(const std::filesystem::path& cfeIni, int sessao, int identificador,
                    const std::string& tipoMovimento, const base::Clock& relogio);

} // namespace quillet::mfe
