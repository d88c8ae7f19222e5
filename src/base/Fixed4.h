#pragma once

#include <cstdint>
#include <optional>

namespace quillet::base {

// A fixed-point number with four decimal places, held as a 64-bit count of ten-thousandths.
// Quantities of the sale tables and money in documents use it so that sums are exact.
class Fixed4 {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Fixed4() = default;
    static constexpr Fixed4 fromRaw(std::int64_t tenThousandths) { return Fixed4(tenThousandths); }

    // Nearest ten-thousandth, ties to even. std::nullopt when the value is not finite or does
    // not fit 64 bits of ten-thousandths (about ±922 trillion).
    [[nodiscard]] static std::optional<Fixed4> fromDouble(double value);

    [[nodiscard]] constexpr std::int64_t raw() const { return m_raw; }
    [[nodiscard]] constexpr double toDouble() const { return static_cast<double>(m_raw) / kScale; }

    friend constexpr bool operator==(Fixed4, Fixed4) = default;
    friend constexpr auto operator<=>(Fixed4, Fixed4) = default;

private:
    constexpr explicit Fixed4(std::int64_t raw) : m_raw(raw) {}
    std::int64_t m_raw = 0;
};

// Nearest integer of a double, ties to even; std::nullopt when not finite or beyond int64.
[[nodiscard]] std::optional<std::int64_t> roundToInt64(double value);

} // namespace quillet::base
