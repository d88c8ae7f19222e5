#include "net/Soap.h"

#include "base/Cp1252.h"
#include "base/XmlEscape.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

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

std::string textOf(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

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

std::optional<SoapMessage> parseSoap(std::string_view xml) {
    if (xml.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "soap.xml", nullptr,
                                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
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
