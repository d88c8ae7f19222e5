#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace quillet::tool {

// `sale parse [--nfe] [--nfce] [--prod-linha2] [--regime simples|normal] [--service] FILE`.
// Prints one JSON object on `out`. Returns 0 when the sale was loaded, refused or nothing is
// pending; 2 on a conversion error (its message on `err`); 1 on any other failure.
int saleParse(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace quillet::tool
