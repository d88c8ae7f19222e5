#include "base/Cp1252.h"

#include <gtest/gtest.h>

using namespace quillet::base;

TEST(Cp1252, RoundTripsEveryDefinedCharacter) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string utf8 = fromCp1252(all);
    EXPECT_EQ(toCp1252(utf8), all);
    EXPECT_EQ(utf8Length(utf8), all.size());
}

TEST(Cp1252, MapsTheCharactersThatDifferFromLatin1) {
    EXPECT_EQ(fromCp1252("\x80"), "€");
    EXPECT_EQ(fromCp1252("\x9C"), "œ");
    EXPECT_EQ(toCp1252("€ São"), "\x80 S\xE3o");
    EXPECT_EQ(fromCp1252("\x81"), "\xC2\x81"); // undefined position: the C1 control
}

TEST(Cp1252, CharacterOutsideTheCodePageBecomesQuestionMark) {
    const struct {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"a\xE2\x86\x92"
         "b",
         "a?b"},                     // U+2192 arrow
        {"\xF0\x9F\x98\x80!", "?!"}, // emoji, four bytes
        {"\xC5\x91z", "?z"},         // ő (Hungarian)
        {"ok\xFFok", "ok?ok"},       // malformed byte
        {"\xC3", "?"},               // sequence cut short at the end
        {"\xE0\x80\xAF", "???"},     // overlong "/" is not taken as "/"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(toCp1252(c.utf8), c.cp1252);
    }
}

TEST(Cp1252, LenientDecodeKeepsUtf8AndTakesOtherBytesAsCp1252) {
    EXPECT_EQ(decodeUtf8OrCp1252("\xEF\xBB\xBFS\xC3\xA3o"), "São"); // BOM dropped
    EXPECT_EQ(decodeUtf8OrCp1252("S\xE3o Jo\xE3o"), "São João");    // plain Windows-1252
    EXPECT_EQ(decodeUtf8OrCp1252("A\xC3\xA7\xE3o"), "Ação");        // both in one text
    EXPECT_EQ(decodeUtf8OrCp1252("\x80"), "€");
}

TEST(Cp1252, UpperCaseCoversAccentedLetters) {
    EXPECT_EQ(upperCp1252(toCp1252("visa élo ñ ÿ ß")), toCp1252("VISA ÉLO Ñ Ÿ ß"));
}
