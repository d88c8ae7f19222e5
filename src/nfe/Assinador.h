#pragma once

#include "base/Result.h"
#include "nfe/Certificado.h"
#include "nfe/Validador.h"
#include "xml/Signature.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// The enveloped XML signature of NF-e, NFC-e and their events: inclusive Canonical XML 1.0
// without comments, RSA-SHA1, one Reference to the signed element with the enveloped-signature
// and Canonical XML transforms, SHA-1 digest, one X509Certificate in KeyInfo. The digest is
// computed on libxml2's canonical form of the parsed element, never on the text a writer made.
namespace quillet::nfe {

// The checks made before a document is signed with `certificado`: the document's CNPJ
// (`cnpjDocumento`, masked or not) against the certificate's, only when both are CNPJs, and with
// `validarValidade` the certificate's expiry at `agora`. Errors, exactly:
//   "Erro CNPJ Documento: " + the reason        the document's CNPJ is not valid
//   "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"   another CNPJ root
//   "Data de Validade do Certificado já expirou: " + the date
[[nodiscard]] Result<void, std::string> conferirCertificado(const Certificado& certificado,
                                                            std::string_view cnpjDocumento, bool validarValidade,
                                                            std::chrono::system_clock::time_point agora);

// Signs every element named `elemento` ("infNFe" or "infEvento") of the NF-e namespace found in
// `xml`: a Signature becomes the last child of the element's parent (NFe, or evento), after any
// signature the parent already had was removed. Everything else in the bytes is kept exactly,
// the XML declaration included (or its absence). The result is checked by verifying it before
// the bytes are spliced only where a scan of their markup finds the same elements the parsed tree
// has. Errors (Portuguese): a document that is not well formed, no such element, an element
// without Id, a failure of the key.
// With `validador`, the signed document is also validated against its schema on the tree already
// built (the result of sign + validate without parsing twice); a failure returns its message and
// fills `falhaValidacao` when given.
[[nodiscard]] Result<std::string, std::string> assinarXml(std::string_view xml, std::string_view elemento,
                                                          const Certificado& certificado,
                                                          const Validador* validador = nullptr,
                                                          FalhaValidacao* falhaValidacao = nullptr);

// The values of the first signature of the document (URI, DigestValue, SignatureValue,
// X509Certificate); empty values when it has none.
[[nodiscard]] xml::TSignature lerValoresAssinatura(std::string_view xml);

// One signature checked.
struct AssinaturaVerificada {
    std::string elemento; // local name of the signed element: "infNFe", "infEvento", "infProt"
    std::string id;       // its Id
};

// Checks every signature of the document: the algorithms of the profile above, the digest of
// the referenced element (the signature itself left out), and the signature value against the
// certificate in KeyInfo. Returns the signatures checked, in document order. Fails with a
// Portuguese message naming the element whose signature does not hold, on a document that is not
// well formed, and when the document has no signature.
[[nodiscard]] Result<std::vector<AssinaturaVerificada>, std::string> verificarAssinaturas(std::string_view xml);

} // namespace quillet::nfe
