#pragma once

#include <string_view>

namespace quillet::base {

// A named step of an operation where a crash test may end the process. When the environment
// variable QUILLET_MATAR_EM names this step ("xml-gravado", or "xml-gravado:3" for its third
// pass), the process ends itself at once there (SIGKILL; TerminateProcess on Windows): nothing is
// flushed, nothing cleaned up, exactly as a power cut or `kill -9` would leave it. Without the variable it does
// nothing.
void pontoDeParada(std::string_view passo);

} // namespace quillet::base
