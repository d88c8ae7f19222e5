#include "sefaz/detalhe/Documentos.h"

#include "base/Cp1252.h"
#include "base/TextHelpers.h"
#include "nfe/ChaveAcesso.h"
#include "sefaz/Servicos.h"
#include "sefaz/Textos.h"

#include <algorithm>
#include <charconv>

namespace quillet::sefaz::detalhe {

int inteiro(const std::string& texto) {
    const std::string_view t = base::trim(texto);
    int v = 0;
    const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
    return erro == std::errc() && fim == t.data() + t.size() ? v : 0;
}

std::string umaLinha(std::string_view texto, std::size_t maximo) {
    const std::string valido = base::firstCharacters(base::validUtf8(texto), maximo);
    std::string r;
    r.reserve(valido.size());
    for (std::size_t i = 0; i < valido.size(); ++i) {
        const auto c = static_cast<unsigned char>(valido[i]);
        if (c < 0x20 || c == 0x7F) {
            r += ' ';
        } else if (c == 0xC2 && i + 1 < valido.size() && static_cast<unsigned char>(valido[i + 1]) <= 0x9F) {
            r += ' '; // U+0080 to U+009F, the other control characters
            ++i;
        } else {
            r += valido[i];
        }
    }
    return r;
}

std::string problemaDoProtocolo(const Protocolo& p, std::string_view chave, std::string_view digest) {
    const std::string situacao = " (cStat " + umaLinha(p.cStatTexto, 10) + ": " + p.xMotivo + ")";
    if (p.chNFe != chave) return std::string(textos::kProtocoloDeOutraChave) + umaLinha(p.chNFe, 60) + situacao;
    if (p.cStat < 100 || p.cStat > 9999) return std::string(textos::kStatusInvalido) + std::string(chave) + situacao;
    if (!p.digVal.empty() && !digest.empty() && p.digVal != digest)
        return std::string(textos::kDigestValue) + std::string(chave) + std::string(textos::kNaoConfere);
    if (!processado(p.cStat)) return {};
    if (p.digVal.empty()) return std::string(textos::kProtocoloSemDigest) + std::string(chave) + situacao;
    const bool numero = (p.nProt.size() == 15 || p.nProt.size() == 17) &&
                        std::all_of(p.nProt.begin(), p.nProt.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!numero) return std::string(textos::kProtocoloSemNumero) + std::string(chave) + situacao;
    return {};
}

std::string nomeSeguro(std::string_view texto) {
    std::string r;
    for (const char c : texto.substr(0, 80)) {
        const bool ok =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
        r += ok ? c : '_';
    }
    return r;
}

Result<NFeAssinada, std::string> lerNFeAssinada(std::string_view xml) {
    const std::string_view texto = semDeclaracao(xml);
    const auto t = trechoDoElemento(texto, "NFe");
    if (!t) return fail(std::string("NFe não encontrada no XML"));
    NFeAssinada a;
    a.nfe = std::string(texto.substr(t->inicio, t->fim - t->inicio));
    const auto doc = DocumentoXml::ler(a.nfe);
    if (!doc || nomeLocal(doc->raiz()) != "NFe" || namespaceDe(doc->raiz()) != kNamespaceNFe)
        return fail(std::string("NFe não encontrada no XML"));
    const xmlNode* inf = filho(doc->raiz(), "infNFe");
    const auto chave = nfe::ChaveAcesso::ler(atributo(inf, "Id"));
    if (!chave) return fail(std::string(textos::kChaveInvalida) + atributo(inf, "Id"));
    a.chave = chave->texto();
    a.versao = atributo(inf, "versao");
    a.dhEmi = textoEm(inf, "ide/dhEmi");
    if (a.dhEmi.empty()) a.dhEmi = textoEm(inf, "ide/dEmi");
    a.vNF = textoEm(inf, "total/ICMSTot/vNF");
    a.nNF = inteiro(textoEm(inf, "ide/nNF"));
    a.emitente = textoEm(inf, "emit/CNPJ");
    if (a.emitente.empty()) a.emitente = textoEm(inf, "emit/CPF");
    a.digest = std::string(base::trim(textoEm(filho(doc->raiz(), "Signature"), "SignedInfo/Reference/DigestValue")));
    if (a.digest.empty()) return fail(std::string(textos::kNFeNaoAssinada) + a.chave);
    return a;
}

std::vector<Alerta> lerAlertas(const xmlNode* infProt) {
    std::vector<Alerta> alertas;
    // A cMsg opens an alert and the xMsg after it is its text; an xMsg without its code still
    // tells the issuer something, and is kept with code 0.
    bool aguardandoTexto = false;
    for (const xmlNode* no = primeiroElemento(infProt); no; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) continue;
        const std::string_view nome = nomeLocal(no);
        if (nome == "cMsg") {
            if (alertas.size() == kMaximoAlertas) break;
            alertas.push_back({inteiro(texto(no)), {}});
            aguardandoTexto = true;
        } else if (nome == "xMsg") {
            if (!aguardandoTexto) {
                if (alertas.size() == kMaximoAlertas) break;
                alertas.emplace_back();
            }
            alertas.back().xMsg = umaLinha(texto(no), kTamanhoAlerta);
            aguardandoTexto = false;
        }
    }
    return alertas;
}

