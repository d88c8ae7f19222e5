#include "tool/ToolSupport.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace quillet::tool {

Result<std::string, std::string> readWholeFile(std::string_view path) {
    std::ifstream in{std::string(path), std::ios::binary};
    if (!in) return fail("não foi possível abrir '" + std::string(path) + "': " + std::strerror(errno));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return fail("erro ao ler '" + std::string(path) + "'");
    return buffer.str();
}

} // namespace quillet::tool
