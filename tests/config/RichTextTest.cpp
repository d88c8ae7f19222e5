#include "config/RichText.h"

#include <gtest/gtest.h>

using namespace quillet::config;

TEST(RichText, LogLinesRoundTripThroughRtf) {
    const std::vector<std::string> lines{"V;1234;0;1;0;;JOSÉ {CONCEIÇÃO} \\ x;", "sem", "", "→ fora do código €"};
    const std::string rtf = linesToRtf(lines);
    EXPECT_TRUE(looksLikeRtf(rtf));
    // Windows-1252 characters become \' and two hex digits, so É is \'c9; braces and backslashes
    // are escaped because RTF uses them itself.
    EXPECT_NE(rtf.find("JOS\\'c9 \\{CONCEI\\'c7\\'c3O\\} \\\\ x;\\par"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\u8594?"), std::string::npos);
    EXPECT_EQ(rtfToPlainText(rtf), "V;1234;0;1;0;;JOSÉ {CONCEIÇÃO} \\ x;\r\nsem\r\n\r\n→ fora do código €\r\n");
}

TEST(RichText, ReadsAWordProcessorsFile) {
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
        "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang22 V;1;0;\\par\r\n1;P\\'c3O;\\par\r\n}\r\n";
    EXPECT_EQ(rtfToPlainText(rtf), "V;1;0;\r\n1;PÃO;\r\n");
    EXPECT_FALSE(looksLikeRtf("V;1;0;"));
}
