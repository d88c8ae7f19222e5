#include "base/Fixed4.h"

#include <gtest/gtest.h>

#include <cmath>

using quillet::base::Fixed4;

TEST(Fixed4, RoundsToNearestTenThousandthTiesToEven) {
    EXPECT_EQ(Fixed4::fromDouble(1.235)->raw(), 12350);
    EXPECT_EQ(quillet::base::roundToInt64(0.5), 0);
    EXPECT_EQ(quillet::base::roundToInt64(1.5), 2);
    EXPECT_EQ(quillet::base::roundToInt64(2.5), 2);
    EXPECT_EQ(quillet::base::roundToInt64(-2.5), -2);
    EXPECT_EQ(Fixed4::fromDouble(-2.5)->raw(), -25000);
    EXPECT_DOUBLE_EQ(Fixed4::fromRaw(12345).toDouble(), 1.2345);
}

TEST(Fixed4, RefusesValuesItCannotHold) {
    EXPECT_FALSE(Fixed4::fromDouble(1e300));
    EXPECT_FALSE(Fixed4::fromDouble(-1e16));
    EXPECT_FALSE(Fixed4::fromDouble(NAN));
    EXPECT_FALSE(Fixed4::fromDouble(INFINITY));
    EXPECT_TRUE(Fixed4::fromDouble(9e14));
}
