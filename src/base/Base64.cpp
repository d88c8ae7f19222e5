#include "base/Base64.h"

#include <array>

namespace quillet::base {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 256> kValues = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return t;
}();

bool blank(char c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

} // namespace

std::string encodeBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned block = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += kAlphabet[block >> 18 & 63];
        out += kAlphabet[block >> 12 & 63];
        out += kAlphabet[block >> 6 & 63];
        out += kAlphabet[block & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        const unsigned block = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0u);
        out += kAlphabet[block >> 18 & 63];
        out += kAlphabet[block >> 12 & 63];
        out += rest == 2 ? kAlphabet[block >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> decodeBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned block = 0;
    int filled = 0;  // characters of the current quantum
    int padding = 0; // "=" seen; only more "=" may follow
    std::size_t symbols = 0;
    for (char c : text) {
        if (blank(c)) continue;
        ++symbols;
        if (c == '=') {
            if (filled < 2) return std::nullopt;
            ++padding;
            block <<= 6;
            if (++filled == 4) {
                out += static_cast<char>(block >> 16 & 0xFF);
                if (padding == 1) out += static_cast<char>(block >> 8 & 0xFF);
                filled = 0;
                block = 0;
            }
            continue;
        }
        const int v = kValues[static_cast<unsigned char>(c)];
        if (v < 0 || padding > 0) return std::nullopt;
        block = block << 6 | static_cast<unsigned>(v);
        if (++filled == 4) {
            out += static_cast<char>(block >> 16 & 0xFF);
            out += static_cast<char>(block >> 8 & 0xFF);
            out += static_cast<char>(block & 0xFF);
            filled = 0;
            block = 0;
        }
    }
    // A quantum left open, or padding that did not close one, is not Base64.
    if (symbols == 0 || filled != 0 || (padding > 0 && symbols % 4 != 0)) return std::nullopt;
    return out;
}

} // namespace quillet::base
