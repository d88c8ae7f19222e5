#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// Cutting a sale-message line into fields and turning each field's text into a value. Lines are
// Windows-1252 here: the loader converts every line before it is cut.
namespace quillet::sale {

// How much of a line's rest survives each cut; whatever follows is lost.
inline constexpr std::size_t kRestLimit = 1500;

// Gives the next field of `rest` and leaves in `rest` what follows it. The field is the text
// before the first ";" and the rest becomes the text after that ";", cut to 1500 characters.
// Without a ";" the field is the whole rest and the rest stays (cut to 1500), so a line that
// stops without its final ";" yields its last field again on every further cut.
[[nodiscard]] std::string parse(std::string& rest);

// The same cut over a view, without copying: what the loader uses.
class FieldCutter {
public:
    explicit FieldCutter(std::string_view line) : m_rest(line) {}
    [[nodiscard]] std::string_view next();

private:
    std::string_view m_rest;
};

// A field whose text must be an integer and is not. It ends the polling cycle with its message.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a field stands, for error messages: 1-based line and field numbers.
struct FieldPlace {
    std::size_t line = 0;
    std::size_t field = 0;
};

// Conversions of a Windows-1252 field text; texts come back as UTF-8 cut to `width` characters.
[[nodiscard]] std::string asText(std::string_view field, std::size_t width);
[[nodiscard]] std::string asTrimmed(std::string_view field, std::size_t width);
// "(", ")", "-", ".", "/" and "_" removed.
[[nodiscard]] std::string asUnmasked(std::string_view field, std::size_t width);
// A decimal integer with an optional sign; anything else throws ConversionError naming the
// text, e.g. "'' não é um valor inteiro válido (linha 1, campo 11)".
[[nodiscard]] int asStrictInteger(std::string_view field, FieldPlace place);
// As asStrictInteger, but anything else gives 0.
[[nodiscard]] int asInteger(std::string_view field);
// "." and "," both serve as the decimal separator; anything else, an empty field and a value
// written with a thousands separator among them, gives 0.
[[nodiscard]] double asDecimal(std::string_view field);

} // namespace quillet::sale
