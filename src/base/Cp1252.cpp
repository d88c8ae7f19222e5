#include "base/Cp1252.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace quillet::base {
namespace {

bool isAscii(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Length of the valid UTF-8 sequence at the start of s, or 0 when the first byte does not start
// one (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t validUtf8Sequence(std::string_view s, char32_t* codePoint = nullptr) {
    if (s.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) {
        if (codePoint) *codePoint = b0;
        return 1;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < len) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (codePoint) *codePoint = cp;
    return len;
}

void appendCodePointUtf8Impl(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The code page's mapping: the UTF-8 form of every byte, and the byte of every code point up to
// the highest one the code page holds (U+2122). 0x00-0x7F is ASCII and 0xA0-0xFF Latin-1; only
// 0x80-0x9F differ, by Microsoft's published table, with the five bytes it leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) read as the C1 control of the same number, as Windows reads them. A
// table, not iconv: the same on every system, and no call per text, which the sale intake cannot
// afford.
class Cp1252Tables {
public:
    static const Cp1252Tables& instance() {
        static const Cp1252Tables tables;
        return tables;
    }
    std::string_view utf8Of(unsigned char byte) const { return {m_utf8[byte].data(), m_utf8Size[byte]}; }
    // The byte for a code point, or 0 when the code page has no such character (U+0000 is
    // handled by the caller).
    unsigned char byteOf(char32_t cp) const { return cp < m_byte.size() ? m_byte[cp] : 0; }

private:
    static constexpr char32_t kDe80a9F[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };

    Cp1252Tables() {
        m_byte.fill(0);
        for (int b = 0; b < 256; ++b) {
            const char32_t cp = b >= 0x80 && b < 0xA0 ? kDe80a9F[b - 0x80] : static_cast<char32_t>(b);
            std::string bytes;
            appendCodePointUtf8Impl(bytes, cp);
            std::copy(bytes.begin(), bytes.end(), m_utf8[b].begin());
            m_utf8Size[b] = static_cast<unsigned char>(bytes.size());
            if (cp < m_byte.size()) m_byte[cp] = static_cast<unsigned char>(b);
        }
    }

    std::array<std::array<char, 4>, 256> m_utf8{};
    std::array<unsigned char, 256> m_utf8Size{};
    std::array<unsigned char, 0x2123> m_byte{};
};

} // namespace

std::string toCp1252(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    const auto& tables = Cp1252Tables::instance();
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        // ASCII runs are copied as they are.
        std::size_t run = i;
        while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) < 0x80)
            ++run;
        out.append(utf8.substr(i, run - i));
        if (run == utf8.size()) break;
        char32_t cp = 0;
        const std::size_t len = validUtf8Sequence(utf8.substr(run), &cp);
        const unsigned char byte = len == 0 ? 0 : tables.byteOf(cp);
        out.push_back(byte != 0 ? static_cast<char>(byte) : '?');
        i = run + (len > 0 ? len : 1);
    }
    return out;
}

std::string fromCp1252(std::string_view cp1252) {
    if (isAscii(cp1252)) return std::string(cp1252);
    const auto& tables = Cp1252Tables::instance();
    std::string out;
    out.reserve(cp1252.size() * 2);
    std::size_t i = 0;
    while (i < cp1252.size()) {
        std::size_t run = i;
        while (run < cp1252.size() && static_cast<unsigned char>(cp1252[run]) < 0x80)
            ++run;
        out.append(cp1252.substr(i, run - i));
        if (run == cp1252.size()) break;
        out.append(tables.utf8Of(static_cast<unsigned char>(cp1252[run])));
        i = run + 1;
    }
    return out;
}

std::string decodeUtf8OrCp1252(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::string out;
    out.reserve(bytes.size());
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) { // the usual case, without the call
            ++i;
            continue;
        }
        const std::size_t len = validUtf8Sequence(bytes.substr(i));
        if (len > 0) {
            i += len;
            continue;
        }
        out.append(bytes.substr(runStart, i - runStart));
        out += fromCp1252(bytes.substr(i, 1));
        runStart = ++i;
    }
    out.append(bytes.substr(runStart));
    return out;
}

char32_t nextCodePoint(std::string_view utf8, std::size_t& pos) {
    char32_t cp = 0;
    const std::size_t len = validUtf8Sequence(utf8.substr(pos), &cp);
    pos += len > 0 ? len : 1;
    return len > 0 ? cp : U'\uFFFD';
}

unsigned char cp1252ByteOf(char32_t codePoint) {
    return Cp1252Tables::instance().byteOf(codePoint);
}

void appendUtf8(std::string& out, char32_t codePoint) {
    appendCodePointUtf8Impl(out, codePoint);
}

std::size_t utf8Length(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

std::string validUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        const char32_t cp = nextCodePoint(bytes, pos);
        if (cp == U'\uFFFD' && pos - start == 1) {
            appendUtf8(out, cp);
        } else {
            out.append(bytes.substr(start, pos - start));
        }
    }
    return out;
}

std::string firstCharacters(std::string_view utf8, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < utf8.size(); ++n)
        (void)nextCodePoint(utf8, pos);
    return std::string(utf8.substr(0, pos));
}

std::string upperCp1252(std::string_view cp1252) {
    std::string out(cp1252);
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
            ch = static_cast<char>(c - 0x20);
        } else if (c == 0x9A || c == 0x9C || c == 0x9E) { // š œ ž
            ch = static_cast<char>(c - 0x10);
        } else if (c == 0xFF) { // ÿ
            ch = static_cast<char>(0x9F);
        }
    }
    return out;
}

} // namespace quillet::base
