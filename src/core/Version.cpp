#include "core/Version.h"

#include "core/Info.h"

namespace quillet::core {

std::string_view version() {
    return kVersion;
}

} // namespace quillet::core
