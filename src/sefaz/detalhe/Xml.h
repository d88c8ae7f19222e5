#pragma once

// libxml2 for the layer's own reading of answers: inside src/sefaz only, never in a public header.
#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::sefaz::detalhe {

// A parsed document: no network, no DTD, no entity expansion, no messages on stderr.
class DocumentoXml {
public:
    [[nodiscard]] static std::optional<DocumentoXml> ler(std::string_view texto);
    [[nodiscard]] const xmlNode* raiz() const;
    [[nodiscard]] xmlDoc* doc() const { return m_doc.get(); }

private:
    struct Libera {
        void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
    };
    std::unique_ptr<xmlDoc, Libera> m_doc;
};

[[nodiscard]] std::string_view nomeLocal(const xmlNode* no);
[[nodiscard]] std::string_view namespaceDe(const xmlNode* no);
// The first child element of that local name; nullptr when none.
[[nodiscard]] const xmlNode* filho(const xmlNode* pai, std::string_view nome);
[[nodiscard]] std::vector<const xmlNode*> filhos(const xmlNode* pai, std::string_view nome);
[[nodiscard]] const xmlNode* primeiroElemento(const xmlNode* pai);
// The first element of that local name at or below `no`, in document order.
[[nodiscard]] const xmlNode* descendente(const xmlNode* no, std::string_view nome);
// The text content, entities resolved; empty for nullptr.
[[nodiscard]] std::string texto(const xmlNode* no);
// The text of the child `caminho` ("infProt/cStat"), each step a child by local name.
[[nodiscard]] std::string textoEm(const xmlNode* no, std::string_view caminho);
[[nodiscard]] std::string atributo(const xmlNode* no, const char* nome);
// The element alone as a document's text, its namespaces declared on it.
[[nodiscard]] std::string serializar(const xmlNode* no);

// The bytes of the first element named `nome` (any prefix) at or after `desde` in `texto`, start
// tag to matching end tag, found by scanning the markup; std::nullopt when there is none. The
// caller checks the piece by parsing what it builds with it.
struct Trecho {
    std::size_t inicio = 0;
    std::size_t fim = 0; // one past the end tag
};
[[nodiscard]] std::optional<Trecho> trechoDoElemento(std::string_view texto, std::string_view nome,
                                                     std::size_t desde = 0);

// The text without a UTF-8 byte-order mark and an XML declaration in front.
[[nodiscard]] std::string_view semDeclaracao(std::string_view texto);

} // namespace quillet::sefaz::detalhe
