#include "DadosRecebidos.h"

#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <climits>
#include <memory>
#include <string_view>

namespace quillet::sim {
namespace {

using base::Money;

struct Libera {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Documento = std::unique_ptr<xmlDoc, Libera>;

std::string_view nomeDe(const xmlNode* n) {
    return reinterpret_cast<const char*>(n->name);
}

// The first child element of that name, or nothing.
const xmlNode* filho(const xmlNode* pai, std::string_view nome) {
    for (const xmlNode* n = pai ? pai->children : nullptr; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && nomeDe(n) == nome) return n;
    }
    return nullptr;
}

// The first child element whatever its name (the one group of ICMS, PIS, ...).
const xmlNode* unicoFilho(const xmlNode* pai) {
    for (const xmlNode* n = pai ? pai->children : nullptr; n; n = n->next) {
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

int inteiro(const xmlNode* pai, std::string_view nome) {
    const std::string s = texto(pai, nome);
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// Amounts of the layout: digits with "." as the decimal separator.
double decimal(const xmlNode* pai, std::string_view nome) {
    const std::string s = texto(pai, nome);
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

Money dinheiro(const xmlNode* pai, std::string_view nome) {
    return Money::fromDoubleOrZero(decimal(pai, nome));
}

Result<Documento, std::string> ler(const std::string& xml, std::string_view raiz) {
    if (xml.size() > static_cast<std::size_t>(INT_MAX)) return fail(std::string("documento grande demais"));
    Documento doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "dados.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) return fail(std::string("XML mal formado"));
    const xmlNode* r = xmlDocGetRootElement(doc.get());
    if (!r || nomeDe(r) != raiz) return fail("a raiz não é " + std::string(raiz));
    if (!filho(r, "infCFe")) return fail(std::string("falta infCFe"));
    return doc;
}

void lerImposto(const xmlNode* imposto, cfe::TImposto& i) {
    i.vItem12741 = dinheiro(imposto, "vItem12741");
    if (const xmlNode* icms = unicoFilho(filho(imposto, "ICMS"))) {
        i.ICMS.orig = xml::strToOrig(texto(icms, "Orig"));
        if (filho(icms, "CSOSN")) {
            i.ICMS.CSOSN = xml::strToCSOSNIcms(texto(icms, "CSOSN"));
        } else {
            i.ICMS.CST = xml::strToCSTICMS(texto(icms, "CST"));
        }
        i.ICMS.pICMS = dinheiro(icms, "pICMS");
    }
    if (const xmlNode* pis = unicoFilho(filho(imposto, "PIS"))) {
        i.PIS.CST = xml::strToCstPis(texto(pis, "CST"));
        i.PIS.vBC = dinheiro(pis, "vBC");
        i.PIS.pPIS = dinheiro(pis, "pPIS");
        i.PIS.qBCProd = dinheiro(pis, "qBCProd");
        i.PIS.vAliqProd = dinheiro(pis, "vAliqProd");
    }
    if (const xmlNode* st = filho(imposto, "PISST")) {
        i.PISST.vBc = dinheiro(st, "vBC");
        i.PISST.pPis = dinheiro(st, "pPIS");
        i.PISST.qBCProd = dinheiro(st, "qBCProd");
        i.PISST.vAliqProd = dinheiro(st, "vAliqProd");
    }
    if (const xmlNode* cofins = unicoFilho(filho(imposto, "COFINS"))) {
        i.COFINS.CST = xml::strToCstCofins(texto(cofins, "CST"));
        i.COFINS.vBC = dinheiro(cofins, "vBC");
        i.COFINS.pCOFINS = dinheiro(cofins, "pCOFINS");
        i.COFINS.qBCProd = dinheiro(cofins, "qBCProd");
        i.COFINS.vAliqProd = dinheiro(cofins, "vAliqProd");
    }
    if (const xmlNode* st = filho(imposto, "COFINSST")) {
        i.COFINSST.vBC = dinheiro(st, "vBC");
        i.COFINSST.pCOFINS = dinheiro(st, "pCOFINS");
        i.COFINSST.qBCProd = dinheiro(st, "qBCProd");
        i.COFINSST.vAliqProd = dinheiro(st, "vAliqProd");
    }
    if (const xmlNode* iss = filho(imposto, "ISSQN")) {
        i.ISSQN.vDeducISSQN = dinheiro(iss, "vDeducISSQN");
        i.ISSQN.vAliq = dinheiro(iss, "vAliq");
        i.ISSQN.cMunFG = inteiro(iss, "cMunFG");
        i.ISSQN.cListServ = texto(iss, "cListServ");
        i.ISSQN.cServTribMun = texto(iss, "cServTribMun");
        i.ISSQN.cNatOp = inteiro(iss, "cNatOp");
        i.ISSQN.indIncFisc = xml::strToIndIncentivo(texto(iss, "indIncFisc"));
    }
}

} // namespace

Result<void, std::string> lerDadosVenda(const std::string& xmlTexto, cfe::TCFe& c) {
    auto doc = ler(xmlTexto, "CFe");
    if (!doc) return fail(doc.error());
    c.clear();
    const xmlNode* inf = filho(xmlDocGetRootElement(doc->get()), "infCFe");
    if (const auto v = atributo(inf, "versaoDadosEnt"); !v.empty()) {
        double d = 0;
        std::from_chars(v.data(), v.data() + v.size(), d);
        c.infCFe.versaoDadosEnt = Money::fromDoubleOrZero(d);
    }
    // Sale data has no key; a document that carries one was issued already.
    std::string id = atributo(inf, "Id");
    c.infCFe.ID = id;

    const xmlNode* ide = filho(inf, "ide");
    c.ide.CNPJ = texto(ide, "CNPJ");
    c.ide.signAC = texto(ide, "signAC");
    c.ide.numeroCaixa = inteiro(ide, "numeroCaixa");
    c.ide.nserieSAT = inteiro(ide, "nserieSAT");

    const xmlNode* emit = filho(inf, "emit");
    c.Emit.CNPJ = texto(emit, "CNPJ");
    c.Emit.IE = texto(emit, "IE");
    c.Emit.IM = texto(emit, "IM");
    c.Emit.cRegTribISSQN = xml::strToRegTribISSQN(texto(emit, "cRegTribISSQN"));
    c.Emit.indRatISSQN = xml::strToIndRatISSQN(texto(emit, "indRatISSQN"));

    const xmlNode* dest = filho(inf, "dest");
    c.Dest.CNPJCPF = filho(dest, "CNPJ") ? texto(dest, "CNPJ") : texto(dest, "CPF");
    c.Dest.xNome = texto(dest, "xNome");

    if (const xmlNode* entrega = filho(inf, "entrega")) {
        c.Entrega = {texto(entrega, "xLgr"),    texto(entrega, "nro"),  texto(entrega, "xCpl"),
                     texto(entrega, "xBairro"), texto(entrega, "xMun"), texto(entrega, "UF")};
    }

    for (const xmlNode* det = inf->children; det; det = det->next) {
        if (det->type != XML_ELEMENT_NODE || nomeDe(det) != "det") continue;
        cfe::TDetCollectionItem& item = c.Det.emplace_back();
        item.nItem = std::atoi(atributo(det, "nItem").c_str());
        const xmlNode* prod = filho(det, "prod");
        cfe::TProd& p = item.Prod;
        p.cProd = texto(prod, "cProd");
        p.cEAN = texto(prod, "cEAN");
        p.xProd = texto(prod, "xProd");
        p.NCM = texto(prod, "NCM");
        p.CEST = texto(prod, "CEST");
        p.CFOP = texto(prod, "CFOP");
        p.uCom = texto(prod, "uCom");
        p.qCom = dinheiro(prod, "qCom");
        p.vUnCom = decimal(prod, "vUnCom");
        p.indRegra = xml::strToIndRegra(texto(prod, "indRegra"));
        // Fuel is truncated, not rounded: the layout marks it by its indRegra "T".
        p.EhCombustivel = p.indRegra == xml::TindRegra::irTruncamento;
        p.vDesc = dinheiro(prod, "vDesc");
        p.vOutro = dinheiro(prod, "vOutro");
        for (const xmlNode* o = prod ? prod->children : nullptr; o; o = o->next) {
            if (o->type == XML_ELEMENT_NODE && nomeDe(o) == "obsFiscoDet") {
                p.obsFiscoDet.push_back({atributo(o, "xCampoDet"), texto(o, "xTextoDet")});
            }
        }
        item.infAdProd = texto(det, "infAdProd");
        lerImposto(filho(det, "imposto"), item.Imposto);
    }

    const xmlNode* total = filho(inf, "total");
    const xmlNode* descAcr = filho(total, "DescAcrEntr");
    c.Total.DescAcrEntr.vDescSubtot = dinheiro(descAcr, "vDescSubtot");
    c.Total.DescAcrEntr.vAcresSubtot = dinheiro(descAcr, "vAcresSubtot");
    c.Total.vCFeLei12741 = dinheiro(total, "vCFeLei12741");

    for (const xmlNode* mp = filho(filho(inf, "pgto"), "MP"); mp; mp = mp->next) {
        if (mp->type != XML_ELEMENT_NODE || nomeDe(mp) != "MP") continue;
        cfe::TMPCollectionItem& m = c.Pagto.New();
        m.cMP = xml::strToCodigoMP(texto(mp, "cMP"));
        m.vMP = dinheiro(mp, "vMP");
        m.cAdmC = inteiro(mp, "cAdmC");
    }

    const xmlNode* adic = filho(inf, "infAdic");
    c.InfAdic.infCpl = texto(adic, "infCpl");
    for (const xmlNode* o = adic ? adic->children : nullptr; o; o = o->next) {
        if (o->type == XML_ELEMENT_NODE && nomeDe(o) == "obsFisco") {
            c.InfAdic.obsFisco.push_back({atributo(o, "xCampo"), texto(o, "xTexto")});
        }
    }
    return {};
}

Result<void, std::string> lerDadosCancelamento(const std::string& xmlTexto, cfe::TCFeCanc& canc) {
    auto doc = ler(xmlTexto, "CFeCanc");
    if (!doc) return fail(doc.error());
    canc.clear();
    const xmlNode* inf = filho(xmlDocGetRootElement(doc->get()), "infCFe");
    canc.infCFe.chCanc = atributo(inf, "chCanc");
    const xmlNode* ide = filho(inf, "ide");
    canc.ide.CNPJ = texto(ide, "CNPJ");
    canc.ide.signAC = texto(ide, "signAC");
    canc.ide.numeroCaixa = inteiro(ide, "numeroCaixa");
    const xmlNode* dest = filho(inf, "dest");
    canc.Dest.CNPJCPF = filho(dest, "CNPJ") ? texto(dest, "CNPJ") : texto(dest, "CPF");
    return {};
}

} // namespace quillet::sim
