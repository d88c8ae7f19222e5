// The entry point of the print module: `quillet-tool print` loads this shared module only when it
// runs, so the other commands start without Qt and its libraries.
#include "base/Sistema.h"
#include "tool/PrintCommand.h"

#include <iosfwd>
#include <span>
#include <string_view>

extern "C" QUILLET_EXPORTADO int quillet_tool_print(const std::string_view* args, std::size_t quantos,
                                                    std::ostream* out, std::ostream* err) {
    return quillet::tool::printCommand(std::span<const std::string_view>(args, quantos), *out, *err);
}
