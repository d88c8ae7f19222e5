#pragma once

#include "base/DateTime.h"
#include "base/Result.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quillet::nfe {

// The taxpayer's signing certificate with its private key, loaded from a PKCS#12 (PFX) file.
// PFX files exported by older tools with RC2-40 and 3DES open too (OpenSSL's legacy provider is
// loaded for them). The private key never leaves this object: no accessor returns it and no
// error text carries it or the password. Copies share the same loaded key.
class Certificado {
public:
    // Opens `arquivo` with `senha`. Errors (Portuguese, naming the file, never the password):
    // unreadable file, not PKCS#12, wrong password or damaged file, no private key.
    [[nodiscard]] static Result<Certificado, std::string> carregarPfx(const std::filesystem::path& arquivo,
                                                                      const std::string& senha);
    // The same from the bytes of a PFX; `nome` names it in errors.
    [[nodiscard]] static Result<Certificado, std::string>
    carregarPfxBytes(std::string_view der, const std::string& senha, std::string_view nome);

    // The holder's CNPJ (14 characters) or CPF (11 digits): from the subject's common name (the
    // 14 characters after its first ":", cleaned, when they form a valid CNPJ or CPF), else from
    // the ICP-Brasil fields of the alternative names: the CNPJ field (OID 2.16.76.1.3.3), its
    // first 14 characters; else the holder-data field (OID 2.16.76.1.3.1), its characters 9 to 19
    // (a CPF). Empty when none gives one.
    [[nodiscard]] const std::string& cnpj() const;
    [[nodiscard]] const std::string& razaoSocial() const;
    [[nodiscard]] const std::string& numeroSerie() const; // upper-case hexadecimal
    [[nodiscard]] const std::string& certificadora() const;
    // Expiry, and the expiry as "dd/mm/yyyy" (UTC date).
    [[nodiscard]] std::chrono::system_clock::time_point validade() const;
    [[nodiscard]] std::string validadeTexto() const;
    [[nodiscard]] bool expirado(std::chrono::system_clock::time_point agora) const { return agora > validade(); }

    // The certificate in DER form, Base64 on one line: the X509Certificate of a signature.
    [[nodiscard]] const std::string& derBase64() const;

    // Puts the certificate, its private key and the issuers the PFX carried into an OpenSSL TLS
    // context (`sslCtx`, an SSL_CTX*): the client certificate of a connection to the tax
    // authority. The context takes its own references; the key is never copied out of OpenSSL's
    // objects. Error (Portuguese) when OpenSSL refuses them.
    [[nodiscard]] Result<void, std::string> configurarTls(void* sslCtx) const;

    // The RSA PKCS #1 v1.5 signature with SHA-1 of `dados`, as raw bytes.
    [[nodiscard]] Result<std::string, std::string> assinarSha1(std::string_view dados) const;

    struct Dados;

private:
    explicit Certificado(std::shared_ptr<const Dados> d) : m_d(std::move(d)) {}
    std::shared_ptr<const Dados> m_d;
};

// True when `assinatura` is the RSA PKCS #1 v1.5 SHA-1 signature of `dados` by the key of the
// certificate `derCertificado` (DER bytes). An unreadable certificate fails with a message.
[[nodiscard]] Result<bool, std::string> verificarAssinaturaSha1(std::string_view derCertificado, std::string_view dados,
                                                                std::string_view assinatura);

// SHA-1 of the bytes, raw (20 bytes).
[[nodiscard]] std::string sha1(std::string_view dados);

} // namespace quillet::nfe
