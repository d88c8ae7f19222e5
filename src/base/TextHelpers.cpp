#include "base/TextHelpers.h"

#include "base/ChaveAcesso.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

namespace quillet::base {

namespace {

constexpr std::array<std::pair<std::string_view, int>, 27> kStates{{
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53}, {"ES", 32}, {"GO", 52},
    {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15}, {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22},
    {"RJ", 33}, {"RN", 24}, {"RS", 43}, {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
}};

} // namespace

int ufToCuf(std::string_view uf) {
    for (const auto& [abbreviation, code] : kStates) {
        if (abbreviation == uf) return code;
    }
    return -1;
}

std::string_view cufToUf(int cUF) {
    for (const auto& [abbreviation, code] : kStates) {
        if (code == cUF) return abbreviation;
    }
    return {};
}

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string strZeroD(std::string_view s, int length) {
    std::string out(trim(s));
    int have = 0;
    for (unsigned char c : out) {
        // Continuation bytes (10xxxxxx) are skipped, so "ção" counts as 3 characters although it
        // has 5 bytes.
        if ((c & 0xC0) != 0x80) ++have;
    }
    // Because of the cap, strZeroD("1", 40) has 31 characters. Blank text becomes zeros only.
    if (have < length) out.append(static_cast<std::size_t>(std::min(length - have, 30)), '0');
    return out;
}

std::string seBranco(std::string_view s, std::string_view fallback) {
    // Blanks around a non-empty text stay, and `fallback` is not trimmed either.
    return std::string(trim(s).empty() ? fallback : s);
}

std::string retiraMascara(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '(':
        case ')':
        case '-':
        case '.':
        case '/':
        case '_':
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

namespace {

// Plain letter for a Latin-1 accented letter, 0 to keep the character, '/' to drop it.
char plainLetter(char32_t cp) {
    if ((cp >= 0xC0 && cp <= 0xC4) || cp == 0xE6) return 'A';
    if (cp >= 0xE0 && cp <= 0xE4) return 'a';
    if (cp >= 0xC8 && cp <= 0xCB) return 'E';
    if (cp >= 0xE8 && cp <= 0xEB) return 'e';
    if (cp >= 0xCC && cp <= 0xCF) return 'I';
    if (cp >= 0xEC && cp <= 0xEF) return 'i';
    if (cp >= 0xD2 && cp <= 0xD6) return 'O';
    if (cp >= 0xF2 && cp <= 0xF6) return 'o';
    if (cp >= 0xD9 && cp <= 0xDC) return 'U';
    if (cp >= 0xF9 && cp <= 0xFC) return 'u';
    if (cp == 0xC7) return 'C';
    if (cp == 0xE7) return 'c';
    if (cp == '/') return '/';
    return 0;
}

} // namespace

std::string filtraAcento(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        // Only one- and two-byte characters can be in the table; longer ones are copied.
        std::size_t len = 1;
        char32_t cp = b0;
        if ((b0 & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            len = 2;
            // Ç is C3 87: 3 shifted by 6, plus 7, is 0xC7, which maps to "C". A two-byte lead at
            // the very end of the text takes the next branch and is copied as one byte.
            cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        } else if (b0 >= 0x80) {
            len = (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 1;
            len = std::min(len, utf8.size() - i);
            // A value outside every range in plainLetter, so the whole sequence is copied
            // unchanged.
            cp = 0xFFFF;
        }
        const char plain = plainLetter(cp);
        if (plain == '/') {
            // dropped
        } else if (plain != 0) {
            out.push_back(plain);
        } else {
            out.append(utf8.substr(i, len));
        }
        i += len;
    }
    return out;
}

double simpleRoundTo(double value, int digit) {
    static constexpr double kPowers[] = {1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    // Negative digits are decimal places, positive ones tens and hundreds: digit 2 turns 1250 into
    // 1300. The table covers -6 to 6, and the offset of 6 makes the index start at zero.
    const double factor = digit >= -6 && digit <= 6 ? kPowers[digit + 6] : std::pow(10.0, digit);
    return std::trunc(value / factor + 0.5) * factor;
}

std::optional<std::string> formatFixed(double value, int decimals) {
    if (!std::isfinite(value)) return std::nullopt;
    if (decimals < 0) decimals = 0;
    // Shortest form that reads back as the same double, as scientific: "d.ddde±x".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    const std::size_t ePos = sci.find('e');
    int exponent = 0;
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    std::string digits;
    for (char c : sci.substr(0, ePos)) {
        if (c != '.') digits.push_back(c);
    }
    // value = 0.digits * 10^(exponent + 1). Keep the digits up to 10^-decimals.
    const long pointPos = exponent + 1; // digits before the decimal point
    const long keep = pointPos + decimals;
    std::string kept; // integer count of 10^-decimals, as decimal digits
    if (keep <= 0) {
        kept.assign(1, keep == 0 && digits[0] >= '5' ? '1' : '0');
    } else {
        if (static_cast<long>(digits.size()) < keep) digits.append(static_cast<std::size_t>(keep) - digits.size(), '0');
        kept = digits.substr(0, static_cast<std::size_t>(keep));
        if (static_cast<long>(digits.size()) > keep && digits[static_cast<std::size_t>(keep)] >= '5') {
            // add one, carrying
            std::size_t i = kept.size();
            while (i > 0) {
                --i;
                if (kept[i] == '9') {
                    kept[i] = '0';
                } else {
                    ++kept[i];
                    break;
                }
                if (i == 0) kept.insert(kept.begin(), '1');
            }
        }
    }
    if (static_cast<long>(kept.size()) <= decimals)
        kept.insert(0, static_cast<std::size_t>(decimals) + 1 - kept.size(), '0');
    std::string out;
    const bool isZero = kept.find_first_not_of('0') == std::string::npos;
    if (negative && !isZero) out.push_back('-');
    out.append(kept, 0, kept.size() - static_cast<std::size_t>(decimals));
    if (decimals > 0) {
        out.push_back('.');
        out.append(kept, kept.size() - static_cast<std::size_t>(decimals));
    }
    return out;
}

std::optional<double> parseDecimal(std::string_view s) {
    // Validate the shape first, then hand a normalised copy to from_chars.
    char buf[128];
    if (s.empty() || s.size() >= sizeof buf) return std::nullopt;
    std::size_t n = 0;
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') {
        if (s[i] == '-') buf[n++] = '-';
        ++i;
    }
    std::size_t mantissaDigits = 0;
    bool separator = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            buf[n++] = c;
            ++mantissaDigits;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
            buf[n++] = '.';
        } else {
            break;
        }
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
        buf[n++] = 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) buf[n++] = s[i++];
        std::size_t expDigits = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++expDigits)
            buf[n++] = s[i];
        if (expDigits == 0 || i != s.size()) return std::nullopt;
    }
    double value = 0;
    const auto res = std::from_chars(buf, buf + n, value);
    if (res.ec != std::errc() || res.ptr != buf + n || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool isChaveAcesso(std::string_view chave) {
    // The length is in bytes and nothing is stripped, so a key with blanks or a mask fails.
    return chave.size() == 44 && std::all_of(chave.begin(), chave.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int> parseInteger(std::string_view s) {
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // Once the plus is removed, from_chars would read "+-5" as -5, so a second sign is refused
        // here.
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;
    }
    int value = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end pointer must reach the end of the text, which refuses "12a"; 2147483648 fails as out
    // of range.
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<ChaveAcesso> ChaveAcesso::de(std::string_view texto) {
    if (!isChaveAcesso(texto)) return std::nullopt;
    return ChaveAcesso(std::string(texto));
}

} // namespace quillet::base
