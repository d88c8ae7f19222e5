#include "base/Fixed4.h"

#include <cmath>

namespace quillet::base {

std::optional<std::int64_t> roundToInt64(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double r = std::nearbyint(value); // default rounding mode: ties to even
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(r);
}

std::optional<Fixed4> Fixed4::fromDouble(double value) {
    // An overflow to infinity in the product is refused by roundToInt64. 1.23456 becomes 12345.6
    // and then 12346.
    const auto raw = roundToInt64(value * kScale);
    if (!raw) return std::nullopt;
    return Fixed4(*raw);
}

Fixed4 Fixed4::fromDoubleOrZero(double value) {
    return fromDouble(value).value_or(Fixed4());
}

std::string Fixed4::toFixedString(int decimals) const {
    if (decimals < 0) decimals = 0;
    if (decimals > 18) decimals = 18;
    const bool negative = m_raw < 0;
    // Magnitude as unsigned so that INT64_MIN has one too.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(m_raw) : static_cast<std::uint64_t>(m_raw);
    int fractionDigits = 4;
    if (decimals < 4) {
        std::uint64_t divisor = 1;
        for (int i = decimals; i < 4; ++i)
            divisor *= 10;
        const std::uint64_t remainder = magnitude % divisor;
        magnitude /= divisor;
        if (remainder * 2 >= divisor) ++magnitude; // halves away from zero; cannot overflow after the division
        fractionDigits = decimals;
    }
    const bool zero = magnitude == 0;
    char buffer[48];
    char* p = buffer + sizeof buffer;
    for (int i = 4; i < decimals; ++i)
        *--p = '0';
    for (int i = 0; i < fractionDigits; ++i) {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    if (decimals > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative && !zero) *--p = '-';
    return std::string(p, static_cast<std::size_t>(buffer + sizeof buffer - p));
}

std::string Fixed4::toShortString() const {
    std::string s = toFixedString(4);
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

} // namespace quillet::base
