#pragma once

#include "xml/Gerador.h"

#include <string>

namespace quillet::xml {

// The XML-Signature block of a document (enveloped, Canonical XML 1.0, RSA-SHA1, SHA-1 digest)
// with the values taken from the document or produced by the signer.
class TSignature {
public:
    std::string URI;
    std::string DigestValue;
    std::string SignatureValue;
    std::string X509Certificate;

    // Empties the four values.
    void clear();
    // Copies the four values of another block.
    void assign(const TSignature& outra);

    // Writes the block into this signature's own writer (gerador()), with the given indentation
    // (level included) and empty elements as start and end tags. The values are written raw, in
    // full; returns true when the writer raised no alert (a value longer than 999 characters
    // raises one).
    bool gerarXML(bool identarXML = false, int tamanhoIdentacao = 3, int nivelIdentacao = 0);
    [[nodiscard]] const TGerador& gerador() const { return m_gerador; }

private:
    TGerador m_gerador;
};

} // namespace quillet::xml
