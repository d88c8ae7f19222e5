#include "DadosRecebidos.h"

#include <libxml/parser.h>

#include <algorithm>
#include <charconv>
#include <climits>

namespace quillet::sim::xml {
namespace {

const xmlChar* x(std::string_view s, std::string& guarda) {
    guarda.assign(s);
    return reinterpret_cast<const xmlChar*>(guarda.c_str());
}

// Where `nome` goes among the children of `pai`: before the first child the layout puts after it.
xmlNode* inserir(xmlNode* pai, xmlNode* novo, std::span<const std::string_view> ordem) {
    const auto posicao = [&](std::string_view n) {
        return static_cast<std::size_t>(std::find(ordem.begin(), ordem.end(), n) - ordem.begin());
    };
    const std::size_t minha = posicao(nomeDe(novo));
    if (minha < ordem.size()) {
        for (xmlNode* n = pai->children; n; n = n->next) {
            if (n->type == XML_ELEMENT_NODE && posicao(nomeDe(n)) > minha && posicao(nomeDe(n)) < ordem.size())
                return xmlAddPrevSibling(n, novo);
        }
    }
    return xmlAddChild(pai, novo);
}

} // namespace

Result<Documento, std::string> ler(const std::string& texto, std::string_view raiz) {
    if (texto.size() > static_cast<std::size_t>(INT_MAX)) return fail(std::string("documento grande demais"));
    Documento doc(xmlReadMemory(texto.data(), static_cast<int>(texto.size()), "dados.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS));
    if (!doc) return fail(std::string("XML mal formado"));
    const xmlNode* r = xmlDocGetRootElement(doc.get());
    if (!r || nomeDe(r) != raiz) return fail("a raiz não é " + std::string(raiz));
    if (!filho(r, "infCFe")) return fail(std::string("falta infCFe"));
    return doc;
}

std::string escrever(xmlDoc* doc) {
    // The declaration and the root on one line, as the device writes them.
    xmlBuffer* buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc, xmlDocGetRootElement(doc), 0, 0);
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    s.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
             static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return s;
}

std::string_view nomeDe(const xmlNode* n) {
    return reinterpret_cast<const char*>(n->name);
}

xmlNode* filho(const xmlNode* pai, std::string_view nome) {
    for (xmlNode* n = pai ? pai->children : nullptr; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && nomeDe(n) == nome) return n;
    }
    return nullptr;
}

xmlNode* unicoFilho(const xmlNode* pai) {
    for (xmlNode* n = pai ? pai->children : nullptr; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) return n;
    }
    return nullptr;
}

std::string texto(const xmlNode* pai, std::string_view nome) {
    const xmlNode* n = filho(pai, nome);
    if (!n) return {};
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    const auto inicio = s.find_first_not_of(" \t\r\n");
    const auto fim = s.find_last_not_of(" \t\r\n");
    return inicio == std::string::npos ? std::string() : s.substr(inicio, fim - inicio + 1);
}

std::string atributo(const xmlNode* n, const char* nome) {
    if (!n) return {};
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(nome));
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

double decimal(const xmlNode* pai, std::string_view nome) {
    const std::string s = texto(pai, nome);
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

xmlNode* definir(xmlNode* pai, std::string_view nome, const std::string& valor,
                 std::span<const std::string_view> ordem) {
    std::string guarda;
    if (xmlNode* existente = filho(pai, nome)) {
        xmlNodeSetContent(existente, nullptr);
        xmlNodeAddContent(existente, x(valor, guarda)); // escaped on output
        return existente;
    }
    xmlNode* novo = xmlNewDocNode(pai->doc, nullptr, x(nome, guarda), nullptr);
    xmlNodeAddContent(novo, x(valor, guarda));
    return inserir(pai, novo, ordem);
}

xmlNode* acrescentar(xmlNode* pai, std::string_view nome, std::span<const std::string_view> ordem) {
    std::string guarda;
    return inserir(pai, xmlNewDocNode(pai->doc, nullptr, x(nome, guarda), nullptr), ordem);
}

} // namespace quillet::sim::xml
