#pragma once

// The xmlsec1 command as the independent verifier of NF-e, NFC-e and event signatures.

#include "support/Comando.h"
#include "support/TempDir.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quillet::test {

struct SaidaXmlsec {
    int status = -1;   // 0 when every signature verified
    std::string texto; // what xmlsec1 printed, signature by signature
    int assinaturas = 0;
};

constexpr const char* kXpathAssinaturas =
    "//*[local-name()='Signature' and namespace-uri()='http://www.w3.org/2000/09/xmldsig#']";

// The number of XML-DSig Signature elements of the parsed document in `arquivo` (xmllint), so
// that markup in comments and CDATA sections does not count; -1 when it cannot be parsed.
inline int contarAssinaturas(const std::filesystem::path& arquivo) {
    const auto [status, texto] = executarComando("xmllint --xpath \"count(" + std::string(kXpathAssinaturas) + ")\" " +
                                                 aspas(caminhoNoComando(arquivo)));
    if (status != 0) return -1;
    try {
        return std::stoi(texto);
    } catch (const std::exception&) {
        return -1;
    }
}

inline int contarAssinaturas(const std::string& xml) {
    TempDir pasta;
    writeFile(pasta / "doc.xml", xml);
    return contarAssinaturas(pasta / "doc.xml");
}

// xmlsec1's verdict on every signature of `xml`, one run per signature (xmlsec1 checks only the
// one it starts from), trusting the CAs in `cas` (the issuer's, and the authority's for an
// nfeProc whose protocol is signed). The Id attributes of the NF-e namespace's signed elements
// (infNFe, infEvento, infProt, infInut) are declared. A document without a signature fails.
inline SaidaXmlsec verificarTodasComXmlsec(const std::string& xml, const std::vector<std::filesystem::path>& cas) {
    std::string confiaveis;
    for (const auto& ca : cas)
        confiaveis += " --trusted-pem " + aspas(caminhoNoComando(ca));
    SaidaXmlsec s;
    TempDir pasta;
    writeFile(pasta / "doc.xml", xml);
    s.assinaturas = contarAssinaturas(pasta / "doc.xml");
    if (s.assinaturas <= 0) {
        s.texto = s.assinaturas == 0 ? "nenhuma assinatura" : "XML que o xmllint não lê";
        return s;
    }
    s.status = 0;
    for (int i = 1; i <= s.assinaturas; ++i) {
        const auto [status, texto] = executarComando(
            "xmlsec1 --verify" + confiaveis + " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe" +
            " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infEvento" +
            " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infProt" +
            " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infInut" + " --node-xpath \"(" + kXpathAssinaturas +
            ")[" + std::to_string(i) + "]\" " + aspas(caminhoNoComando(pasta / "doc.xml")));
        s.texto += "assinatura " + std::to_string(i) + ": " + texto;
        if (status != 0 && s.status == 0) s.status = status;
    }
    return s;
}

} // namespace quillet::test
