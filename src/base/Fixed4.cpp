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
    const auto raw = roundToInt64(value * kScale);
    if (!raw) return std::nullopt;
    return Fixed4(*raw);
}

Fixed4 Fixed4::fromDoubleOrZero(double value) { return fromDouble(value).value_or(Fixed4()); }

std::string Fixed4::toFixedString(int decimals) const {
    if (decimals < 0) decimals = 0;
    if (decimals > 18) decimals = 18;
    const bool negative = m_raw < 0;
    // Magnitude as unsigned so that INT64_MIN has one too.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(m_raw) : static_cast<std::uint64_t>(m_raw);
    std::string digits; // decimal digits of the magnitude in units of 10^-decimals
    if (decimals < 4) {
        std::uint64_t divisor = 1;
        for (int i = decimals; i < 4; ++i) divisor *= 10;
        const std::uint64_t remainder = magnitude % divisor;
        magnitude /= divisor;
        const bool roundUp = remainder * 2 >= divisor;
        digits = std::to_string(magnitude);
        if (roundUp) {
            // add one with carry on the text, which cannot overflow
            std::size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            if (i == 0) {
                digits.insert(digits.begin(), '1');
            } else {
                ++digits[i - 1];
            }
        }
    } else {
        digits = std::to_string(magnitude);
        digits.append(static_cast<std::size_t>(decimals - 4), '0');
    }
    const auto d = static_cast<std::size_t>(decimals);
    if (digits.size() <= d) digits.insert(0, d + 1 - digits.size(), '0');
    std::string out;
    if (negative && digits.find_first_not_of('0') != std::string::npos) out.push_back('-');
    out.append(digits, 0, digits.size() - d);
    if (d > 0) {
        out.push_back('.');
        out.append(digits, digits.size() - d, d);
    }
    return out;
}

std::string Fixed4::toShortString() const {
    std::string s = toFixedString(4);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

} // namespace quillet::base
