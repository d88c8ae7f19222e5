#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillet::base {

// A fixed-point number with four decimal places, held as a 64-bit count of ten-thousandths.
// Quantities of the sale tables and money in documents use it so that sums are exact.
// Arithmetic wraps like the underlying integer; amounts of a till never come near the limits.
class Fixed4 {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Fixed4() = default;
    static constexpr Fixed4 fromRaw(std::int64_t tenThousandths) { return Fixed4(tenThousandths); }

    // Nearest ten-thousandth, ties to even. std::nullopt when the value is not finite or does
    // not fit 64 bits of ten-thousandths (about ±922 trillion).
    [[nodiscard]] static std::optional<Fixed4> fromDouble(double value);
    // The same, with zero for what fromDouble refuses: documents assign money from floating
    // point this way.
    [[nodiscard]] static Fixed4 fromDoubleOrZero(double value);

    [[nodiscard]] constexpr std::int64_t raw() const { return m_raw; }
    [[nodiscard]] constexpr double toDouble() const { return static_cast<double>(m_raw) / kScale; }
    [[nodiscard]] constexpr bool isZero() const { return m_raw == 0; }

    // Exactly `decimals` decimals (0 to 18), "." as separator, halves rounded away from zero on
    // the exact value: Fixed4::fromRaw(1250).toFixedString(2) is "0.13".
    [[nodiscard]] std::string toFixedString(int decimals) const;
    // The shortest exact decimal form: "5", "1.2346", "-0.5".
    [[nodiscard]] std::string toShortString() const;

    friend constexpr bool operator==(Fixed4, Fixed4) = default;
    friend constexpr auto operator<=>(Fixed4, Fixed4) = default;
    friend constexpr Fixed4 operator+(Fixed4 a, Fixed4 b) { return Fixed4(wrapAdd(a.m_raw, b.m_raw)); }
    friend constexpr Fixed4 operator-(Fixed4 a, Fixed4 b) { return Fixed4(wrapAdd(a.m_raw, wrapNeg(b.m_raw))); }
    friend constexpr Fixed4 operator-(Fixed4 a) { return Fixed4(wrapNeg(a.m_raw)); }
    constexpr Fixed4& operator+=(Fixed4 b) { return *this = *this + b; }
    constexpr Fixed4& operator-=(Fixed4 b) { return *this = *this - b; }

private:
    constexpr explicit Fixed4(std::int64_t raw) : m_raw(raw) {}
    static constexpr std::int64_t wrapAdd(std::int64_t a, std::int64_t b) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
    }
    static constexpr std::int64_t wrapNeg(std::int64_t a) {
        return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(a));
    }
    std::int64_t m_raw = 0;
};

// Money in documents: amounts, rates, quantities and layout versions.
using Money = Fixed4;

// Nearest integer of a double, ties to even; std::nullopt when not finite or beyond int64.
[[nodiscard]] std::optional<std::int64_t> roundToInt64(double value);

} // namespace quillet::base
