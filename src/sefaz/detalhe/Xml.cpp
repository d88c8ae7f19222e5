#include "sefaz/detalhe/Xml.h"

#include <libxml/parser.h>

#include <cstdint>

namespace quillet::sefaz::detalhe {

std::optional<DocumentoXml> DocumentoXml::ler(std::string_view texto) {
    if (texto.empty() || texto.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    xmlDoc* d = xmlReadMemory(texto.data(), static_cast<int>(texto.size()), "resposta.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
    if (!d) return std::nullopt;
    DocumentoXml doc;
    doc.m_doc.reset(d);
    if (!xmlDocGetRootElement(d)) return std::nullopt;
    return doc;
}

const xmlNode* DocumentoXml::raiz() const {
    return xmlDocGetRootElement(m_doc.get());
}

std::string_view nomeLocal(const xmlNode* no) {
    return no && no->name ? reinterpret_cast<const char*>(no->name) : "";
}

std::string_view namespaceDe(const xmlNode* no) {
    return no && no->ns && no->ns->href ? reinterpret_cast<const char*>(no->ns->href) : "";
}

const xmlNode* primeiroElemento(const xmlNode* pai) {
    if (!pai) return nullptr;
    for (const xmlNode* n = pai->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) return n;
    }
    return nullptr;
}

const xmlNode* filho(const xmlNode* pai, std::string_view nome) {
    if (!pai) return nullptr;
    for (const xmlNode* n = pai->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && nomeLocal(n) == nome) return n;
    }
    return nullptr;
}

std::vector<const xmlNode*> filhos(const xmlNode* pai, std::string_view nome) {
    std::vector<const xmlNode*> r;
    if (!pai) return r;
    for (const xmlNode* n = pai->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && nomeLocal(n) == nome) r.push_back(n);
    }
    return r;
}

const xmlNode* descendente(const xmlNode* no, std::string_view nome) {
    if (!no) return nullptr;
    if (no->type == XML_ELEMENT_NODE && nomeLocal(no) == nome) return no;
    for (const xmlNode* n = no->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (const xmlNode* achado = descendente(n, nome)) return achado;
    }
    return nullptr;
}

std::string texto(const xmlNode* no) {
    if (!no) return {};
    xmlChar* c = xmlNodeGetContent(no);
    std::string t = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return t;
}

std::string textoEm(const xmlNode* no, std::string_view caminho) {
    while (no && !caminho.empty()) {
        const std::size_t barra = caminho.find('/');
        no = filho(no, caminho.substr(0, barra));
        caminho = barra == std::string_view::npos ? std::string_view() : caminho.substr(barra + 1);
    }
    return texto(no);
}

std::string atributo(const xmlNode* no, const char* nome) {
    if (!no) return {};
    xmlChar* v = xmlGetProp(no, reinterpret_cast<const xmlChar*>(nome));
    std::string t = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return t;
}

std::string serializar(const xmlNode* no) {
    if (!no) return {};
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")), xmlFreeDoc);
    xmlNode* copia = xmlDocCopyNode(const_cast<xmlNode*>(no), doc.get(), 1);
    if (!copia) return {};
    xmlDocSetRootElement(doc.get(), copia);
    xmlReconciliateNs(doc.get(), copia);
    xmlBuffer* buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc.get(), copia, 0, 0);
    std::string t(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                  static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return t;
}

namespace {

bool fimDeNome(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

// Position of the next tag of `nome` (start "<" or end "</", any prefix) from `desde`.
struct Marca {
    std::size_t pos;
    std::size_t fim; // one past its ">"
    bool abertura;
    bool vazia; // "<nome/>"
};

std::optional<Marca> proximaMarca(std::string_view t, std::string_view nome, std::size_t desde) {
    for (std::size_t p = t.find('<', desde); p != std::string_view::npos; p = t.find('<', p + 1)) {
        std::size_t q = p + 1;
        const bool fechamento = q < t.size() && t[q] == '/';
        if (fechamento) ++q;
        // The qualified name: optional prefix and ":".
        std::size_t fimNome = q;
        while (fimNome < t.size() && !fimDeNome(t[fimNome]))
            ++fimNome;
        std::string_view qnome = t.substr(q, fimNome - q);
        if (const std::size_t doisPontos = qnome.find(':'); doisPontos != std::string_view::npos)
            qnome.remove_prefix(doisPontos + 1);
        if (qnome != nome) continue;
        const std::size_t gt = t.find('>', fimNome);
        if (gt == std::string_view::npos) return std::nullopt;
        return Marca{p, gt + 1, !fechamento, !fechamento && t[gt - 1] == '/'};
    }
    return std::nullopt;
}

} // namespace

std::optional<Trecho> trechoDoElemento(std::string_view t, std::string_view nome, std::size_t desde) {
    auto inicio = proximaMarca(t, nome, desde);
    while (inicio && !inicio->abertura)
        inicio = proximaMarca(t, nome, inicio->fim);
    if (!inicio) return std::nullopt;
    if (inicio->vazia) return Trecho{inicio->pos, inicio->fim};
    int profundidade = 1;
    std::size_t p = inicio->fim;
    while (auto m = proximaMarca(t, nome, p)) {
        if (m->abertura && !m->vazia) ++profundidade;
        if (!m->abertura && --profundidade == 0) return Trecho{inicio->pos, m->fim};
        p = m->fim;
    }
    return std::nullopt;
}

std::string_view semDeclaracao(std::string_view texto) {
    if (texto.starts_with("\xEF\xBB\xBF")) texto.remove_prefix(3);
    while (!texto.empty() &&
           (texto.front() == ' ' || texto.front() == '\r' || texto.front() == '\n' || texto.front() == '\t'))
        texto.remove_prefix(1);
    if (texto.starts_with("<?xml")) {
        const std::size_t fim = texto.find("?>");
        texto = fim == std::string_view::npos ? std::string_view() : texto.substr(fim + 2);
        while (!texto.empty() &&
               (texto.front() == ' ' || texto.front() == '\r' || texto.front() == '\n' || texto.front() == '\t'))
            texto.remove_prefix(1);
    }
    return texto;
}

} // namespace quillet::sefaz::detalhe
