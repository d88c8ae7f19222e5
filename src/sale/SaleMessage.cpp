#include "sale/SaleMessage.h"

namespace quillet::sale {

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // Steps over the LF of a CR LF pair, so "a\r\nb" gives two lines, not an empty one between
        // them.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

SaleMessage SaleMessage::fromServiceText(std::string_view utf8) {
    std::string closed(utf8);
    closed += "\r\n";
    return SaleMessage(splitLines(closed));
}

SaleMessage SaleMessage::fromTestFile(std::string_view utf8) {
    return SaleMessage(splitLines(utf8));
}

SaleMessage SaleMessage::fromLines(std::vector<std::string> lines) {
    return SaleMessage(std::move(lines));
}

bool SaleMessage::nothingPending() const {
    return m_lines.empty() || m_lines.front() == "sem";
}

} // namespace quillet::sale
