#include "config/RichText.h"

#include "base/Cp1252.h"

#include <cctype>
#include <charconv>

namespace quillet::config {
std::string linesToRtf(const std::vector<std::string>& lines) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Courier New;}}\r\n\\f0\\fs20 ";
    for (const std::string& line : lines) {
        for (std::size_t pos = 0; pos < line.size();) {
            const char32_t cp = base::nextCodePoint(line, pos);
            // These three are printable ASCII too, so they must be caught before the next branch,
            // or they would act as groups and control words in the output.
            if (cp == '\\' || cp == '{' || cp == '}') {
                out.push_back('\\');
                out.push_back(static_cast<char>(cp));
            } else if (cp >= 0x20 && cp < 0x80) {
                out.push_back(static_cast<char>(cp));
            } else if (const unsigned char b = base::cp1252ByteOf(cp); b != 0) {
                out += "\\'";
                out.push_back(kHex[b >> 4]);
                out.push_back(kHex[b & 15]);
            } else if (cp <= 0xFFFF) {
                // Signed 16-bit, then "?" for readers that do not know \u.
                const long n = cp > 32767 ? static_cast<long>(cp) - 65536 : static_cast<long>(cp);
                out += "\\u" + std::to_string(n) + "?";
            } else {
                out.push_back('?');
            }
        }
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

bool looksLikeRtf(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text.starts_with("{\\rtf");
}

std::string rtfToPlainText(std::string_view rtf) {
    std::string out;
    std::string pendingBytes; // \'xx bytes, Windows-1252, converted together
    auto flushBytes = [&] {
        out += base::fromCp1252(pendingBytes);
        pendingBytes.clear();
    };
    // Group depths at which a skipped destination started.
    int depth = 0;
    int skipDepth = -1;
    int skipAfterUnicode = 0;
    for (std::size_t i = 0; i < rtf.size();) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            ++i;
            if (skipDepth < 0 && rtf.substr(i).starts_with("\\*")) skipDepth = depth;
            continue;
        }
        if (c == '}') {
            if (skipDepth == depth) skipDepth = -1;
            --depth;
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            if (skipDepth < 0) {
                if (skipAfterUnicode > 0)
                    --skipAfterUnicode;
                else
                    pendingBytes.push_back(c);
            }
            ++i;
            continue;
        }
        // A control symbol or word.
        ++i;
        if (i >= rtf.size()) break;
        const char s = rtf[i];
        if (s == '\\' || s == '{' || s == '}') {
            if (skipDepth < 0) pendingBytes.push_back(s);
            ++i;
            continue;
        }
        if (s == '\'') {
            unsigned value = 0;
            if (i + 2 < rtf.size() + 1) {
                std::from_chars(rtf.data() + i + 1, rtf.data() + std::min(i + 3, rtf.size()), value, 16);
            }
            i += 3;
            if (skipDepth < 0) {
                if (skipAfterUnicode > 0)
                    --skipAfterUnicode;
                else
                    pendingBytes.push_back(static_cast<char>(value));
            }
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(s))) {
            ++i;
            continue;
        }
        std::size_t w = i;
        while (w < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[w])))
            ++w;
        const std::string_view word = rtf.substr(i, w - i);
        long param = 0;
        bool hasParam = false;
        std::size_t p = w;
        if (p < rtf.size() && (rtf[p] == '-' || std::isdigit(static_cast<unsigned char>(rtf[p])))) {
            const auto res = std::from_chars(rtf.data() + p, rtf.data() + rtf.size(), param);
            hasParam = res.ec == std::errc();
            p = static_cast<std::size_t>(res.ptr - rtf.data());
            if (p == w) ++p;
        }
        if (p < rtf.size() && rtf[p] == ' ') ++p; // the delimiter belongs to the word
        i = p;
        if (skipDepth >= 0) continue;
        if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" || word == "pict") {
            skipDepth = depth;
        } else if (word == "par" || word == "line") {
            flushBytes();
            out += "\r\n";
        } else if (word == "tab") {
            pendingBytes.push_back('\t');
        } else if (word == "u" && hasParam) {
            flushBytes();
            base::appendUtf8(out, static_cast<char32_t>(param < 0 ? param + 65536 : param));
            skipAfterUnicode = 1;
        }
    }
    flushBytes();
    return out;
}

} // namespace quillet::config
