/*
 * Turns a number into Brazilian notation by editing the text of base::formatFixed, so rounding
 * happens once, before separators are placed.
 */
#include "app/Formatting.h"

#include "base/TextHelpers.h"

namespace quillet::app {

QString formatNumber(double value, int minDecimals, int maxDecimals) {
    const auto fixed = base::formatFixed(value, maxDecimals);
    if (!fixed) return {};
    QString text = QString::fromStdString(*fixed);
    QString sign;
    // The sign is set aside first, or grouping would turn "-123" into "-.123".
    if (text.startsWith(u'-')) {
        sign = QStringLiteral("-");
        text.remove(0, 1);
    }
    QString integer = text;
    QString decimals;
    if (const auto dot = text.indexOf(u'.'); dot >= 0) {
        integer = text.left(dot);
        decimals = text.mid(dot + 1);
    }
    while (decimals.size() > minDecimals && decimals.endsWith(u'0'))
        decimals.chop(1);
    // Working from the right, "1234567" becomes "1234.567" and then "1.234.567".
    for (auto i = integer.size() - 3; i > 0; i -= 3)
        integer.insert(i, u'.');
    // A value that rounds to zero shows no sign.
    if (integer == QLatin1String("0") && decimals.count(u'0') == decimals.size()) sign.clear();
    return sign + integer + (decimals.isEmpty() ? QString() : u',' + decimals);
}

} // namespace quillet::app
