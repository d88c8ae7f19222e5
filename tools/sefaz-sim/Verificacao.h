#pragma once

// The simulator's own checks of what it receives, on libxml2 and OpenSSL directly: it shares no
// reader, validator or verifier with the program it tests.

#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::sefazsim {

inline constexpr std::string_view kNsNFe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr std::string_view kNsDsig = "http://www.w3.org/2000/09/xmldsig#";

struct LiberaDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, LiberaDoc>;

// Parses without network, DTD or entity expansion; nullptr when the text is not well formed.
[[nodiscard]] Doc lerXml(std::string_view texto);
[[nodiscard]] std::string_view nome(const xmlNode* no);
[[nodiscard]] std::string_view ns(const xmlNode* no);
[[nodiscard]] xmlNode* filhoDe(const xmlNode* pai, std::string_view nome);
[[nodiscard]] std::vector<xmlNode*> filhosDe(const xmlNode* pai, std::string_view nome);
[[nodiscard]] xmlNode* primeiroFilho(const xmlNode* pai);
[[nodiscard]] std::string textoDe(const xmlNode* no);
// Child by child: "infProt/chNFe".
[[nodiscard]] std::string textoEm(const xmlNode* no, std::string_view caminho);
[[nodiscard]] std::string atributoDe(const xmlNode* no, const char* nome);
// The element as a document of its own (its namespaces declared on it).
[[nodiscard]] std::string elementoComoTexto(const xmlNode* no);

// The bytes of every element `nome` (no prefix) of `texto`, start tag to the first end tag of the
// same name: how the authority takes the message out of the envelope and the documents out of the
// message, without writing them anew (a signed element must keep its bytes).
[[nodiscard]] std::vector<std::string> trechos(std::string_view texto, std::string_view nome);

// Inclusive Canonical XML 1.0 without comments of the subtree of `no`, less `excluido` (the
// enveloped signature) when given.
[[nodiscard]] std::string canonico(xmlDoc* doc, const xmlNode* no, const xmlNode* excluido = nullptr);

// XSD validation of a whole document against a schema file, each file compiled once.
class Schemas {
public:
    explicit Schemas(std::filesystem::path pasta) : m_pasta(std::move(pasta)) {}
    // The messages of the failures; empty when valid. A schema that cannot be compiled is a failure.
    [[nodiscard]] std::vector<std::string> validar(std::string_view documento, const std::string& arquivo);
    [[nodiscard]] const std::filesystem::path& pasta() const { return m_pasta; }

private:
    struct Compilado;
    std::filesystem::path m_pasta;
    std::mutex m_mutex;
    std::vector<std::pair<std::string, std::shared_ptr<Compilado>>> m_cache;
};

// Checks the enveloped signature that follows `assinado` (its parent's Signature child): the
// profile of the layout (C14N 1.0, RSA-SHA1, SHA-1, the enveloped and C14N transforms), the
// reference to the element's Id, its digest, and the signature with the key of the certificate in
// KeyInfo. Empty when it holds; otherwise why not. `certificado` receives the signer's certificate.
[[nodiscard]] std::string verificarAssinatura(xmlDoc* doc, const xmlNode* assinado, X509** certificado = nullptr);

// The signature's DigestValue that follows `assinado`.
[[nodiscard]] std::string digestDaAssinatura(const xmlNode* assinado);

// The holder's CNPJ of an e-CNPJ certificate: the 14 digits after ":" in the common name, else the
// ICP-Brasil field 2.16.76.1.3.3; empty when neither gives one.
[[nodiscard]] std::string cnpjDoCertificado(X509* cert);

// The modulo-11 check digit of a key's first 43 characters (alphanumeric CNPJ included).
[[nodiscard]] int digitoChave(std::string_view base43);

// The authority's signature key and certificate, for protNFe and retEvento.
class Assinante {
public:
    // From PEM files; empty paths: a fresh key and a self-signed certificate for the run.
    Assinante(const std::filesystem::path& certificadoPem, const std::filesystem::path& chavePem);
    ~Assinante();
    Assinante(const Assinante&) = delete;
    Assinante& operator=(const Assinante&) = delete;

    // Adds, right after the element with Id `id` of `documento` (infProt, infEvento), the enveloped
    // signature of that element; the result is checked before it is returned.
    [[nodiscard]] std::string assinar(const std::string& documento, const std::string& id) const;

private:
    EVP_PKEY* m_chave = nullptr;
    X509* m_certificado = nullptr;
    std::string m_certificadoBase64;
};

[[nodiscard]] std::string base64(std::string_view bytes);
[[nodiscard]] std::optional<std::string> deBase64(std::string_view texto);
[[nodiscard]] std::string escapar(std::string_view texto);

} // namespace quillet::sefazsim
