#include "nfe/detalhe/LibXml.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace quillet::nfe::detalhe {
namespace {

// libxml2 reports through a process-wide handler; messages of a parse go to the thread's
// collector, so nothing is written to stderr and the caller gets the reason.
thread_local std::string* t_coletor = nullptr;

void coletarErro(void*, const char* formato, ...) {
    if (!t_coletor) return;
    char buf[1024];
    va_list args;
    va_start(args, formato);
    std::vsnprintf(buf, sizeof buf, formato, args);
    va_end(args);
    if (t_coletor->size() < 4096) t_coletor->append(buf);
}

struct Coleta {
    std::string texto;
    std::string* anterior;
    Coleta() : anterior(t_coletor) { t_coletor = &texto; }
    ~Coleta() { t_coletor = anterior; }
    Coleta(const Coleta&) = delete;
    Coleta& operator=(const Coleta&) = delete;
};

struct Contexto {
    xmlNode* raiz;
    xmlNode* excluido;
};

bool dentroDe(const xmlNode* no, const xmlNode* raiz) {
    for (; no; no = no->parent) {
        if (no == raiz) return true;
    }
    return false;
}

int visivel(void* dados, xmlNode* no, xmlNode* pai) {
    const auto* c = static_cast<const Contexto*>(dados);
    // Namespace nodes come as xmlNs with their element as `pai`.
    const xmlNode* alvo = (no == nullptr || no->type == XML_NAMESPACE_DECL) ? pai : no;
    if (!dentroDe(alvo, c->raiz)) return 0;
    if (c->excluido && dentroDe(alvo, c->excluido)) return 0;
    return 1;
}

int escreverString(void* contexto, const char* buffer, int len) {
    static_cast<std::string*>(contexto)->append(buffer, static_cast<std::size_t>(len));
    return len;
}

// --- The canonical form written straight from the tree ----------------------------------------
// libxml2's canonicaliser spends most of its time on the general case (node sets, namespace axes,
// output buffers). The signed parts of NF-e documents are the simple case: no DTD, no entity
// references or processing instructions, no namespace declarations below the signed element and
// no attribute in a namespace. For those the canonical form is written here, byte for byte what
// libxml2 writes; anything else goes to libxml2.

const char* texto(const xmlChar* t) {
    return t ? reinterpret_cast<const char*>(t) : "";
}

// The value of an attribute made of one text node (or none); false for anything else.
bool valorSimples(const xmlAttr* a, const char*& valor) {
    if (!a->children) {
        valor = "";
        return true;
    }
    if (a->children->type != XML_TEXT_NODE || a->children->next) return false;
    valor = texto(a->children->content);
    return true;
}

bool subarvoreSimples(const xmlNode* e, const xmlNode* apice, const xmlNode* excluido) {
    if (e != apice && e->nsDef) return false;
    for (const xmlAttr* a = e->properties; a; a = a->next) {
        const char* v = nullptr;
        if (a->ns || !valorSimples(a, v)) return false;
    }
    for (const xmlNode* c = e->children; c; c = c->next) {
        switch (c->type) {
        case XML_ELEMENT_NODE:
            if (c != excluido && !subarvoreSimples(c, apice, excluido)) return false;
            break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
            break;
        default:
            return false;
        }
    }
    return true;
}

bool casoSimples(const xmlDoc* doc, const xmlNode* apice, const xmlNode* excluido) {
    if (!doc || !apice || apice->type != XML_ELEMENT_NODE || doc->intSubset || doc->extSubset) return false;
    // Attributes in the xml namespace of the ancestors are inherited by the apex: not here.
    for (const xmlNode* a = apice->parent; a && a->type == XML_ELEMENT_NODE; a = a->parent) {
        for (const xmlAttr* at = a->properties; at; at = at->next) {
            if (at->ns) return false;
        }
    }
    return subarvoreSimples(apice, apice, excluido);
}

void escaparTexto(std::string& s, const char* t) {
    for (; *t; ++t) {
        switch (*t) {
        case '&':
            s += "&amp;";
            break;
        case '<':
            s += "&lt;";
            break;
        case '>':
            s += "&gt;";
            break;
        case '\r':
            s += "&#xD;";
            break;
        default:
            s += *t;
        }
    }
}

void escaparAtributo(std::string& s, const char* t) {
    for (; *t; ++t) {
        switch (*t) {
        case '&':
            s += "&amp;";
            break;
        case '<':
            s += "&lt;";
            break;
        case '"':
            s += "&quot;";
            break;
        case '\t':
            s += "&#x9;";
            break;
        case '\n':
            s += "&#xA;";
            break;
        case '\r':
            s += "&#xD;";
            break;
        default:
            s += *t;
        }
    }
}

void nomeQualificado(std::string& s, const xmlNode* e) {
    if (e->ns && e->ns->prefix) {
        s += texto(e->ns->prefix);
        s += ':';
    }
    s += texto(e->name);
}

void escreverElemento(std::string& s, const xmlDoc* doc, const xmlNode* e, const xmlNode* apice,
                      const xmlNode* excluido) {
    s += '<';
    nomeQualificado(s, e);
    if (e == apice) {
        // Every namespace in scope, the default one first, then by prefix; an empty default and
        // the xml prefix are not written.
        std::vector<std::pair<const char*, const char*>> nss;
        xmlNs** lista = xmlGetNsList(doc, e);
        for (xmlNs** ns = lista; ns && *ns; ++ns) {
            const char* prefixo = texto((*ns)->prefix);
            const char* href = texto((*ns)->href);
            if (std::strcmp(prefixo, "xml") == 0 || (!*prefixo && !*href)) continue;
            nss.emplace_back(prefixo, href);
        }
        xmlFree(lista);
        std::sort(nss.begin(), nss.end(),
                  [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) < 0; });
        for (const auto& [prefixo, href] : nss) {
            s += *prefixo ? " xmlns:" : " xmlns";
            s += prefixo;
            s += "=\"";
            escaparAtributo(s, href);
            s += '"';
        }
    }
    if (e->properties) {
        std::vector<std::pair<const char*, const char*>> atributos;
        for (const xmlAttr* a = e->properties; a; a = a->next) {
            const char* v = "";
            valorSimples(a, v);
            atributos.emplace_back(texto(a->name), v);
        }
        std::sort(atributos.begin(), atributos.end(),
                  [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) < 0; });
        for (const auto& [nome, valor] : atributos) {
            s += ' ';
            s += nome;
            s += "=\"";
            escaparAtributo(s, valor);
            s += '"';
        }
    }
    s += '>';
    for (const xmlNode* c = e->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) {
            if (c != excluido) escreverElemento(s, doc, c, apice, excluido);
        } else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            escaparTexto(s, texto(c->content));
        }
    }
    s += "</";
    nomeQualificado(s, e);
    s += '>';
}

} // namespace

