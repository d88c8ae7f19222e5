#pragma once

#include <string>
#include <string_view>
#include <vector>

// The little RTF the program needs: Log.txt is written as rich text, one paragraph per line of
// the log pane, and the test file venda.txt may arrive as rich text.
namespace quillet::config {

// A minimal RTF document with one paragraph per line (UTF-8 in, Windows-1252 escapes out;
// characters outside the code page as \uN).
[[nodiscard]] std::string linesToRtf(const std::vector<std::string>& lines);

// True when the text starts as an RTF document does.
[[nodiscard]] bool looksLikeRtf(std::string_view text);

// The plain text of an RTF document (UTF-8, paragraphs ended by CR LF): \par and \line end a
// line, \'xx and \uN give characters, destinations such as font and colour tables are skipped.
[[nodiscard]] std::string rtfToPlainText(std::string_view rtf);

} // namespace quillet::config