Protocolo lerProtocolo(const xmlNode* protNFe, std::string xml) {
    Protocolo p;
    const xmlNode* inf = filho(protNFe, "infProt");
    p.tpAmb = inteiro(textoEm(inf, "tpAmb"));
    p.verAplic = textoEm(inf, "verAplic");
    p.chNFe = std::string(base::trim(textoEm(inf, "chNFe")));
    p.dhRecbto = textoEm(inf, "dhRecbto");
    p.nProt = std::string(base::trim(textoEm(inf, "nProt")));
    p.digVal = std::string(base::trim(textoEm(inf, "digVal")));
    p.cStatTexto = std::string(base::trim(textoEm(inf, "cStat")));
    p.cStat = inteiro(p.cStatTexto);
    p.xMotivo = umaLinha(textoEm(inf, "xMotivo"));
    p.alertas = lerAlertas(inf);
    if (!p.alertas.empty()) {
        p.cMsg = p.alertas.front().cMsg;
        p.xMsg = p.alertas.front().xMsg;
    }
    p.xml = std::move(xml);
    return p;
}

RetornoDoEvento lerRetornoDoEvento(const xmlNode* retEvento, std::string xml) {
    RetornoDoEvento e;
    const xmlNode* inf = filho(retEvento, "infEvento");
    e.cStat = inteiro(textoEm(inf, "cStat"));
    e.xMotivo = umaLinha(textoEm(inf, "xMotivo"));
    e.chNFe = std::string(base::trim(textoEm(inf, "chNFe")));
    e.tpEvento = std::string(base::trim(textoEm(inf, "tpEvento")));
    e.xEvento = umaLinha(textoEm(inf, "xEvento"));
    e.nSeqEvento = inteiro(textoEm(inf, "nSeqEvento"));
    e.nProt = std::string(base::trim(textoEm(inf, "nProt")));
    e.dhRegEvento = textoEm(inf, "dhRegEvento");
    e.registrado = eventoRegistrado(e.cStat);
    e.vinculado = eventoVinculado(e.cStat);
    e.xml = std::move(xml);
    return e;
}

std::vector<ElementoLido> elementos(const DocumentoXml& doc, std::string_view mensagem, std::string_view nome) {
    std::vector<ElementoLido> r;
    std::size_t desde = 0;
    for (const xmlNode* no : filhos(doc.raiz(), nome)) {
        std::string xml;
        if (const auto t = trechoDoElemento(mensagem, nome, desde)) {
            xml = std::string(mensagem.substr(t->inicio, t->fim - t->inicio));
            desde = t->fim;
        }
        if (xml.empty()) xml = serializar(no);
        r.push_back({no, std::move(xml)});
    }
    return r;
}

namespace {

bool nfeProcValido(const std::string& proc, std::string_view chave) {
    const auto doc = DocumentoXml::ler(proc);
    if (!doc || nomeLocal(doc->raiz()) != "nfeProc") return false;
    const xmlNode* nfe = filho(doc->raiz(), "NFe");
    const xmlNode* prot = filho(doc->raiz(), "protNFe");
    return nfe && prot && namespaceDe(nfe) == kNamespaceNFe && namespaceDe(prot) == kNamespaceNFe &&
           base::trim(textoEm(prot, "infProt/chNFe")) == chave;
}

} // namespace

Result<std::string, std::string> montarNfeProc(std::string_view nfe, const ElementoLido& protNFe,
                                               std::string_view chave, std::string_view versao) {
    const std::string abertura =
        "<nfeProc xmlns=\"" + std::string(kNamespaceNFe) + "\" versao=\"" + std::string(versao) + "\">";
    std::string proc = abertura + std::string(nfe) + protNFe.xml + "</nfeProc>";
    if (nfeProcValido(proc, chave)) return proc;
    proc = abertura + std::string(nfe) + serializar(protNFe.no) + "</nfeProc>";
    if (nfeProcValido(proc, chave)) return proc;
    return fail("O protocolo da SEFAZ não pôde ser juntado à NF-e " + std::string(chave));
}

std::optional<std::string> anexarAoNfeProc(std::string_view nfeProc, std::string_view elemento) {
    if (nfeProc.find(elemento) != std::string_view::npos) return std::string(nfeProc);
    const auto prot = trechoDoElemento(nfeProc, "protNFe");
    if (!prot) return std::nullopt;
    std::string r(nfeProc.substr(0, prot->fim));
    r += elemento;
    r += nfeProc.substr(prot->fim);
    if (!DocumentoXml::ler(semDeclaracao(r))) return std::nullopt;
    return r;
}

} // namespace quillet::sefaz::detalhe
