// The small helpers every module shares: Base64, XML escaping, UTF-8 cuts, local time.
#include "base/Base64.h"
#include "base/Cp1252.h"
#include "base/LocalTime.h"
#include "base/XmlEscape.h"
#include "support/Processo.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillet::base;

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    // RFC 4648, section 10, and bytes that use the last two symbols of the alphabet.
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF\xBF", "+/+/"},
        {std::string("\0\x01", 2), "AAE="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encodeBase64(c.bytes), c.text);
        if (!c.text.empty()) {
            EXPECT_EQ(decodeBase64(c.text), c.bytes);
        }
    }
}

TEST(Base64, IgnoresLineBreaksAndRefusesWhatIsNotBase64) {
    EXPECT_EQ(decodeBase64("Zm9v\r\nYmFy\n"), "foobar");
    EXPECT_EQ(decodeBase64(" Zm9vYg==\t"), "foob");
    for (const char* bad : {"", "Zm9", "Zm9v!", "Z===", "Zg==Zg==", "Zg=a", "=Zg="}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(decodeBase64(bad).has_value());
    }
}

TEST(XmlEscape, EachModeEscapesWhatItsPlaceNeeds) {
    const std::string text = "a<b>&\"c'\r\n\td\x01";
    EXPECT_EQ(escapeXml(text), "a&lt;b&gt;&amp;\"c'\r\n\td\x01");
    EXPECT_EQ(escapeXml(text, XmlEscape::Attribute), "a&lt;b&gt;&amp;&quot;c&#39;\r\n\td\x01");
    EXPECT_EQ(escapeXml(text, XmlEscape::Preserving), "a&lt;b&gt;&amp;&quot;c&#39;&#13;&#10;&#9;d?");
    EXPECT_EQ(escapeXml("São João\t"), "São João\t"); // bytes above 0x7F and tabs pass
}

TEST(Utf8, CutsOnCharactersAndRepairsInvalidBytes) {
    EXPECT_EQ(firstCharacters("ação", 2), "aç");
    EXPECT_EQ(firstCharacters("ação", 10), "ação");
    EXPECT_EQ(firstCharacters("\xF0\x9F\x98\x80x", 1), "\xF0\x9F\x98\x80");
    EXPECT_EQ(firstCharacters("a\xFF"
                              "b",
                              2),
              "a\xFF");
    EXPECT_EQ(validUtf8("ok"), "ok");
    EXPECT_EQ(validUtf8("S\xE3o"), "S\xEF\xBF\xBDo");                     // a Windows-1252 byte
    EXPECT_EQ(validUtf8("a\xC3"), "a\xEF\xBF\xBD");                       // a sequence cut short
    EXPECT_EQ(validUtf8("ação\xE2\x82"), "ação\xEF\xBF\xBD\xEF\xBF\xBD"); // one per byte
}

TEST(LocalTime, FormatsTheInstantInTheMachinesZone) {
    quillet::test::FusoDoTeste fuso("BRT3"); // a POSIX rule: no zone files needed, and Windows reads it too
    // 2026-12-15 13:15:00 UTC is 10:15 at UTC-3.
    const auto instant = std::chrono::system_clock::time_point(std::chrono::seconds(1797340500));
    EXPECT_EQ(formatLocalTime(instant, "%Y%m%d%H%M%S"), "20261215101500");
    EXPECT_EQ(formatLocalTime(instant, "%d/%m/%Y %H:%M:%S"), "15/12/2026 10:15:00");
    // A mail Date header: English names, the zone's offset as +hhmm/-hhmm.
    EXPECT_EQ(formatRfc5322Time(instant), "Tue, 15 Dec 2026 10:15:00 -0300");
    fuso.trocar("IST-5:30"); // east of UTC, and not a whole hour
    EXPECT_EQ(formatRfc5322Time(instant), "Tue, 15 Dec 2026 18:45:00 +0530");
    EXPECT_EQ(formatRfc5322Time(std::chrono::system_clock::time_point(std::chrono::seconds(1767225600))),
              "Thu, 01 Jan 2026 05:30:00 +0530");
}
