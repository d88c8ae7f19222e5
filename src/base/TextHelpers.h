#pragma once

#include <optional>
#include <string>
#include <string_view>

// Small text and number helpers shared by the sale intake, the settings and the documents.
// Unless said otherwise they take and give UTF-8; the ones that only look at ASCII characters
// work on Windows-1252 text just as well.
namespace quillet::base {

// IBGE code of a state abbreviation ("SP" gives 35); -1 for anything but the 27 upper-case
// abbreviations.
[[nodiscard]] int ufToCuf(std::string_view uf);
// The abbreviation of an IBGE state code ("SP" for 35); empty for any other number.
[[nodiscard]] std::string_view cufToUf(int cUF);

// Leading and trailing blanks and control characters (every byte up to and including the
// space) removed.
[[nodiscard]] std::string_view trim(std::string_view s);

// The trimmed text padded on the right with "0" up to `length` characters, adding at most 30;
// a text already that long or longer comes back trimmed and uncut. strZeroD(" 12 ", 5) is
// "12000".
[[nodiscard]] std::string strZeroD(std::string_view s, int length);

// `fallback` when the text is empty after trimming, otherwise the text untouched.
[[nodiscard]] std::string seBranco(std::string_view s, std::string_view fallback);

// The text without any "(", ")", "-", ".", "/" or "_": "123.456.789-09" gives "12345678909".
[[nodiscard]] std::string retiraMascara(std::string_view s);

// Accented Latin letters replaced by plain ones (Á to A, ç to c) and every "/" removed; other
// characters, Ñ and Å among them, are kept. "AÇÃO/São" gives "ACAOSao".
[[nodiscard]] std::string filtraAcento(std::string_view utf8);

// `value` rounded at the position 10^digit, halves up: trunc(value / 10^digit + 0.5) * 10^digit.
// simpleRoundTo(2.0006, -3) is 2.001.
[[nodiscard]] double simpleRoundTo(double value, int digit);

// `value` with exactly `decimals` decimals, "." as separator and no thousands separator,
// rounding halves away from zero on the number's shortest decimal form (1.005 gives "1.01",
// -0.125 gives "-0.13"). std::nullopt for infinities and NaN.
[[nodiscard]] std::optional<std::string> formatFixed(double value, int decimals);

// Reads a decimal number: optional sign, digits, at most one decimal separator ("." or ","),
// an optional exponent ("e" or "E", optional sign, digits). At least one digit must stand before
// the exponent. No blanks, no thousands separators. std::nullopt for anything else and for
// values that do not fit a double.
[[nodiscard]] std::optional<double> parseDecimal(std::string_view s);

// Reads a decimal integer with an optional sign that fits 32 bits; std::nullopt otherwise.
[[nodiscard]] std::optional<int> parseInteger(std::string_view s);

// True for exactly 44 ASCII digits: an access key, and the only form in which a key may name a
// file or feed a barcode.
[[nodiscard]] bool isChaveAcesso(std::string_view chave);

} // namespace quillet::base
