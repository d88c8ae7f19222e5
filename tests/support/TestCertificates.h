#pragma once

#include "base/Sistema.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace quillet::test {

// What goes into a test certificate of the store.
struct TestCertificate {
    long serial = 1;
    std::string commonName = "EMPRESA TESTE LTDA:12345678000195";
    std::string organization;
    std::string altNameCnpj; // otherName 2.16.76.1.3.3 when not empty
    std::string issuerName = "AC TESTE RFB";
    // Counted from now, so a negative number gives a certificate that has already expired.
    int validDays = 365;
};

// Writes a PKCS#12 file holding a fresh RSA key and a certificate as described, protected with
// `password`.
inline void writePkcs12(const std::filesystem::path& file, const TestCertificate& c, const std::string& password) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    if (!key || !cert) throw std::runtime_error("openssl");
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), c.serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * c.validDays);
    X509_set_pubkey(cert, key);
    auto add = [](X509_NAME* name, const char* field, const std::string& value) {
        if (!value.empty())
            X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
    };
    X509_NAME* subject = X509_get_subject_name(cert);
    add(subject, "O", c.organization);
    add(subject, "CN", c.commonName);
    X509_NAME* issuer = X509_NAME_new();
    add(issuer, "CN", c.issuerName);
    X509_set_issuer_name(cert, issuer);
    X509_NAME_free(issuer);
    if (!c.altNameCnpj.empty()) {
        const std::string value = "otherName:2.16.76.1.3.3;PRINTABLESTRING:" + c.altNameCnpj;
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, value.c_str());
        if (!san) throw std::runtime_error("otherName");
        X509_add_ext(cert, san, -1);
        X509_EXTENSION_free(san);
    }
    X509_sign(cert, key, EVP_sha256());
    PKCS12* p12 = PKCS12_create(password.c_str(), "quillet", key, cert, nullptr, 0, 0, 0, 0, 0);
    if (!p12) throw std::runtime_error("PKCS12_create");
    std::filesystem::create_directories(file.parent_path());
    BIO* out = BIO_new_file(base::so::nomeParaC(file).c_str(), "wb");
    if (!out) throw std::runtime_error("PKCS#12 file not created");
    i2d_PKCS12_bio(out, p12);
    BIO_free(out);
    PKCS12_free(p12);
    X509_free(cert);
    EVP_PKEY_free(key);
}

} // namespace quillet::test