void iniciarLibXml() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, coletarErro);
    });
}

DocPtr lerDocumento(std::string_view bytes, std::string* erro) {
    iniciarLibXml();
    Coleta coleta;
    xmlSetGenericErrorFunc(nullptr, coletarErro);
    DocPtr doc(
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE | XML_PARSE_COMPACT));
    if (!doc && erro) {
        const xmlError* e = xmlGetLastError();
        *erro = e && e->message ? e->message : coleta.texto;
        while (!erro->empty() && (erro->back() == '\n' || erro->back() == ' '))
            erro->pop_back();
        if (e) *erro += " (linha " + std::to_string(e->line) + ")";
    }
    return doc;
}

std::string canonizar(xmlDoc* doc, xmlNode* no, xmlNode* excluido) {
    if (!casoSimples(doc, no, excluido)) return canonizarComLibXml(doc, no, excluido);
    std::string saida;
    saida.reserve(16384);
    escreverElemento(saida, doc, no, no, excluido);
    return saida;
}

std::string canonizarComLibXml(xmlDoc* doc, xmlNode* no, xmlNode* excluido) {
    std::string saida;
    xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(escreverString, nullptr, &saida, nullptr);
    if (!buffer) return {};
    Contexto contexto{no, excluido};
    const int r = xmlC14NExecute(doc, visivel, &contexto, XML_C14N_1_0, nullptr, 0, buffer);
    xmlOutputBufferClose(buffer);
    if (r < 0) return {};
    return saida;
}

std::string_view nomeLocal(const xmlNode* no) {
    return no && no->name ? std::string_view(reinterpret_cast<const char*>(no->name)) : std::string_view();
}

std::string_view namespaceDe(const xmlNode* no) {
    return no && no->ns && no->ns->href ? std::string_view(reinterpret_cast<const char*>(no->ns->href))
                                        : std::string_view();
}

bool ehElemento(const xmlNode* no, std::string_view nome, std::string_view ns) {
    return no && no->type == XML_ELEMENT_NODE && nomeLocal(no) == nome && (ns.empty() || namespaceDe(no) == ns);
}

xmlNode* filho(xmlNode* pai, std::string_view nome, std::string_view ns) {
    if (!pai) return nullptr;
    for (xmlNode* c = pai->children; c; c = c->next) {
        if (ehElemento(c, nome, ns)) return c;
    }
    return nullptr;
}

std::string textoDe(const xmlNode* no) {
    if (!no) return {};
    xmlChar* t = xmlNodeGetContent(no);
    std::string s = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    return s;
}

std::string atributo(const xmlNode* no, const char* nome) {
    if (!no) return {};
    xmlChar* v = xmlGetNoNsProp(const_cast<xmlNode*>(no), reinterpret_cast<const xmlChar*>(nome));
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

} // namespace quillet::nfe::detalhe
