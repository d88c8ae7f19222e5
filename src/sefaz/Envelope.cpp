#include "sefaz/Envelope.h"

#include "base/XmlEscape.h"
#include "sefaz/Servicos.h"
#include "sefaz/detalhe/Xml.h"

#include <zlib.h>

#include <cstdint>

namespace quillet::sefaz {

using namespace detalhe;

std::string montarEnvelope(const ParametrosEnvelope& p, std::string_view mensagem) {
    const std::string ns = base::escapeXml(p.namespaceServico, base::XmlEscape::Attribute);
    std::string e;
    e.reserve(mensagem.size() + 512);
    if (p.declaracao) e += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    e += "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">";
    if (p.cabecalho) {
        e += "<soap12:Header><nfeCabecMsg xmlns=\"" + ns + "\"><cUF>" + std::to_string(p.cUF) + "</cUF><versaoDados>" +
             base::escapeXml(p.versaoDados) + "</versaoDados></nfeCabecMsg></soap12:Header>";
    }
    const char* elemento = p.zip ? "nfeDadosMsgZip" : "nfeDadosMsg";
    e += "<soap12:Body><";
    e += elemento;
    e += " xmlns=\"" + ns + "\">";
    e += mensagem;
    e += "</";
    e += elemento;
    e += "></soap12:Body></soap12:Envelope>";
    return e;
}

std::string gzip(std::string_view dados) {
    z_stream z{};
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string saida(deflateBound(&z, static_cast<uLong>(dados.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    z.avail_in = static_cast<uInt>(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    const int r = deflate(&z, Z_FINISH);
    saida.resize(z.total_out);
    deflateEnd(&z);
    return r == Z_STREAM_END ? saida : std::string();
}

std::optional<std::string> gunzip(std::string_view dados) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    z.avail_in = static_cast<uInt>(dados.size());
    std::string saida;
    char bloco[16384];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(bloco);
        z.avail_out = sizeof bloco;
        r = inflate(&z, Z_NO_FLUSH);
        saida.append(bloco, sizeof bloco - z.avail_out);
        // A stream that claims to unpack into more than 64 MB is no lot of 50 documents.
        if (saida.size() > (64u << 20)) r = Z_DATA_ERROR;
    }
    inflateEnd(&z);
    if (r != Z_STREAM_END) return std::nullopt;
    return saida;
}

namespace {

const xmlNode* mensagemNoNo(const xmlNode* no, std::string_view raiz) {
    for (const xmlNode* n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (nomeLocal(n) == raiz && namespaceDe(n) == kNamespaceNFe) return n;
        if (const xmlNode* achado = mensagemNoNo(n->children, raiz)) return achado;
    }
    return nullptr;
}

// The message element's own bytes when they parse alone into the same element; else the element
// written out by libxml2 with its namespaces.
std::string textoDaMensagem(std::string_view origem, const xmlNode* no, std::string_view raiz) {
    if (const auto t = trechoDoElemento(origem, raiz)) {
        const std::string_view pedaco = origem.substr(t->inicio, t->fim - t->inicio);
        if (const auto sozinho = DocumentoXml::ler(pedaco)) {
            if (nomeLocal(sozinho->raiz()) == raiz && namespaceDe(sozinho->raiz()) == kNamespaceNFe)
                return std::string(pedaco);
        }
    }
    return serializar(no);
}

} // namespace

LeituraResposta lerResposta(std::string_view soap, std::string_view raiz) {
    LeituraResposta r;
    const auto doc = DocumentoXml::ler(semDeclaracao(soap));
    if (!doc) return r;
    const xmlNode* topo = doc->raiz();
    // An answer without an envelope (some proxies strip it) is read as the message itself.
    const xmlNode* corpo = nomeLocal(topo) == "Envelope" ? filho(topo, "Body") : topo;
    if (!corpo) return r;
    if (const xmlNode* fault = filho(corpo, "Fault"); fault && nomeLocal(topo) == "Envelope") {
        // SOAP 1.2: Reason/Text; SOAP 1.1: faultstring.
        std::string texto = textoEm(fault, "Reason/Text");
        if (texto.empty()) texto = textoEm(fault, "faultstring");
        if (texto.empty()) texto = detalhe::texto(fault);
        r.falha = texto.empty() ? std::string("SOAP Fault") : texto;
        return r;
    }
    const bool envelope = nomeLocal(topo) == "Envelope";
    if (const xmlNode* no = envelope ? mensagemNoNo(corpo->children, raiz) : mensagemNoNo(topo, raiz)) {
        r.mensagem = textoDaMensagem(soap, no, raiz);
        return r;
    }
    // A wrapper that carries the message as escaped text.
    for (const xmlNode* n = primeiroElemento(corpo); n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        const std::string interno = texto(n);
        if (interno.find('<') == std::string::npos) continue;
        const auto dentro = DocumentoXml::ler(semDeclaracao(interno));
        if (!dentro) continue;
        if (const xmlNode* no = mensagemNoNo(dentro->raiz(), raiz)) {
            r.mensagem = textoDaMensagem(semDeclaracao(interno), no, raiz);
            return r;
        }
    }
    return r;
}

} // namespace quillet::sefaz
