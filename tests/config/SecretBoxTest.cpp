#include "config/SecretBox.h"

#include "base/FileIO.h"
#include "base/Sistema.h"
#include "support/TempDir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

using namespace quillet::config;
using quillet::test::TempDir;

TEST(SecretBox, SealsAndOpensWithTheMachineKey) {
    TempDir dir;
    const auto keyFile = dir / "chave" / "machine.key";
    auto box = SecretBox::open(keyFile);
    ASSERT_TRUE(box) << box.error();
#ifdef _WIN32
    // No owner-only mode there: the key is bound to this user of this computer instead.
    EXPECT_TRUE(quillet::base::so::desproteger(quillet::base::readFileBytes(keyFile)));
#else
    struct stat st {};
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif

    const std::string sealed = box->seal("token-secreto ção");
    EXPECT_TRUE(sealed.starts_with("enc:v1:"));
    EXPECT_EQ(sealed.find("token"), std::string::npos);
    EXPECT_NE(box->seal("token-secreto ção"), sealed); // a fresh nonce every time
    EXPECT_EQ(box->unseal(sealed), "token-secreto ção");
    EXPECT_EQ(box->unseal(box->seal("")), "");

    // The same key file opens the same values later.
    auto again = SecretBox::open(keyFile);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->unseal(sealed), "token-secreto ção");
}

TEST(SecretBox, PlainTextStillReadsAndForeignOrDamagedValuesDoNot) {
    TempDir dir;
    auto box = SecretBox::open(dir / "a.key");
    auto other = SecretBox::open(dir / "b.key");
    ASSERT_TRUE(box && other);
    // Text without the "enc:v1:" mark is returned as it stands, so settings saved in clear stay
    // readable.
    EXPECT_EQ(box->unseal("senha-antiga"), "senha-antiga");
    const std::string sealed = box->seal("x");
    EXPECT_EQ(other->unseal(sealed), std::nullopt);
    std::string tampered = sealed;
    // The choice between A and B makes sure that the character really changes, whatever it was.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_EQ(box->unseal(tampered), std::nullopt);
    // Once the mark is there, a broken or missing body is an error and is not handed back as plain
    // text.
    EXPECT_EQ(box->unseal("enc:v1:!!!"), std::nullopt);
    EXPECT_EQ(box->unseal("enc:v1:"), std::nullopt);
}

TEST(SecretBox, RefusesADamagedKeyFile) {
    TempDir dir;
    quillet::test::writeFile(dir / "curta.key", "abc");
    // The short file is refused, not replaced: a new key could not open values sealed with the
    // earlier one.
    const auto box = SecretBox::open(dir / "curta.key");
    ASSERT_FALSE(box);
    EXPECT_NE(box.error().find("danificada"), std::string::npos);
}
