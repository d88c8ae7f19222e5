#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillet::sale {

// Splits text into lines. CR LF, a lone CR and a lone LF each end a line (the ERP's text comes
// through XML, whose parsers turn CR LF into LF). A final line end does not start another line,
// so "a\r\n" is one line and "" is none.
[[nodiscard]] std::vector<std::string> splitLines(std::string_view text);

// One sale message: the lines of text that describe a pending sale, as UTF-8.
class SaleMessage {
public:
    // The ERP service's answer. It is closed with one more line end before it is split, so an
    // empty answer is one empty line and an answer ending with a line break gets an empty last
    // line (an item line with every field empty).
    [[nodiscard]] static SaleMessage fromServiceText(std::string_view utf8);
    // The test file's content; an empty file has no line, a trailing line break is harmless.
    [[nodiscard]] static SaleMessage fromTestFile(std::string_view utf8);
    [[nodiscard]] static SaleMessage fromLines(std::vector<std::string> lines);

    // No sale is pending: there is no line, or line 1 is exactly "sem".
    [[nodiscard]] bool nothingPending() const;

    [[nodiscard]] const std::vector<std::string>& lines() const { return m_lines; }

private:
    explicit SaleMessage(std::vector<std::string> lines) : m_lines(std::move(lines)) {}
    std::vector<std::string> m_lines;
};

} // namespace quillet::sale
