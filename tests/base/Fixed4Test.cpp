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
    // The largest raw value is about 9.22e18, so amounts stop near 9.22e14: 9e14 fits and -1e16
    // does not.
    EXPECT_FALSE(Fixed4::fromDouble(1e300));
    EXPECT_FALSE(Fixed4::fromDouble(-1e16));
    EXPECT_FALSE(Fixed4::fromDouble(NAN));
    EXPECT_FALSE(Fixed4::fromDouble(INFINITY));
    EXPECT_TRUE(Fixed4::fromDouble(9e14));
}

TEST(Fixed4, FormatsExactlyWithHalvesAwayFromZero) {
    struct Caso {
        std::int64_t raw;
        int decimais;
        const char* esperado;
    };
    const Caso casos[] = {
        {1250, 2, "0.13"},
        {-1250, 2, "-0.13"},
        {1249, 2, "0.12"},
        {50000, 2, "5.00"},
        {99995, 2, "10.00"},
        {5, 0, "0"},
        {5000, 0, "1"},
        {-4, 2, "0.00"},
        {12345, 6, "1.234500"},
        {7, 4, "0.0007"},
        {INT64_MIN, 2, "-922337203685477.58"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(Fixed4::fromRaw(c.raw).toFixedString(c.decimais), c.esperado);
    }
    EXPECT_EQ(Fixed4::fromRaw(50000).toShortString(), "5");
    EXPECT_EQ(Fixed4::fromRaw(-12346).toShortString(), "-1.2346");
}

TEST(Fixed4, AddsAndSubtractsExactly) {
    Fixed4 total;
    for (int i = 0; i < 10; ++i)
        total += *Fixed4::fromDouble(0.1);
    EXPECT_EQ(total, Fixed4::fromRaw(10000));
    EXPECT_EQ(total - Fixed4::fromRaw(20000), Fixed4::fromRaw(-10000));
    EXPECT_EQ(Fixed4::fromDoubleOrZero(1e300), Fixed4());
    EXPECT_EQ(Fixed4::fromDoubleOrZero(1.23456), Fixed4::fromRaw(12346));
}
