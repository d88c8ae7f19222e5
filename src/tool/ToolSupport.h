#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>

namespace quillet::tool {

// The whole content of a file, or a Portuguese message saying why it could not be read.
[[nodiscard]] Result<std::string, std::string> readWholeFile(std::string_view path);

} // namespace quillet::tool
