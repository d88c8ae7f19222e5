#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace quillet::tool {

// `retorno "LINE"`: the MF-e answer line decoded, as JSON.
int retornoCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace quillet::tool
