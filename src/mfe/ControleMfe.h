#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace quillet::base {
class Clock;
}

// Session numbers of the MF-e calls and the trace of the last request sent, kept in the section
// CONTROLEMFE of CFe.ini so that numbers keep growing across restarts.
namespace quillet::mfe {

// Session numbers have six digits: they run from 1 to 999999 and then start over at 1.
inline constexpr int kMaiorSessao = 999999;

// The next session number, written back at once: SESSAO + 1, 1 after 999999 and when there is
// no SESSAO yet. A session in `emUso` (one whose answer a pending sale still waits for) is
// skipped. A SESSAO that is not a number in the range would send the count back to numbers the
// MF-e has seen: the count goes on from a number drawn from the clock instead. Throws
// std::runtime_error when CFe.ini cannot be written.
[[nodiscard]] int getNumeroSessao(const std::filesystem::path& cfeIni, const base::Clock& relogio,
                                  const std::set<int>& emUso = {});

// Writes SESSAO, IDENTIFICADOR, DATA (the clock's local "dd/mm/yyyy hh:nn:ss") and
// TIPOMOVIMENTO ("P", "VD", "VC" or "C"). Throws std::runtime_error when CFe.ini cannot be
// written.
void setControleMfe(const std::filesystem::path& cfeIni, int sessao, int identificador,
                    const std::string& tipoMovimento, const base::Clock& relogio);

} // namespace quillet::mfe
