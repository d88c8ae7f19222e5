#include "config/CertificateStore.h"

#include "config/ProgramFolder.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace quillet::config {
namespace {

// ICP-Brasil puts the company's CNPJ in an otherName of the subject alternative names.
constexpr const char* kOidCnpj = "2.16.76.1.3.3";

template <class T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Pkcs12Ptr = std::unique_ptr<PKCS12, Deleter<PKCS12, PKCS12_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;

void freeCertStack(STACK_OF(X509) * s) {
    sk_X509_pop_free(s, X509_free);
}
void freeGeneralNames(GENERAL_NAMES* n) {
    GENERAL_NAMES_free(n);
}

// Certificates exported by older tools are protected with RC2 or 3DES, which OpenSSL 3 keeps in
// its legacy provider; load it once, next to the default one.
// It stays loaded for the whole run.
void loadLegacyProvider() {
    // The last argument keeps the default provider available as a fallback; without it, loading a
    // provider by name turns that fallback off. The static initialiser runs once, even with
    // several threads calling.
    static OSSL_PROVIDER* const legacy = OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    (void)legacy;
}

bool isCertificateFile(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    // tolower needs a value in the unsigned char range, hence the lambda's parameter type.
    // "Loja.PFX" gives ".pfx" and passes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".pfx" || ext == ".p12";
}

std::string asn1Text(const ASN1_STRING* s) {
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, s);
    if (n < 0) return {};
    std::string out(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(n));
    OPENSSL_free(utf8);
    return out;
}

std::string nameEntry(const X509_NAME* name, int nid) {
    const int i = X509_NAME_get_index_by_NID(name, nid, -1);
    if (i < 0) return {};
    return asn1Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i)));
}

// The shape of a CNPJ: twelve digits or capital letters (the alphanumeric CNPJ), then two digits.
bool isCnpj(std::string_view s) {
    auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    auto letterOrDigit = [&](unsigned char c) { return digit(c) || (c >= 'A' && c <= 'Z'); };
    return s.size() == 14 && std::all_of(s.begin(), s.begin() + 12, letterOrDigit) && digit(s[12]) && digit(s[13]);
}

std::string cnpjFromAltNames(X509* cert) {
    std::unique_ptr<GENERAL_NAMES, Deleter<GENERAL_NAMES, freeGeneralNames>> names(
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
    if (!names) return {};
    for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
        const GENERAL_NAME* gn = sk_GENERAL_NAME_value(names.get(), i);
        if (gn->type != GEN_OTHERNAME) continue;
        char oid[80];
        OBJ_obj2txt(oid, sizeof oid, gn->d.otherName->type_id, 1);
        if (std::string_view(oid) != kOidCnpj) continue;
        const ASN1_TYPE* value = gn->d.otherName->value;
        if (value->type == V_ASN1_BOOLEAN || value->type == V_ASN1_NULL || value->type == V_ASN1_OBJECT) continue;
        const ASN1_STRING* s = value->value.asn1_string;
        const std::string cnpj(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                               static_cast<std::size_t>(ASN1_STRING_length(s)));
        if (isCnpj(cnpj)) return cnpj;
    }
    return {};
}

std::string serialHex(X509* cert) {
    std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>> bn(ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr));
    if (!bn) return {};
    char* hex = BN_bn2hex(bn.get());
    std::string out = hex ? hex : "";
    OPENSSL_free(hex);
    return out;
}

std::string expiry(X509* cert) {
    std::tm tm{};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(cert), &tm) != 1) return {};
    char text[40];
    // tm_mon counts from 0 and tm_year from 1900: day 5, month 2, year 127 print as "05/03/2027".
    // The date is the UTC one.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return text;
}

