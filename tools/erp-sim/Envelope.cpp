#include "Envelope.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string_view>

namespace quillet::sim {
namespace {

constexpr std::string_view kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

struct Libera {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

bool chamado(const xmlNode* n, std::string_view nome) {
    return n && n->type == XML_ELEMENT_NODE && nome == reinterpret_cast<const char*>(n->name);
}

bool doSoap(const xmlNode* n) {
    return n->ns && n->ns->href && kSoap11 == reinterpret_cast<const char*>(n->ns->href);
}

const xmlNode* primeiroElemento(const xmlNode* n) {
    while (n && n->type != XML_ELEMENT_NODE)
        n = n->next;
    return n;
}

std::string texto(const xmlNode* n) {
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

std::string escapar(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string envelope(const std::string& corpo) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<SOAP-ENV:Body>" +
           corpo + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

} // namespace

std::optional<Chamada> lerChamada(const std::string& bytes) {
    if (bytes.size() > 64 * 1024 * 1024) return std::nullopt;
    std::unique_ptr<xmlDoc, Libera> doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "envelope.xml",
                                                      "UTF-8",
                                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) return std::nullopt;
    const xmlNode* raiz = xmlDocGetRootElement(doc.get());
    if (!chamado(raiz, "Envelope") || !doSoap(raiz)) return std::nullopt;
    const xmlNode* corpo = nullptr;
    for (const xmlNode* n = primeiroElemento(raiz->children); n; n = primeiroElemento(n->next)) {
        if (chamado(n, "Body") && doSoap(n)) corpo = n;
    }
    if (!corpo) return std::nullopt;
    const xmlNode* op = primeiroElemento(corpo->children);
    if (!op || chamado(op, "Fault")) return std::nullopt;
    Chamada c;
    c.operacao = reinterpret_cast<const char*>(op->name);
    for (const xmlNode* p = primeiroElemento(op->children); p; p = primeiroElemento(p->next)) {
        c.partes.emplace_back(reinterpret_cast<const char*>(p->name), texto(p));
    }
    return c;
}

std::string parte(const Chamada& chamada, const std::string& nome) {
    for (const auto& [n, v] : chamada.partes) {
        if (n == nome) return v;
    }
    return {};
}

std::string envelopeResposta(const std::string& ns, const std::string& operacao, const std::string& resultado) {
    const std::string elemento = operacao + "Response";
    return envelope("<NS1:" + elemento + " xmlns:NS1=\"" + escapar(ns) + "\"><return xsi:type=\"xsd:string\">" +
                    escapar(resultado) + "</return></NS1:" + elemento + ">");
}

std::string envelopeFalha(const std::string& codigo, const std::string& texto) {
    return envelope("<SOAP-ENV:Fault><faultcode>" + escapar(codigo) + "</faultcode><faultstring>" + escapar(texto) +
                    "</faultstring></SOAP-ENV:Fault>");
}

} // namespace quillet::sim
