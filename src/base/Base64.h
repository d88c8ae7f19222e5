#pragma once

#include <optional>
#include <string>
#include <string_view>

// Base64 with the standard alphabet and "=" padding (RFC 4648, section 4): how the MF-e carries
// its documents, how XML signatures carry digests and certificates, how CFe.ini keeps secrets.
namespace quillet::base {

// The bytes as Base64 on one line, padded.
[[nodiscard]] std::string encodeBase64(std::string_view bytes);

// The bytes of a Base64 text. Line breaks, spaces and tabs anywhere are ignored (documents wrap
// long values); padding is required, and nothing may follow it. std::nullopt for an empty text,
// a character outside the alphabet, or a length that is not a multiple of four.
[[nodiscard]] std::optional<std::string> decodeBase64(std::string_view text);

} // namespace quillet::base
