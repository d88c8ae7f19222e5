// GoogleTest and GoogleMock from the Windows prefix, linked with the libraries found through their
// CMake and pkg-config files as the project finds them.
#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <tl/expected.hpp>
#include <zint.h>
#include <zip.h>
#include <zlib.h>

#include <string>

namespace {

class Clock {
public:
    virtual ~Clock() = default;
    virtual int now() const = 0;
};

class FakeClock : public Clock {
public:
    MOCK_METHOD(int, now, (), (const, override));
};

TEST(Prefix, GoogleMockWorks) {
    FakeClock clock;
    EXPECT_CALL(clock, now()).WillOnce(testing::Return(1500));
    EXPECT_EQ(clock.now(), 1500);
}

TEST(Prefix, LibrariesFoundByCMakeLink) {
    EXPECT_THAT(OpenSSL_version(OPENSSL_VERSION), testing::HasSubstr("OpenSSL 3."));
    EXPECT_THAT(curl_version(), testing::HasSubstr("OpenSSL"));
    EXPECT_NE(zlibVersion(), nullptr);
    EXPECT_NE(zip_libzip_version(), nullptr);
    EXPECT_GT(ZBarcode_Version(), 0);
    xmlDocPtr doc = xmlReadMemory("<a/>", 4, "a.xml", nullptr, XML_PARSE_NONET);
    EXPECT_NE(doc, nullptr);
    xmlFreeDoc(doc);
    EXPECT_EQ(nlohmann::json::parse("[1,2]").size(), 2u);
    EXPECT_EQ((tl::expected<int, std::string>(3).value()), 3);
}

} // namespace
