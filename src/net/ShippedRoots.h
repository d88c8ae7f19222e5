#pragma once

#include <string_view>

namespace quillet::net {

// The PEM text of the roots shipped inside the program (built from src/net/certs).
[[nodiscard]] std::string_view shippedRootsPem();

} // namespace quillet::net
