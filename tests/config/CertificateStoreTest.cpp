#include "config/CertificateStore.h"

#include "base/Sistema.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>

using namespace quillet;
using test::TestCertificate;
using test::writePkcs12;

namespace {

// Sets the serial number alone; the other fields keep the TestCertificate defaults, and the first
// test expects some of those, such as 12345678000195 as CNPJ.
TestCertificate cert(long serial) {
    TestCertificate c;
    c.serial = serial;
    return c;
}

// The day (UTC, as the certificate holds it) `days` days from `t`.
std::string dateInDays(int days, std::time_t t = std::time(nullptr)) {
    const std::tm tm = quillet::base::so::horaUtc(t + static_cast<std::time_t>(days) * 24 * 3600);
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return text;
}

} // namespace

TEST(CertificateStore, DescribesEachFileInNameOrder) {
    test::TempDir dir;
    const auto folder = dir / "Certificados";
    TestCertificate alt = cert(0x1A2B);
    alt.commonName = "MERCADO BOM PRECO:99999999000191";
    alt.altNameCnpj = "11222333000181";
    alt.issuerName = "AC CERTIFICA";
    writePkcs12(folder / "b-alt.PFX", alt, "segredo");
    TestCertificate cn = cert(7);
    cn.validDays = 30;
    writePkcs12(folder / "a-cn.p12", cn, "segredo");
    TestCertificate none = cert(9);
    none.commonName = "Fulano";
    none.organization = "Loja X";
    writePkcs12(folder / "c-sem-cnpj.pfx", none, "segredo");
    test::writeFile(folder / "leia-me.txt", "não é certificado");

    const auto listing = config::listCertificates(folder, "segredo");
    ASSERT_EQ(listing.certificates.size(), 3u);
    EXPECT_TRUE(listing.problems.empty());

    const auto& a = listing.certificates[0];
    EXPECT_EQ(a.serialNumber, "07");
    EXPECT_EQ(a.razaoSocial, "EMPRESA TESTE LTDA");
    EXPECT_EQ(a.cnpj, "12345678000195");
    // The certificate was made a moment ago: either side of a midnight in between.
    EXPECT_THAT(a.validade, testing::AnyOf(dateInDays(30), dateInDays(30, std::time(nullptr) - 300)));
    EXPECT_EQ(a.certificadora, "AC TESTE RFB");

    // The alternative name wins over the common name's tail.
    const auto& b = listing.certificates[1];
    EXPECT_EQ(b.serialNumber, "1A2B");
    EXPECT_EQ(b.razaoSocial, "MERCADO BOM PRECO");
    EXPECT_EQ(b.cnpj, "11222333000181");
    EXPECT_EQ(b.certificadora, "AC CERTIFICA");

    const auto& c = listing.certificates[2];
    EXPECT_EQ(c.cnpj, "");
    EXPECT_EQ(c.razaoSocial, "Loja X");
}

// An alphanumeric CNPJ (capital letters in its first twelve places) is a CNPJ the picker lists,
// from either place a certificate carries it; the check digits stay digits.
TEST(CertificateStore, AnAlphanumericCnpjIsACnpj) {
    struct Caso {
        const char* commonName;
        const char* altNameCnpj;
        const char* cnpj;
    } const casos[] = {
        {"EMPRESA ALFA LTDA:12ABC34501DE35", "12ABC34501DE35", "12ABC34501DE35"},
        {"EMPRESA ALFA LTDA:12ABC34501DE35", "", "12ABC34501DE35"},
        {"EMPRESA ALFA LTDA", "AB1CD2EF000170", "AB1CD2EF000170"},
        {"EMPRESA ALFA LTDA:12ABC34501DEF5", "", ""}, // a letter among the check digits
        {"EMPRESA ALFA LTDA:12abc34501de35", "", ""}, // not as the authorities write it
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.commonName + std::string(" / ") + caso.altNameCnpj);
        test::TempDir dir;
        TestCertificate c = cert(3);
        c.commonName = caso.commonName;
        c.altNameCnpj = caso.altNameCnpj;
        writePkcs12(dir / "Certificados" / "alfa.pfx", c, "segredo");
        const auto listing = config::listCertificates(dir / "Certificados", "segredo");
        ASSERT_EQ(listing.certificates.size(), 1u);
        EXPECT_EQ(listing.certificates[0].cnpj, caso.cnpj);
        EXPECT_EQ(listing.certificates[0].razaoSocial, "EMPRESA ALFA LTDA");
    }
}

TEST(CertificateStore, WrongPasswordOrDamagedFileIsAProblemWithoutThePassword) {
    test::TempDir dir;
    writePkcs12(dir / "bom.pfx", cert(1), "certa");
    writePkcs12(dir / "outro.pfx", cert(2), "outra-senha");
    test::writeFile(dir / "quebrado.pfx", "lixo");

    const auto listing = config::listCertificates(dir.path(), "certa");
    ASSERT_EQ(listing.certificates.size(), 1u);
    EXPECT_EQ(listing.certificates[0].serialNumber, "01");
    ASSERT_EQ(listing.problems.size(), 2u);
    EXPECT_NE(listing.problems[0].find("outro.pfx"), std::string::npos);
    EXPECT_NE(listing.problems[1].find("quebrado.pfx"), std::string::npos);
    // Problem texts reach the user, so they name the file but must not repeat the password that
    // was tried.
    for (const auto& p : listing.problems)
        EXPECT_EQ(p.find("certa"), std::string::npos);

    // A folder that does not exist gives an empty listing instead of an exception.
    EXPECT_TRUE(config::listCertificates(dir / "nao-existe", "certa").certificates.empty());
}

TEST(CertificateStore, FindsTheFileOfASerialNumber) {
    test::TempDir dir;
    writePkcs12(dir / "um.pfx", cert(0x0ABC), "s");
    writePkcs12(dir / "dois.pfx", cert(0x1234), "s");
    EXPECT_EQ(config::findCertificateFile(dir.path(), "s", "1234"), dir / "dois.pfx");
    // Blanks and case in the serial asked for are ignored: "0a bc" finds 0x0ABC.
    EXPECT_EQ(config::findCertificateFile(dir.path(), "s", "0a bc"), dir / "um.pfx");
    EXPECT_EQ(config::findCertificateFile(dir.path(), "s", "9999"), std::nullopt);
    EXPECT_EQ(config::findCertificateFile(dir.path(), "s", ""), std::nullopt);
}
