// The trust store: the shipped ICP-Brasil root is the one published, and the shop's PEM files are
// read with every bad one named. Connections through it are tested in tests/mail (SMTP over TLS).
#include "net/TrustStore.h"

#include "support/SelfSignedCert.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(TrustStore, ShipsTheIcpBrasilRootV10) {
    test::TempDir dir;
    const auto store = net::TrustStore::load(dir.path());
    ASSERT_EQ(store.fingerprints().size(), 1u);
    // "Autoridade Certificadora Raiz Brasileira v10", as published by the ITI.
    EXPECT_EQ(store.fingerprints()[0],
              "6E:0B:FF:06:9A:26:99:4C:15:DE:2C:48:88:CC:54:AF:84:88:2E:54:95:B7:FB:F6:6B:E9:CC:"
              "FF:EC:74:89:F6");
    EXPECT_TRUE(store.problems().empty());
}

TEST(TrustStore, ReadsTheShopsPemFilesAndNamesTheBadOnes) {
    test::TempDir dir;
    const auto folder = dir / "Certificados/confiaveis";
    std::filesystem::create_directories(folder);
    test::writeSelfSignedCert(folder / "servidor-email.pem", dir / "chave.key");
    test::writeSelfSignedCert(dir / "b.pem", dir / "b.key");
    // Two certificates in one file, with text around them, under another extension.
    test::writeFile(folder / "dois.CRT", "emitidos pela loja\n" + test::readFile(folder / "servidor-email.pem") +
                                             test::readFile(dir / "b.pem"));
    test::writeFile(folder / "vazio.pem", "não é um certificado");
    test::writeFile(folder / "leia-me.txt", "ignorado: não é .pem, .crt nem .cer");
    const auto store = net::TrustStore::load(dir.path());
    EXPECT_EQ(store.fingerprints().size(), 1u + 2u + 1u);
    ASSERT_EQ(store.problems().size(), 1u);
    EXPECT_NE(store.problems()[0].find("vazio.pem: nenhum certificado PEM no arquivo"), std::string::npos);
    EXPECT_EQ(store.shopFolder(), folder);
}
