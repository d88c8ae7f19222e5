#include "sale/SaleFields.h"

#include "base/Cp1252.h"
#include "base/TextHelpers.h"

namespace quillet::sale {

// The returned view points into the line given to the constructor, which must outlive it.
std::string_view FieldCutter::next() {
    const std::size_t p = m_rest.find(';');
    if (p == std::string_view::npos) {
        const std::string_view field = m_rest;
        m_rest = m_rest.substr(0, kRestLimit);
        return field;
    }
    const std::string_view field = m_rest.substr(0, p);
    // When ";" is the last character, p + 1 equals the size, which substr accepts, and the rest
    // becomes empty.
    m_rest = m_rest.substr(p + 1, kRestLimit);
    return field;
}

std::string parse(std::string& rest) {
    const std::size_t p = rest.find(';');
    std::string field;
    if (p == std::string::npos) {
        field = rest;
        rest.resize(std::min(rest.size(), kRestLimit));
    } else {
        field = rest.substr(0, p);
        rest = rest.substr(p + 1, kRestLimit);
    }
    return field;
}

std::string asText(std::string_view field, std::size_t width) {
    return base::fromCp1252(field.substr(0, width));
}

std::string asTrimmed(std::string_view field, std::size_t width) {
    return asText(base::trim(field), width);
}

// The mask goes before the cut, so "123.456.789-09" at width 11 keeps all its digits.
std::string asUnmasked(std::string_view field, std::size_t width) {
    return asText(base::retiraMascara(field), width);
}

int asStrictInteger(std::string_view field, FieldPlace place) {
    if (const auto value = base::parseInteger(field)) return *value;
    // A field can be 1500 characters long; the message shows its start only.
    std::string shown = base::fromCp1252(field.substr(0, 40));
    if (field.size() > 40) shown += "...";
    throw ConversionError("'" + shown + "' não é um valor inteiro válido (linha " + std::to_string(place.line) +
                          ", campo " + std::to_string(place.field) + ")");
}

int asInteger(std::string_view field) {
    return base::parseInteger(field).value_or(0);
}

double asDecimal(std::string_view field) {
    return base::parseDecimal(field).value_or(0.0);
}

} // namespace quillet::sale
