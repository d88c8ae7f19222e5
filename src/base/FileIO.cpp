#include "base/FileIO.h"

#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "base/Sistema.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace quillet::base {
std::string readFileBytes(const std::filesystem::path& path) {
    auto bytes = so::lerArquivo(path);
    if (!bytes) throw FileError(bytes.error());
    return std::move(*bytes);
}

void writeFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
    if (auto written = writeFileAtomically(path, bytes); !written) throw FileError(written.error());
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    // Needs both `i` and `i + 1` inside the input.
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (char32_t(a) << 8 | b) : (char32_t(b) << 8 | a);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600. The extra step then
                // skips the low half.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Only the unpaired unit is replaced; the one after it is read afresh in the next round.
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    if (i < bytes.size()) appendUtf8(out, 0xFFFD);
    return out;
}

} // namespace quillet::base
