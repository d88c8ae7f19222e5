#include "nfe/detalhe/LibXml.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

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
