#include "net/Soap.h"

#include "base/Cp1252.h"
#include "base/XmlEscape.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace quillet::net {
namespace {

constexpr std::string_view kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

std::string_view localName(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

// Joins the text of the node and all its descendants, so nested markup is flattened. libxml2
// allocates the content, and it must be released with xmlFree.
std::string textOf(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// Starts with the node given, not the one after it, so loops must pass n->next to advance. A null
// node yields null.
const xmlNode* firstElement(const xmlNode* node) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) return node;
    }
    return nullptr;
}

const xmlNode* childNamed(const xmlNode* parent, std::string_view name) {
    for (const xmlNode* n = firstElement(parent->children); n; n = firstElement(n->next)) {
        if (localName(n) == name) return n;
    }
    return nullptr;
}

// The body is inserted as it stands, so callers must have escaped its values already.
std::string envelope(std::string_view body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                       "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">") +
           std::string(body) + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Text for an element or attribute of the envelope. Whatever the caller holds, the envelope is
// UTF-8 (a stray byte becomes U+FFFD: a peer that checks its input would refuse the whole
// envelope), and a CR LF inside a value survives the reader's line-end normalisation.
std::string escapeXml(std::string_view text) {
    return base::escapeXml(base::validUtf8(text), base::XmlEscape::Preserving);
}

} // namespace

// Only the namespace and the values are escaped. The operation, parameter names and types go in
// unchanged, so they must be valid XML names.
std::string soapRpcRequest(std::string_view ns, std::string_view operation, const std::vector<SoapParam>& params) {
    std::string body = "<NS1:" + std::string(operation) + " xmlns:NS1=\"" + escapeXml(ns) + "\">";
    for (const SoapParam& p : params) {
        body += "<" + p.name + " xsi:type=\"xsd:" + p.xsdType + "\">" + escapeXml(p.value) + "</" + p.name + ">";
    }
    body += "</NS1:" + std::string(operation) + ">";
    return envelope(body);
}

std::string soapRpcResponse(std::string_view ns, std::string_view operation, std::string_view result) {
    const std::string element = std::string(operation) + "Response";
    return envelope("<NS1:" + element + " xmlns:NS1=\"" + escapeXml(ns) + "\"><return xsi:type=\"xsd:string\">" +
                    escapeXml(result) + "</return></NS1:" + element + ">");
}

std::string soapFault(std::string_view code, std::string_view text) {
    return envelope("<SOAP-ENV:Fault><faultcode>" + escapeXml(code) + "</faultcode><faultstring>" + escapeXml(text) +
                    "</faultstring></SOAP-ENV:Fault>");
}

namespace {

// Bytes XML cannot carry, as some peers send them anyway: bytes that are not UTF-8, control
// characters, and references to control characters, each becoming U+FFFD.
std::string semCaracteresIlegais(std::string_view xml) {
    const std::string utf8 = base::validUtf8(xml);
    std::string out;
    out.reserve(utf8.size());
    constexpr std::string_view kSubstituto = "\xEF\xBF\xBD";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += kSubstituto;
            continue;
        }
        if (c == '&' && i + 2 < utf8.size() && utf8[i + 1] == '#') {
            const bool hex = utf8[i + 2] == 'x' || utf8[i + 2] == 'X';
            std::size_t j = i + (hex ? 3 : 2);
            long valor = 0;
            const std::size_t inicio = j;
            while (j < utf8.size() && j - inicio < 8 && std::isxdigit(static_cast<unsigned char>(utf8[j])) &&
                   (hex || std::isdigit(static_cast<unsigned char>(utf8[j])))) {
                const char d = utf8[j];
                valor = valor * (hex ? 16 : 10) + (d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
                ++j;
            }
            if (j > inicio && j < utf8.size() && utf8[j] == ';' && valor < 0x20 && valor != 9 && valor != 10 &&
                valor != 13) {
                out += kSubstituto;
                i = j;
                continue;
            }
        }
        out += utf8[i];
    }
    return out;
}

xmlDoc* lerXml(std::string_view xml) {
    return xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "soap.xml", nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

} // namespace

std::optional<SoapMessage> parseSoap(std::string_view xml) {
    if (xml.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    std::unique_ptr<xmlDoc, DocFree> doc(lerXml(xml));
    bool reparado = false;
    if (!doc) {
        // Read again without what XML cannot carry, so that the message's own reader can tell
        // the peer what was wrong with it instead of failing on it forever.
        const std::string limpo = semCaracteresIlegais(xml);
        doc.reset(lerXml(limpo));
        reparado = true;
    }
    if (!doc) return std::nullopt;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || localName(root) != "Envelope" || !root->ns ||
        reinterpret_cast<const char*>(root->ns->href) != kEnvelopeNs) {
        return std::nullopt;
    }
    const xmlNode* body = childNamed(root, "Body");
    if (!body) return std::nullopt;
    const xmlNode* first = firstElement(body->children);
    if (!first) return std::nullopt;
    SoapMessage message;
    message.reparado = reparado;
    message.operation = std::string(localName(first));
    if (message.operation == "Fault") {
        const xmlNode* text = childNamed(first, "faultstring");
        message.fault = text ? textOf(text) : std::string();
        return message;
    }
    for (const xmlNode* n = firstElement(first->children); n; n = firstElement(n->next)) {
        message.parts.emplace_back(std::string(localName(n)), textOf(n));
    }
    return message;
}

} // namespace quillet::net
