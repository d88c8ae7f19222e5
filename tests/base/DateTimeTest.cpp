/*
 * Checks a date and time held as one double: whole days since 1899-12-30 plus the fraction of the
 * day. The tests cover conversion from and to calendar parts, the limits of valid input, the
 * swapping of date or time between two values, and ISO text.
 */
#include "base/DateTime.h"

#include <gtest/gtest.h>

using quillet::base::DateTime;

TEST(DateTime, CountsDaysFrom18991230) {
    EXPECT_EQ(DateTime::fromDate(1899, 12, 30)->value(), 0);
    EXPECT_EQ(DateTime::fromDate(1900, 1, 1)->value(), 2);
    EXPECT_EQ(DateTime::fromDate(2015, 7, 18)->value(), 42203);
    EXPECT_EQ(DateTime::fromDate(1899, 12, 29)->value(), -1);
    // The half day after 42203 is noon.
    const auto p = DateTime(42203.5).decode();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->year, 2015);
    EXPECT_EQ(p->month, 7);
    EXPECT_EQ(p->day, 18);
    EXPECT_EQ(p->hour, 12);
    // Before the epoch the time fraction is still positive: -1.25 is 1899-12-29 06:00.
    EXPECT_EQ(DateTime(-1.25).toIso(), "1899-12-29T06:00:00");
    // The way back: 1899-12-29 is day -1, and 06:00 is a quarter of a day that is subtracted,
    // giving -1.25, not -0.75.
    EXPECT_EQ(DateTime::fromParts({1899, 12, 29, 6, 0, 0, 0})->value(), -1.25);
}

TEST(DateTime, RefusesDatesAndTimesThatDoNotExist) {
    EXPECT_FALSE(DateTime::fromDate(2015, 2, 29));
    EXPECT_TRUE(DateTime::fromDate(2016, 2, 29));
    // 1900 is divisible by 100 but not by 400, so it has no 29 February.
    EXPECT_FALSE(DateTime::fromDate(1900, 2, 29));
    EXPECT_FALSE(DateTime::fromDate(2015, 13, 1));
    EXPECT_FALSE(DateTime::fromDate(0, 1, 1));
    EXPECT_FALSE(DateTime::fromTime(24, 0, 0));
    EXPECT_FALSE(DateTime::fromTime(23, 60, 0));
    // Too many days for any calendar date: decode() gives nothing and toIso() gives empty text.
    EXPECT_FALSE(DateTime(1e300).decode());
    EXPECT_EQ(DateTime(1e300).toIso(), "");
}

TEST(DateTime, SplitsAndJoinsDateAndTime) {
    const DateTime dt = *DateTime::fromParts({2015, 7, 18, 15, 44, 23, 0});
    EXPECT_EQ(dt.toIso(), "2015-07-18T15:44:23");
    EXPECT_EQ(dt.datePart().toIso(), "2015-07-18T00:00:00");
    // A time alone sits on day 0, hence the 1899-12-30.
    EXPECT_EQ(dt.timePart().toIso(), "1899-12-30T15:44:23");
    const DateTime outra = *DateTime::fromParts({2020, 1, 2, 3, 4, 5, 0});
    EXPECT_EQ(dt.withTimeOf(outra).toIso(), "2015-07-18T03:04:05");
    EXPECT_EQ(dt.withDateOf(outra).toIso(), "2020-01-02T15:44:23");
    // A fraction a hair below a whole day stays on its own day.
    EXPECT_EQ(DateTime(1.0 - 1e-12).toIso(), "1899-12-30T23:59:59");
}

TEST(DateTime, ParsesIsoText) {
    EXPECT_EQ(DateTime::parseIso("2015-07-18T15:44:23")->toIso(), "2015-07-18T15:44:23");
    EXPECT_EQ(DateTime::parseIso("2015-07-18 15:44:23")->toIso(), "2015-07-18T15:44:23");
    EXPECT_EQ(DateTime::parseIso("2015-07-18")->toIso(), "2015-07-18T00:00:00");
    // In turn: empty, month without its zero, seconds missing, a day that does not exist, day
    // first, and hour 25.
    for (const char* ruim : {"", "2015-7-18", "2015-07-18T15:44", "2015-02-30", "18/07/2015", "2015-07-18T25:00:00"}) {
        EXPECT_FALSE(DateTime::parseIso(ruim)) << ruim;
    }
}
