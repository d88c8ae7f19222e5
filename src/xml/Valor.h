#pragma once

#include "base/DateTime.h"
#include "base/Fixed4.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillet::xml {

// The value handed to the field writer: text, integer, money, floating point, date-time or
// boolean. Each field type takes what it needs from it (see TGerador::wCampo).
class Valor {
public:
    using Variante = std::variant<std::string, std::int64_t, base::Money, double, base::DateTime, bool>;

    Valor() = default;
    Valor(std::string texto) : m_v(std::move(texto)) {}
    Valor(std::string_view texto) : m_v(std::string(texto)) {}
    Valor(const char* texto) : m_v(std::string(texto)) {}
    Valor(int inteiro) : m_v(std::int64_t{inteiro}) {}
    Valor(std::int64_t inteiro) : m_v(inteiro) {}
    Valor(base::Money dinheiro) : m_v(dinheiro) {}
    Valor(double real) : m_v(real) {}
    Valor(base::DateTime dataHora) : m_v(dataHora) {}
    Valor(bool logico) : m_v(logico) {}

    [[nodiscard]] const Variante& variante() const { return m_v; }

    // The value as text, as alerts show it: integers and money in their shortest decimal form
    // with "." ("5", "1.2346"), floating point in its shortest form, dates "yyyy-mm-dd hh:nn:ss",
    // booleans "True" or "False".
    [[nodiscard]] std::string comoTexto() const;

    // Integer value: money and floating point rounded (ties to even), a text read as a decimal
    // integer, booleans 1 and 0. std::nullopt when it cannot be read or does not fit.
    [[nodiscard]] std::optional<std::int64_t> comoInteiro() const;

    // Exactly `decimais` decimals with "." (halves away from zero on the decimal expansion); a
    // text is read with "." or "," as separator. std::nullopt when the value is not a number.
    [[nodiscard]] std::optional<std::string> comoDecimal(int decimais) const;

    // True when the value reads as the number zero, or does not read as a number at all.
    [[nodiscard]] bool ehZero() const;

    // True when the value is a number without fractional part.
    [[nodiscard]] bool ehInteiro() const;

    // The value as a date-time: numbers are day counts, a text must be "yyyy-mm-dd" or
    // "yyyy-mm-ddThh:nn:ss". Throws ConversionError otherwise.
    [[nodiscard]] base::DateTime comoDataHora() const;

private:
    Variante m_v{std::string()};
};

} // namespace quillet::xml
