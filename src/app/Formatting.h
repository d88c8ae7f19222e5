#pragma once

#include <QString>

// Numbers as the window shows them: Brazilian separators ("." for thousands, "," for decimals).
namespace quillet::app {

// `value` with at least `minDecimals` and at most `maxDecimals` decimals (rounded half away from
// zero on its shortest decimal form), grouped in thousands. The mask ",0.00#" is
// formatNumber(v, 2, 3): 1234.5 gives "1.234,50", 3.1254 gives "3,125". Infinities and NaN give
// an empty text.
[[nodiscard]] QString formatNumber(double value, int minDecimals, int maxDecimals);

} // namespace quillet::app
