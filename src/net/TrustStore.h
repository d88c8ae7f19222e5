#pragma once

#include "base/Result.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::net {

// The certificates the program's TLS clients trust: the system's CA store, the ICP-Brasil root
// shipped with the program (several tax authorities serve their web services with certificates
// that chain to it, and no system bundle holds it), and the PEM certificates the shop puts in
// "Certificados/confiaveis" under the program folder (a mail server or a state authority behind
// a CA the first two do not know). Made once and shared by every transfer; copies are cheap.
//
//   const auto trust = net::TrustStore::load(home);
//   if (auto ok = trust.configure(curl); !ok) return fail(ok.error());
//
// Verification of the server's certificate and of its host name is always on: nothing here turns
// it off, and a handle the store cannot set up is an error, never a silent downgrade.
class TrustStore {
public:
    // The folder under the program folder whose PEM files are trusted too.
    static constexpr std::string_view kShopFolder = "Certificados/confiaveis";

    // The shipped root plus every certificate in the *.pem, *.crt and *.cer files (PEM, several
    // per file allowed) of kShopFolder under `programFolder`. A missing folder is no error; a file
    // without a readable certificate is left out and named in problems(), so one bad file never
    // leaves the others out.
    [[nodiscard]] static TrustStore load(const std::filesystem::path& programFolder);

    // Sets `curl` (a CURL*) to verify the peer and its host name against the system store and
    // this store's certificates. The store must outlive the handle's transfers. An error when the
    // TLS library under libcurl cannot take extra certificates: the caller must not go on.
    [[nodiscard]] Result<void, std::string> configure(void* curl) const;

    // For a handle that needs more in each TLS context than the trusted certificates (a client
    // certificate): call configure() first, then set the handle's own CURLOPT_SSL_CTX_FUNCTION,
    // which must call this with the context (an SSL_CTX*) before adding its own. False when the
    // context has no certificate store.
    [[nodiscard]] bool addTo(void* sslCtx) const;

    // SHA-256 fingerprints ("6E:0B:...") of the certificates added to the system store, the
    // shipped root first.
    [[nodiscard]] std::vector<std::string> fingerprints() const;
    // Files of the shop's folder that gave no certificate, each with the reason.
    [[nodiscard]] const std::vector<std::string>& problems() const { return m_problems; }
    // Where the shop puts its certificates (for messages).
    [[nodiscard]] const std::filesystem::path& shopFolder() const { return m_shopFolder; }

    // Whether a libcurl result code means the TLS connection failed (handshake, certificate).
    [[nodiscard]] static bool isTlsFailure(int curlCode);
    // The Portuguese text for a failed TLS connection to `host`: the host, the reason given by the
    // TLS library (`detail`) and, for an untrusted certificate, where a trusted one can be put.
    [[nodiscard]] std::string failureText(std::string_view host, int curlCode, std::string_view detail) const;

private:
    struct Anchors;
    std::shared_ptr<const Anchors> m_anchors;
    std::vector<std::string> m_problems;
    std::filesystem::path m_shopFolder;
};

} // namespace quillet::net
