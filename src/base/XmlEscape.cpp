#include "base/XmlEscape.h"

namespace quillet::base {

std::string escapeXml(std::string_view text, XmlEscape mode) {
    const bool quotes = mode != XmlEscape::Text;
    const bool preserving = mode == XmlEscape::Preserving;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '"':
            if (quotes) {
                out += "&quot;";
                continue;
            }
            break;
        case '\'':
            if (quotes) {
                out += "&#39;";
                continue;
            }
            break;
        case '\r':
            if (preserving) {
                out += "&#13;";
                continue;
            }
            break;
        case '\n':
            if (preserving) {
                out += "&#10;";
                continue;
            }
            break;
        case '\t':
            if (preserving) {
                out += "&#9;";
                continue;
            }
            break;
        default:
            if (preserving && static_cast<unsigned char>(c) < 0x20) {
                out += '?';
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace quillet::base
