#pragma once

#include <string>
#include <string_view>

namespace quillet::mfe {

// The text's lines (ended by CR LF, CR or LF) each followed by CR LF: how the program stores the
// MF-e's documents and sends their XML in a result line. Empty text stays empty.
[[nodiscard]] std::string comLinhasCrLf(std::string_view texto);

} // namespace quillet::mfe
