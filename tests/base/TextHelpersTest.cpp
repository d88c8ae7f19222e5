#include "base/TextHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillet::base;

TEST(TextHelpers, UfToCufIsExactAndCaseSensitive) {
    EXPECT_EQ(ufToCuf("SP"), 35);
    EXPECT_EQ(ufToCuf("AC"), 12);
    EXPECT_EQ(ufToCuf("TO"), 17);
    EXPECT_EQ(ufToCuf("DF"), 53);
    EXPECT_EQ(ufToCuf("sp"), -1);
    EXPECT_EQ(ufToCuf("XX"), -1);
    EXPECT_EQ(ufToCuf(" SP"), -1);
    EXPECT_EQ(ufToCuf(""), -1);
    // And back, for every state; other numbers name none.
    for (const char* uf : {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                           "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"})
        EXPECT_EQ(cufToUf(ufToCuf(uf)), uf);
    EXPECT_EQ(cufToUf(0), "");
    EXPECT_EQ(cufToUf(91), ""); // the national environment's code is no state
}

TEST(TextHelpers, StrZeroDPadsTheTrimmedTextOnTheRight) {
    EXPECT_EQ(strZeroD(" 12 ", 5), "12000");
    EXPECT_EQ(strZeroD(" 12 ", 1), "12");
    EXPECT_EQ(strZeroD("12", 2), "12");
    EXPECT_EQ(strZeroD("", 40), std::string(30, '0')); // at most 30 added
    EXPECT_EQ(strZeroD("ção", 5), "ção00");            // counts characters, not bytes
}

TEST(TextHelpers, SeBrancoOnlyReplacesBlankText) {
    EXPECT_EQ(seBranco("   ", "Centro"), "Centro");
    EXPECT_EQ(seBranco("", "Centro"), "Centro");
    // Text that is not blank comes back untouched, outer spaces included.
    EXPECT_EQ(seBranco(" a ", "Centro"), " a ");
    EXPECT_EQ(seBranco("\t\r\n", "x"), "x");
}

TEST(TextHelpers, RetiraMascaraRemovesMaskCharacters) {
    EXPECT_EQ(retiraMascara("123.456.789-09"), "12345678909");
    // Brackets, underscore and slash go, but the space stays, so the result is not always digits
    // only.
    EXPECT_EQ(retiraMascara("(11) 9_8765/4321"), "11 987654321");
    EXPECT_EQ(retiraMascara("12.345.678/0001-95"), "12345678000195");
}

TEST(TextHelpers, FiltraAcentoReplacesAccentsAndDropsSlashes) {
    EXPECT_EQ(filtraAcento("AÇÃO/São"), "ACAOSao");
    EXPECT_EQ(filtraAcento("ÀÁÂÃÄæàáâãäÈÉÊËèéêëÌÍÎÏìíîïÒÓÔÕÖòóôõöÙÚÛÜùúûüÇç"),
              "AAAAAAaaaaaEEEEeeeeIIIIiiiiOOOOOoooooUUUUuuuuCc");
    // Letters outside the table, and characters that are not letters, are kept.
    EXPECT_EQ(filtraAcento("ÅåÑñÝý,?€→😀"), "ÅåÑñÝý,?€→😀");
}

// The second argument is a power of ten: -3 rounds to thousandths and 2 to hundreds, where 150 is
// a tie and goes up to 200.
TEST(TextHelpers, SimpleRoundToRoundsHalvesUp) {
    EXPECT_DOUBLE_EQ(simpleRoundTo(2.0004, -3), 2.0);
    EXPECT_DOUBLE_EQ(simpleRoundTo(2.0006, -3), 2.001);
    EXPECT_DOUBLE_EQ(simpleRoundTo(1.2346, -3), 1.235);
    EXPECT_DOUBLE_EQ(simpleRoundTo(1.2344, -3), 1.234);
    EXPECT_DOUBLE_EQ(simpleRoundTo(0.0004, -3), 0.0);
    EXPECT_DOUBLE_EQ(simpleRoundTo(150, 2), 200);
}

TEST(TextHelpers, FormatFixedRoundsHalvesAwayFromZeroOnTheDecimalForm) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {10.1236, 3, "10.124"},
        {10.1234, 3, "10.123"},
        {10.1235, 3, "10.124"},
        {1.005, 2, "1.01"},
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {8, 3, "8.000"},
        {100.0 / 9, 5, "11.11111"},
        {9.9995, 3, "10.000"},
        {999.5, 0, "1000"},
        {0.0004, 3, "0.000"},
        {-0.0004, 3, "0.000"},
        {0.0005, 3, "0.001"},
        {1e-9, 2, "0.00"},
        {123456789012.5, 0, "123456789013"},
        {1e20, 1, "100000000000000000000.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.text);
    }
    EXPECT_EQ(formatFixed(INFINITY, 2), std::nullopt);
    EXPECT_EQ(formatFixed(NAN, 2), std::nullopt);
}

TEST(TextHelpers, ParseDecimalAcceptsOneSeparatorOfEitherKind) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12.5", 12.5}, {"12,50", 12.5}, {"-3", -3.0}, {"+2,5", 2.5},    {"1e3", 1000.0},  {"1,5E-2", 0.015},
        {",5", 0.5},    {"7.", 7.0},     {"", {}},     {"1.234,50", {}}, {"1,234.50", {}}, {" 1", {}},
        {"1 ", {}},     {"abc", {}},     {"1e", {}},   {"-", {}},        {".", {}},        {"1e999", {}},
        {"0x10", {}},   {"nan", {}},     {"inf", {}},  {"--1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDecimal(c.text), c.value);
    }
}

// Leading zeros do not mean octal: "007" is 7. 2147483647 is the largest 32-bit value, and one
// more is refused instead of wrapping to a negative number.
TEST(TextHelpers, ParseIntegerIsDecimalWithOptionalSign) {
    EXPECT_EQ(parseInteger("1234"), 1234);
    EXPECT_EQ(parseInteger("-7"), -7);
    EXPECT_EQ(parseInteger("+7"), 7);
    EXPECT_EQ(parseInteger("007"), 7);
    EXPECT_EQ(parseInteger("2147483647"), 2147483647);
    for (const char* bad : {"", "+", "-", "+-1", "1.0", " 1", "1 ", "0x1F", "$1F", "2147483648", "A"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parseInteger(bad), std::nullopt);
    }
}
