#pragma once

// Private to the nfe module: the one place that wraps libxml2. Nothing outside src/nfe/*.cpp
// includes this header, so libxml2 stays out of the module's public headers.
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <string>
#include <string_view>

namespace quillet::nfe::detalhe {

struct LiberaDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct LiberaNo {
    void operator()(xmlNode* n) const { xmlFreeNodeList(n); }
};
struct LiberaSchema {
    void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};
struct LiberaSchemaParser {
    void operator()(xmlSchemaParserCtxt* c) const { xmlSchemaFreeParserCtxt(c); }
};
struct LiberaSchemaValid {
    void operator()(xmlSchemaValidCtxt* c) const { xmlSchemaFreeValidCtxt(c); }
};
struct LiberaBuffer {
    void operator()(xmlOutputBuffer* b) const { xmlOutputBufferClose(b); }
};

using DocPtr = std::unique_ptr<xmlDoc, LiberaDoc>;
using NoPtr = std::unique_ptr<xmlNode, LiberaNo>;
using SchemaPtr = std::unique_ptr<xmlSchema, LiberaSchema>;
using SchemaParserPtr = std::unique_ptr<xmlSchemaParserCtxt, LiberaSchemaParser>;
using SchemaValidPtr = std::unique_ptr<xmlSchemaValidCtxt, LiberaSchemaValid>;

// Initialises libxml2 once for the process (thread-safe), with its messages kept off stderr.
void iniciarLibXml();

// Parses UTF-8 (or declared-encoding) bytes without touching the network and without expanding
// external entities. Whitespace is kept as it is: the canonical form must see the bytes as they
// are. Null on a document that is not well formed; `erro` then says why (libxml2's first message).
[[nodiscard]] DocPtr lerDocumento(std::string_view bytes, std::string* erro = nullptr);

// Inclusive Canonical XML 1.0 without comments of the subtree of `no` (its inherited namespaces
// included, as the recommendation requires for a document subset), leaving out the subtree of
// `excluido` when given (the enveloped-signature transform).
[[nodiscard]] std::string canonizar(xmlDoc* doc, xmlNode* no, xmlNode* excluido = nullptr);

// The local name and the namespace of an element.
[[nodiscard]] bool ehElemento(const xmlNode* no, std::string_view nome, std::string_view ns = {});
[[nodiscard]] std::string_view nomeLocal(const xmlNode* no);
[[nodiscard]] std::string_view namespaceDe(const xmlNode* no);
// The first child element named `nome` (any namespace when `ns` is empty).
[[nodiscard]] xmlNode* filho(xmlNode* pai, std::string_view nome, std::string_view ns = {});
// The text content of an element.
[[nodiscard]] std::string textoDe(const xmlNode* no);
// An attribute without namespace; empty when absent.
[[nodiscard]] std::string atributo(const xmlNode* no, const char* nome);

inline constexpr std::string_view kNsNFe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr std::string_view kNsDsig = "http://www.w3.org/2000/09/xmldsig#";

} // namespace quillet::nfe::detalhe
