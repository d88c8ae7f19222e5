#include "Requisicao.h"

#include "base/Cp1252.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

namespace quillet::sim {
namespace {

// Lets unique_ptr release the tree on every return. Node pointers die with it, so the helpers copy
// text out into strings.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

std::string_view nomeDe(const xmlNode* n) {
    return reinterpret_cast<const char*>(n->name);
}

// Looks at direct children only and returns the first match. A null parent gives null, which is
// what lets calls be nested without checks in between.
const xmlNode* filho(const xmlNode* pai, std::string_view nome) {
    for (const xmlNode* n = pai ? pai->children : nullptr; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && nomeDe(n) == nome) return n;
    }
    return nullptr;
}

// The text of an element: its text and CDATA children joined, comments left out.
std::string textoDe(const xmlNode* n) {
    std::string texto;
    for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next) {
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
            texto += reinterpret_cast<const char*>(c->content);
        }
    }
    return texto;
}

std::string atributo(const xmlNode* n, const char* nome) {
    if (!n) return {};
    // xmlGetProp returns an allocated copy that must go back through xmlFree. A missing attribute
    // gives an empty string.
    std::unique_ptr<xmlChar, void (*)(void*)> v(xmlGetProp(n, reinterpret_cast<const xmlChar*>(nome)), xmlFree);
    return v ? reinterpret_cast<const char*>(v.get()) : std::string();
}

// File order and repeated names are kept; an entry without Nome or Valor gets an empty string for
// it.
std::vector<Parametro> lerParametros(const xmlNode* lista) {
    std::vector<Parametro> parametros;
    for (const xmlNode* n = lista ? lista->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || nomeDe(n) != "Parametro") continue;
        parametros.push_back({textoDe(filho(n, "Nome")), textoDe(filho(n, "Valor"))});
    }
    return parametros;
}

} // namespace

// The first of several equal names wins. An absent parameter and an empty one look the same to the
// caller.
std::string Requisicao::parametro(std::string_view nome) const {
    for (const Parametro& p : parametros) {
        if (p.nome == nome) return p.valor;
    }
    return {};
}

Result<Requisicao, std::string> lerRequisicao(std::string_view bytes) {
    // Valid UTF-8 (the sale document) passes unchanged; any other byte is a Windows-1252 one.
    const std::string texto = base::decodeUtf8OrCp1252(bytes);
    if (texto.size() > static_cast<std::size_t>(INT_MAX)) return fail(std::string("arquivo grande demais"));
    // Parsed as UTF-8 whatever the declaration names.
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(texto.data(), static_cast<int>(texto.size()), "requisicao.xml",
                                                       "UTF-8",
                                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) return fail(std::string("XML mal formado"));
    const xmlNode* raiz = xmlDocGetRootElement(doc.get());
    if (!raiz || nomeDe(raiz) != "Integrador") return fail(std::string("a raiz não é Integrador"));
    const xmlNode* componente = filho(raiz, "Componente");
    const xmlNode* metodo = filho(componente, "Metodo");
    if (!metodo) return fail(std::string("falta Componente/Metodo"));

    Requisicao r;
    r.identificador = textoDe(filho(filho(raiz, "Identificador"), "Valor"));
    r.componente = atributo(componente, "Nome");
    r.metodo = atributo(metodo, "Nome");
    r.construtor = lerParametros(filho(filho(metodo, "Construtor"), "Parametros"));
    r.parametros = lerParametros(filho(metodo, "Parametros"));
    return r;
}

} // namespace quillet::sim
