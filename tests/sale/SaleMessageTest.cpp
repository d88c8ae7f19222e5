#include "sale/SaleMessage.h"
#include "sale/SaleFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillet::sale;
using Lines = std::vector<std::string>;

TEST(SaleMessage, EveryKindOfLineEndSplitsLines) {
    EXPECT_EQ(splitLines("a\r\nb\rc\nd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(splitLines("a\n\rb"), (Lines{"a", "", "b"})); // LF then CR: two line ends
    // A line end closes a line and does not open another one, so no empty line follows "a".
    EXPECT_EQ(splitLines("a\r\n"), (Lines{"a"}));
    EXPECT_EQ(splitLines(""), Lines{});
    EXPECT_EQ(splitLines("\r\n\r\n"), (Lines{"", ""}));
}

TEST(SaleMessage, ServiceTextIsClosedWithOneMoreLineEnd) {
    // The added line end turns an empty answer into one empty line, whereas an empty test file has
    // no line at all. That is why only the test file counts as nothing pending.
    EXPECT_EQ(SaleMessage::fromServiceText("").lines(), Lines{""});
    EXPECT_EQ(SaleMessage::fromServiceText("h;\nitem;").lines(), (Lines{"h;", "item;"}));
    // A trailing line break from the service becomes an empty item line.
    EXPECT_EQ(SaleMessage::fromServiceText("h;\nitem;\n").lines(), (Lines{"h;", "item;", ""}));
    // The test file's trailing line break is harmless.
    EXPECT_EQ(SaleMessage::fromTestFile("h;\nitem;\r\n").lines(), (Lines{"h;", "item;"}));
}

TEST(SaleMessage, NothingPendingOnlyForExactSemOrNoLine) {
    EXPECT_TRUE(SaleMessage::fromServiceText("sem").nothingPending());
    // The lines here are "sem" and an empty one, so it is the first line that decides.
    EXPECT_TRUE(SaleMessage::fromServiceText("sem\r\n").nothingPending());
    EXPECT_TRUE(SaleMessage::fromTestFile("").nothingPending());
    EXPECT_FALSE(SaleMessage::fromServiceText("").nothingPending());
    EXPECT_FALSE(SaleMessage::fromServiceText("SEM").nothingPending());
    EXPECT_FALSE(SaleMessage::fromServiceText("sem;").nothingPending());
    EXPECT_FALSE(SaleMessage::fromServiceText(" sem").nothingPending());
}

TEST(SaleFieldCut, CutsFieldsAndRepeatsTheLastOneWithoutFinalSemicolon) {
    std::string rest = "a;b;c";
    EXPECT_EQ(parse(rest), "a");
    EXPECT_EQ(rest, "b;c");
    EXPECT_EQ(parse(rest), "b");
    EXPECT_EQ(parse(rest), "c");
    // Without a ";" left there is nothing to cut off, so the rest stays as it is and the next call
    // returns the same field.
    EXPECT_EQ(rest, "c");
    EXPECT_EQ(parse(rest), "c");

    rest = "a;";
    EXPECT_EQ(parse(rest), "a");
    // With a final ";" the rest becomes empty, and every further call gives an empty field. This
    // is why a line's closing semicolon matters.
    EXPECT_EQ(parse(rest), "");
    EXPECT_EQ(rest, "");
    EXPECT_EQ(parse(rest), "");
}

TEST(SaleFieldCut, KeepsOnly1500CharactersAfterEachCut) {
    const std::string longField(2000, 'x');
    std::string rest = "a;" + longField + ";z;";
    EXPECT_EQ(parse(rest), "a");
    EXPECT_EQ(rest.size(), 1500u);
    // The rest no longer holds a ";": the 1500 characters come back again and again.
    EXPECT_EQ(parse(rest), std::string(1500, 'x'));
    EXPECT_EQ(parse(rest), std::string(1500, 'x'));

    // Before the first cut the whole line is the rest: a line without ";" is one long field.
    std::string whole(1800, 'y');
    EXPECT_EQ(parse(whole).size(), 1800u);
    EXPECT_EQ(parse(whole).size(), 1500u);

    // The view-based cutter agrees with parse.
    const std::string line = "a;" + longField + ";z;";
    FieldCutter cut(line);
    std::string copy = line;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cut.next(), parse(copy));
}

TEST(SaleFieldConversion, ConvertsEachKind) {
    EXPECT_EQ(asDecimal("12.5"), 12.5);
    EXPECT_EQ(asDecimal("12,50"), 12.5);
    // The dot is not taken as a thousands separator, so the text does not convert and gives 0.
    EXPECT_EQ(asDecimal("1.234,50"), 0.0);
    EXPECT_EQ(asDecimal(""), 0.0);
    EXPECT_EQ(asDecimal("abc"), 0.0);
    EXPECT_EQ(asInteger("42"), 42);
    EXPECT_EQ(asInteger(""), 0);
    // Text that is not entirely an integer gives 0; it is not shortened to 4.
    EXPECT_EQ(asInteger("4.2"), 0);
    EXPECT_EQ(asTrimmed(" \t x y \r", 10), "x y");
    EXPECT_EQ(asUnmasked("(11)_98.7/6-5", 20), "1198765");
    // The result has five characters but six bytes, since "ã" takes two in UTF-8; the width counts
    // characters.
    EXPECT_EQ(asText("S\xE3o Paulo", 5), "São P"); // Windows-1252 in, UTF-8 out, cut by characters
}

TEST(SaleFieldConversion, StrictIntegerNamesTheTextAndWhereItStands) {
    EXPECT_EQ(asStrictInteger("-12", {1, 2}), -12);
    try {
        (void)asStrictInteger("", {1, 11});
        FAIL() << "empty text accepted";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'' não é um valor inteiro válido (linha 1, campo 11)");
    }
    try {
        (void)asStrictInteger(std::string(100, '9'), {2, 1});
        FAIL() << "overflow accepted";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'" + std::string(40, '9') + "...' não é um valor inteiro válido (linha 2, campo 1)");
    }
}