CertificateInfo describe(X509* cert) {
    CertificateInfo info;
    info.serialNumber = serialHex(cert);
    const X509_NAME* subject = X509_get_subject_name(cert);
    // e-CNPJ certificates name the subject "RAZAO SOCIAL:CNPJ".
    const std::string cn = nameEntry(subject, NID_commonName);
    // The last colon splits the name, so "PADARIA SOL LTDA:12345678000195" gives the company name
    // and a 14-digit tail. The tail serves as the CNPJ only if the alternative names gave none.
    const auto colon = cn.rfind(':');
    const std::string cnTail = colon == std::string::npos ? std::string() : cn.substr(colon + 1);
    info.cnpj = cnpjFromAltNames(cert);
    if (info.cnpj.empty() && isCnpj(cnTail)) info.cnpj = cnTail;
    if (colon != std::string::npos)
        info.razaoSocial = cn.substr(0, colon);
    else if (const std::string o = nameEntry(subject, NID_organizationName); !o.empty())
        info.razaoSocial = o;
    else
        info.razaoSocial = cn;
    info.validade = expiry(cert);
    const X509_NAME* issuer = X509_get_issuer_name(cert);
    info.certificadora = nameEntry(issuer, NID_commonName);
    if (info.certificadora.empty()) info.certificadora = nameEntry(issuer, NID_organizationName);
    return info;
}

std::optional<CertificateInfo> readFile(const std::filesystem::path& file, const std::string& password,
                                        std::string& problem) {
    std::ifstream in(file, std::ios::binary);
    const std::string der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        problem = file.filename().string() + ": não foi possível ler o arquivo";
        return std::nullopt;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    // d2i_PKCS12 moves the pointer it is given, hence the separate p; der keeps owning the bytes.
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(der.size())));
    if (!p12) {
        ERR_clear_error();
        problem = file.filename().string() + ": não é um certificado PKCS#12";
        return std::nullopt;
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    const int ok = PKCS12_parse(p12.get(), password.c_str(), &key, &cert, &ca);
    // Ownership is taken before the result is checked, so both returns below free whatever the
    // parse handed out. The key is not used here but still has to be freed.
    KeyPtr keyOwner(key);
    X509Ptr certOwner(cert);
    std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), freeCertStack>> caOwner(ca);
    ERR_clear_error();
    // A file without a private key can parse successfully and still leave cert null, as cert is
    // the one matching the key.
    if (ok != 1 || !cert) {
        problem = file.filename().string() + ": senha do certificado incorreta ou arquivo danificado";
        return std::nullopt;
    }
    CertificateInfo info = describe(cert);
    info.file = file;
    return info;
}

std::string normalizedSerial(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isspace(c) || c == ':') continue;
        out.push_back(static_cast<char>(std::toupper(c)));
    }
    // Both sides of a comparison lose their leading zeros: "0a:1b:2c" and "A1B2C" both end as
    // "A1B2C".
    const auto first = out.find_first_not_of('0');
    return first == std::string::npos ? std::string() : out.substr(first);
}

} // namespace

std::filesystem::path certificateFolder(const std::filesystem::path& home) {
    return resolvePath(home, "Certificados");
}

CertificateListing listCertificates(const std::filesystem::path& folder, const std::string& password) {
    loadLegacyProvider();
    CertificateListing listing;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code, a missing folder yields an end iterator instead of an exception, so the
    // loop does not run.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) && isCertificateFile(entry.path())) files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting also settles which file findCertificateFile returns
    // when two hold the same serial number.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string problem;
        if (auto info = readFile(file, password, problem))
            listing.certificates.push_back(std::move(*info));
        else
            listing.problems.push_back(std::move(problem));
    }
    return listing;
}

std::optional<std::filesystem::path> findCertificateFile(const std::filesystem::path& folder,
                                                         const std::string& password, const std::string& serialNumber) {
    const std::string wanted = normalizedSerial(serialNumber);
    // Input made of blanks, colons or zeros normalizes to nothing. It would otherwise match a
    // certificate whose serial number could not be converted, since serialHex returns an empty
    // string then.
    if (wanted.empty()) return std::nullopt;
    for (const auto& info : listCertificates(folder, password).certificates) {
        if (normalizedSerial(info.serialNumber) == wanted) return info.file;
    }
    return std::nullopt;
}

} // namespace quillet::config
