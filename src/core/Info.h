#pragma once

#include <string_view>

namespace quillet::core {

// The program version, as "major.minor.patch".
std::string_view version();

} // namespace quillet::core
