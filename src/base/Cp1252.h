#pragma once

#include <string>
#include <string_view>

// Windows-1252 at the program's boundaries. Text inside the program is UTF-8; the sale tables,
// CFe.ini, the per-sale records and the Integrador request files are single-byte Windows-1252.
namespace quillet::base {

// UTF-8 to Windows-1252. A character the code page cannot hold becomes "?", and so does every
// byte of malformed UTF-8, so the result always has one byte per character of the input.
[[nodiscard]] std::string toCp1252(std::string_view utf8);

// Windows-1252 to UTF-8. Never fails: the five positions the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 control of the same number, as Windows does.
[[nodiscard]] std::string fromCp1252(std::string_view cp1252);

// Reads bytes that should be UTF-8 but may not be: valid UTF-8 sequences are kept and every
// byte that is not part of one is taken as Windows-1252. A leading UTF-8 byte-order mark is
// dropped. Always returns valid UTF-8.
[[nodiscard]] std::string decodeUtf8OrCp1252(std::string_view bytes);

// The code point at `pos` of UTF-8 text, advancing `pos` past it; a byte that does not start a
// valid sequence gives U+FFFD and advances by one.
[[nodiscard]] char32_t nextCodePoint(std::string_view utf8, std::size_t& pos);

// The Windows-1252 byte of a code point, or 0 when the code page has none (U+0000 aside).
[[nodiscard]] unsigned char cp1252ByteOf(char32_t codePoint);

// Appends a code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// Number of characters (code points) in valid UTF-8 text.
[[nodiscard]] std::size_t utf8Length(std::string_view utf8);

// The text with every byte that is not part of a valid UTF-8 sequence replaced by U+FFFD, so
// whatever reaches a peer that checks its input is UTF-8.
[[nodiscard]] std::string validUtf8(std::string_view bytes);

// The first `count` characters of UTF-8 text, never a part of one: a limit set in characters
// must not leave half a character at the end ("ação" cut at 2 is "aç", not "a\xC3"). Bytes that
// are not valid UTF-8 count as one character each.
[[nodiscard]] std::string firstCharacters(std::string_view utf8, std::size_t count);

// Upper case of Windows-1252 text, accented letters included (á to Á, ÿ to Ÿ); ß and µ stay.
[[nodiscard]] std::string upperCp1252(std::string_view cp1252);

} // namespace quillet::base
