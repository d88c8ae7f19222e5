#include "mail/DocumentoFiscal.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <memory>
#include <sstream>

namespace quillet::mail {
namespace {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

bool named(const xmlNode* node, std::string_view name) {
    return node && node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(node->name);
}

// The first child element with that local name (namespaces differ between layouts and issuers).
const xmlNode* child(const xmlNode* parent, std::string_view name) {
    if (!parent) return nullptr;
    for (const xmlNode* n = parent->children; n; n = n->next) {
        if (named(n, name)) return n;
    }
    return nullptr;
}

const xmlNode* path(const xmlNode* from, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
        from = child(from, name);
    return from;
}

std::string text(const xmlNode* node) {
    if (!node) return {};
    xmlChar* content = xmlNodeGetContent(node);
    std::string out = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    const auto first = out.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(" \t\r\n") - first + 1);
}

std::string attribute(const xmlNode* node, const char* name) {
    if (!node) return {};
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

bool codeIn(const std::string& code, std::initializer_list<std::string_view> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

LeituraDocumento semData(std::string_view campo) {
    return {TipoDocumento::Ilegivel, std::nullopt,
            "documento sem data de emissão legível (" + std::string(campo) + ")"};
}

LeituraDocumento documento(TipoDocumento tipo, std::optional<Data> emissao, std::string_view campo) {
    if (!emissao) return semData(campo);
    return {tipo, emissao, {}};
}

LeituraDocumento cfe(const xmlNode* root, bool cancelamento) {
    const xmlNode* inf = child(root, "infCFe");
    if (!inf) return {TipoDocumento::NaoDocumento, std::nullopt, "CF-e sem infCFe"};
    if (!attribute(inf, "chCanc").empty()) cancelamento = true;
    const TipoDocumento tipo = cancelamento ? TipoDocumento::CFeCanc : TipoDocumento::CFe;
    // A cancellation also carries the cancelled coupon's date right under infCFe; the period is
    // that of the cancellation itself, in ide.
    return documento(tipo, lerDataCompacta(text(path(inf, {"ide", "dEmi"}))), "ide/dEmi");
}

LeituraDocumento nfeProc(const xmlNode* root) {
    const xmlNode* ide = path(root, {"NFe", "infNFe", "ide"});
    const std::string cStat = text(path(root, {"protNFe", "infProt", "cStat"}));
    if (!ide) return {TipoDocumento::NaoDocumento, std::nullopt, "nfeProc sem NFe/infNFe/ide"};
    // 120 is authorized with alerts: an authorization all the same.
    if (!codeIn(cStat, {"100", "120", "150", "110", "301", "302", "303"})) {
        return {TipoDocumento::NaoDocumento, std::nullopt,
                cStat.empty() ? "nota sem protocolo de autorização" : "protocolo da nota com situação " + cStat};
    }
    const std::string modelo = text(child(ide, "mod"));
    const TipoDocumento tipo = modelo == "65" ? TipoDocumento::NFCe : TipoDocumento::NFe;
    if (modelo != "55" && modelo != "65") return {TipoDocumento::NaoDocumento, std::nullopt, "modelo " + modelo};
    const xmlNode* dhEmi = child(ide, "dhEmi");
    return dhEmi ? documento(tipo, lerDataIso(text(dhEmi)), "ide/dhEmi")
                 : documento(tipo, lerDataIso(text(child(ide, "dEmi"))), "ide/dEmi");
}

LeituraDocumento procEvento(const xmlNode* root) {
    const xmlNode* inf = path(root, {"evento", "infEvento"});
    const std::string cStat = text(path(root, {"retEvento", "infEvento", "cStat"}));
    if (!inf) return {TipoDocumento::NaoDocumento, std::nullopt, "procEventoNFe sem evento/infEvento"};
    if (!codeIn(cStat, {"135", "136", "155"})) {
        return {TipoDocumento::NaoDocumento, std::nullopt,
                cStat.empty() ? "evento sem registro" : "evento com situação " + cStat};
    }
    return documento(TipoDocumento::Evento, lerDataIso(text(child(inf, "dhEvento"))), "infEvento/dhEvento");
}

} // namespace

LeituraDocumento lerDocumento(std::string_view bytes) {
    // No network, no DTD loading, no entity substitution: these files come from outside peers.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options));
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) return {TipoDocumento::Ilegivel, std::nullopt, "XML inválido"};
    if (named(root, "CFe")) return cfe(root, false);
    if (named(root, "CFeCanc")) return cfe(root, true);
    if (named(root, "nfeProc")) return nfeProc(root);
    if (named(root, "procEventoNFe")) return procEvento(root);
    return {TipoDocumento::NaoDocumento, std::nullopt,
            "não é um documento fiscal autorizado (" + std::string(reinterpret_cast<const char*>(root->name)) + ")"};
}

LeituraDocumento lerDocumentoArquivo(const std::filesystem::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) return {TipoDocumento::Ilegivel, std::nullopt, "arquivo ilegível"};
    if (bytes.str().size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {TipoDocumento::Ilegivel, std::nullopt, "arquivo grande demais"};
    return lerDocumento(bytes.str());
}

} // namespace quillet::mail
