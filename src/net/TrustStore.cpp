#include "net/TrustStore.h"

#include "net/ShippedRoots.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace quillet::net {

struct TrustStore::Anchors {
    Anchors() = default;
    Anchors(const Anchors&) = delete;
    Anchors& operator=(const Anchors&) = delete;
    ~Anchors() {
        for (X509* c : certs)
            X509_free(c);
    }
    std::vector<X509*> certs;
};

namespace {

// Every certificate of a PEM text, in order; other PEM blocks and text between them are skipped.
std::vector<X509*> readPem(std::string_view pem) {
    std::vector<X509*> out;
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return out;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
        out.push_back(cert);
    BIO_free(bio);
    // The loop ends on "no start line"; that is not an error worth keeping.
    ERR_clear_error();
    return out;
}

bool isCertificateFile(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".pem" || ext == ".crt" || ext == ".cer";
}

// libcurl hands every new TLS context of a transfer here, after loading the system store into it.
CURLcode addAnchors(CURL*, void* sslCtx, void* user) {
    const auto* certs = static_cast<const std::vector<X509*>*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
    if (!store) return CURLE_SSL_CERTPROBLEM;
    for (X509* cert : *certs) {
        // A certificate the system store already has is refused as a duplicate by older
        // OpenSSL versions; the store then simply keeps its own copy.
        (void)X509_STORE_add_cert(store, cert);
    }
    ERR_clear_error();
    return CURLE_OK;
}

std::string fingerprint(X509* cert) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (X509_digest(cert, EVP_sha256(), md, &len) != 1) return {};
    std::string out;
    char hex[4];
    for (unsigned int i = 0; i < len; ++i) {
        std::snprintf(hex, sizeof hex, i + 1 < len ? "%02X:" : "%02X", md[i]);
        out += hex;
    }
    return out;
}

} // namespace

TrustStore TrustStore::load(const std::filesystem::path& programFolder) {
    TrustStore store;
    auto anchors = std::make_shared<Anchors>();
    anchors->certs = readPem(shippedRootsPem());
    store.m_shopFolder = programFolder / std::filesystem::path(kShopFolder);

    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(store.m_shopFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && isCertificateFile(it->path())) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in && !in.eof()) {
            store.m_problems.push_back(file.string() + ": não foi possível ler o arquivo");
            continue;
        }
        auto certs = readPem(text.str());
        if (certs.empty()) {
            store.m_problems.push_back(file.string() + ": nenhum certificado PEM no arquivo");
            continue;
        }
        anchors->certs.insert(anchors->certs.end(), certs.begin(), certs.end());
    }
    store.m_anchors = std::move(anchors);
    return store;
}

Result<void, std::string> TrustStore::configure(void* handle) const {
    CURL* curl = static_cast<CURL*>(handle);
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    const std::string tls = info && info->ssl_version ? info->ssl_version : "";
    // The extra certificates go into OpenSSL's store of each connection; another TLS library
    // would leave them out, and the servers that need them would fail for no visible reason.
    if (tls.rfind("OpenSSL", 0) != 0) {
        return fail("a biblioteca TLS do libcurl (" + (tls.empty() ? std::string("nenhuma") : tls) +
                    ") não aceita os certificados confiáveis do programa");
    }
    if (curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &addAnchors) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, const_cast<std::vector<X509*>*>(&m_anchors->certs)) != CURLE_OK) {
        return fail(std::string("não foi possível configurar a verificação do certificado do servidor"));
    }
    return {};
}

bool TrustStore::addTo(void* sslCtx) const {
    static const std::vector<X509*> none;
    return addAnchors(nullptr, sslCtx, const_cast<std::vector<X509*>*>(m_anchors ? &m_anchors->certs : &none)) ==
           CURLE_OK;
}

std::vector<std::string> TrustStore::fingerprints() const {
    std::vector<std::string> out;
    if (m_anchors) {
        for (X509* cert : m_anchors->certs)
            out.push_back(fingerprint(cert));
    }
    return out;
}

bool TrustStore::isTlsFailure(int curlCode) {
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

std::string TrustStore::failureText(std::string_view host, int curlCode, std::string_view detail) const {
    const std::string why = detail.empty() ? curl_easy_strerror(static_cast<CURLcode>(curlCode)) : std::string(detail);
    if (curlCode == CURLE_PEER_FAILED_VERIFICATION) {
        return "O certificado do servidor " + std::string(host) + " não é confiável (" + why +
               "). Se o servidor for o correto, copie o certificado da autoridade que o emitiu (arquivo PEM) "
               "para a pasta " +
               m_shopFolder.string() + ".";
    }
    return "Falha na conexão segura (TLS) com " + std::string(host) + " (" + why + ").";
}

} // namespace quillet::net
