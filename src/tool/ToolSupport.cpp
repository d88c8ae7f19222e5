/*
 * Turns a base::FileError thrown while reading into an error value holding its message; other
 * exceptions pass through.
 */
#include "tool/ToolSupport.h"

#include "base/FileIO.h"

namespace quillet::tool {

Result<std::string, std::string> readWholeFile(std::string_view path) {
    try {
        return base::readFileBytes(std::string(path));
    } catch (const base::FileError& e) {
        return fail(std::string(e.what()));
    }
}

} // namespace quillet::tool
