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

} // namespace quillet::base
