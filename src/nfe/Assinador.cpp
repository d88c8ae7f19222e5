#include "nfe/Assinador.h"

#include "base/Base64.h"
#include "nfe/Textos.h"
#include "nfe/detalhe/LibXml.h"
#include "xml/Leitor.h"

#include <cstring>

namespace quillet::nfe {

using namespace detalhe;

namespace {

constexpr std::string_view kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr std::string_view kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr std::string_view kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr std::string_view kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";

void coletarElementos(xmlNode* no, std::string_view nome, std::vector<xmlNode*>& saida) {
    for (xmlNode* c = no; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (ehElemento(c, nome, kNsNFe)) {
            saida.push_back(c);
            continue; // signed elements do not nest
        }
        coletarElementos(c->children, nome, saida);
    }
}

void coletarAssinaturas(xmlNode* no, std::vector<xmlNode*>& saida) {
    for (xmlNode* c = no; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (ehElemento(c, "Signature", kNsDsig)) {
            saida.push_back(c);
            continue;
        }
        coletarAssinaturas(c->children, saida);
    }
}

xmlNode* elementoPorId(xmlNode* no, std::string_view id) {
    for (xmlNode* c = no; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        for (xmlAttr* a = c->properties; a; a = a->next) {
            if (a->ns == nullptr && std::strcmp(reinterpret_cast<const char*>(a->name), "Id") == 0 &&
                textoDe(reinterpret_cast<xmlNode*>(a)) == id) {
                return c;
            }
        }
        if (xmlNode* achado = elementoPorId(c->children, id)) return achado;
    }
    return nullptr;
}

// "prefixo:nome" or "nome", as the element's tags are written.
std::string nomeQualificado(const xmlNode* no) {
    std::string nome;
    if (no->ns && no->ns->prefix) nome.append(reinterpret_cast<const char*>(no->ns->prefix)).append(":");
    nome.append(nomeLocal(no));
    return nome;
}

std::string blocoAssinatura(const std::string& uri, const std::string& digest, const std::string& valor,
                            const std::string& certificado) {
    xml::TSignature s;
    s.URI = uri;
    s.DigestValue = digest;
    s.SignatureValue = valor;
    s.X509Certificate = certificado;
    (void)s.gerarXML();
    return s.gerador().arquivoFormatoXML();
}

// Position of the Id attribute with `id` in the bytes, at or after `inicio`.
std::size_t posicaoDoId(std::string_view xml, std::string_view id, std::size_t inicio) {
    for (const char aspa : {'"', '\''}) {
        std::string procura = "Id=";
        procura.push_back(aspa);
        procura.append(id);
        procura.push_back(aspa);
        const std::size_t p = xml.find(procura, inicio);
        if (p != std::string_view::npos) return p;
    }
    return std::string_view::npos;
}

struct Alvo {
    std::string id;
    std::string nomePai;                         // qualified
    std::vector<std::string> assinaturasAntigas; // qualified names of removed signatures
    std::string bloco;
};

} // namespace

Result<std::string, std::string> assinarXml(std::string_view xml, std::string_view elemento,
                                            const Certificado& certificado) {
    std::string erro;
    DocPtr doc = lerDocumento(xml, &erro);
    if (!doc) return fail(std::string(textos::kXmlMalFormado) + erro);
    std::vector<xmlNode*> elementos;
    coletarElementos(xmlDocGetRootElement(doc.get()), elemento, elementos);
    if (elementos.empty()) return fail(std::string(textos::kElementoNaoEncontrado) + std::string(elemento));

    std::vector<Alvo> alvos;
    for (xmlNode* alvo : elementos) {
        Alvo a;
        a.id = atributo(alvo, "Id");
        if (a.id.empty()) return fail(std::string(textos::kFalhaAssinatura) + std::string(elemento) + " sem Id");
        xmlNode* pai = alvo->parent;
        a.nomePai = nomeQualificado(pai);
        for (xmlNode* c = pai->children; c;) {
            xmlNode* proximo = c->next;
            if (ehElemento(c, "Signature", kNsDsig)) {
                a.assinaturasAntigas.push_back(nomeQualificado(c));
                xmlUnlinkNode(c);
                xmlFreeNode(c);
            }
            c = proximo;
        }
        const std::string canonico = canonizar(doc.get(), alvo);
        if (canonico.empty()) return fail(std::string(textos::kFalhaAssinatura) + "forma canônica vazia");
        const std::string digest = base::encodeBase64(sha1(canonico));
        const std::string uri = "#" + a.id;
        const std::string modelo = blocoAssinatura(uri, digest, "", certificado.derBase64());

        xmlNode* lista = nullptr;
        if (xmlParseInNodeContext(pai, modelo.data(), static_cast<int>(modelo.size()), 0, &lista) != XML_ERR_OK ||
            !lista) {
            xmlFreeNodeList(lista);
            return fail(std::string(textos::kFalhaAssinatura) + "bloco de assinatura");
        }
        xmlNode* assinatura = xmlAddChild(pai, lista);
        xmlNode* signedInfo = filho(assinatura, "SignedInfo", kNsDsig);
        const std::string canonicoSignedInfo = canonizar(doc.get(), signedInfo);
        auto valor = certificado.assinarSha1(canonicoSignedInfo);
        if (!valor) return fail(std::string(textos::kFalhaAssinatura) + valor.error());
        const std::string valor64 = base::encodeBase64(*valor);
        if (xmlNode* sv = filho(assinatura, "SignatureValue", kNsDsig)) {
            xmlNodeSetContent(sv, reinterpret_cast<const xmlChar*>(valor64.c_str()));
        }
        a.bloco = blocoAssinatura(uri, digest, valor64, certificado.derBase64());
        alvos.push_back(std::move(a));
    }

    // The same changes on the bytes: old signatures out, the new one before the parent's end tag.
    std::string saida;
    saida.reserve(xml.size() + alvos.size() * (alvos.empty() ? 0 : alvos[0].bloco.size()));
    std::size_t cursor = 0;
    for (const Alvo& a : alvos) {
        const std::size_t posId = posicaoDoId(xml, a.id, cursor);
        if (posId == std::string_view::npos) return fail(std::string(textos::kFalhaAssinatura) + "Id " + a.id);
        const std::string fimPai = "</" + a.nomePai + ">";
        const std::size_t posFim = xml.find(fimPai, posId);
        if (posFim == std::string_view::npos) return fail(std::string(textos::kFalhaAssinatura) + fimPai);
        std::size_t copiarDe = cursor;
        for (const std::string& nome : a.assinaturasAntigas) {
            const std::string abre = "<" + nome;
            const std::string fecha = "</" + nome + ">";
            std::size_t ini = xml.find(abre, copiarDe);
            while (ini != std::string_view::npos && ini < posFim && xml[ini + abre.size()] != ' ' &&
                   xml[ini + abre.size()] != '>' && xml[ini + abre.size()] != '\t' && xml[ini + abre.size()] != '\n' &&
                   xml[ini + abre.size()] != '\r')
                ini = xml.find(abre, ini + 1);
            const std::size_t fim = ini == std::string_view::npos ? ini : xml.find(fecha, ini);
            if (ini == std::string_view::npos || ini > posFim || fim == std::string_view::npos || fim > posFim) {
                return fail(std::string(textos::kFalhaAssinatura) + "assinatura anterior");
            }
            saida.append(xml.substr(copiarDe, ini - copiarDe));
            copiarDe = fim + fecha.size();
        }
        saida.append(xml.substr(copiarDe, posFim - copiarDe));
        saida.append(a.bloco);
        cursor = posFim;
    }
    saida.append(xml.substr(cursor));

    // The bytes must say what the tree said; anything the text search could have misread shows here.
    const auto verificado = verificarAssinaturas(saida);
    if (!verificado) return fail(std::string(textos::kFalhaAssinatura) + verificado.error());
    return saida;
}

xml::TSignature lerValoresAssinatura(std::string_view texto) {
    xml::TSignature s;
    xml::TLeitor l;
    const std::size_t inicio = texto.find("<Signature");
    if (inicio == std::string_view::npos) return s;
    l.setGrupo(std::string(texto.substr(inicio)));
    s.URI = l.rAtributo("URI");
    s.DigestValue = l.rCampoStr("DigestValue");
    s.SignatureValue = l.rCampoStr("SignatureValue");
    s.X509Certificate = l.rCampoStr("X509Certificate");
    return s;
}

Result<std::vector<AssinaturaVerificada>, std::string> verificarAssinaturas(std::string_view xml) {
    std::string erro;
    DocPtr doc = lerDocumento(xml, &erro);
    if (!doc) return fail(std::string(textos::kXmlMalFormado) + erro);
    std::vector<xmlNode*> assinaturas;
    coletarAssinaturas(xmlDocGetRootElement(doc.get()), assinaturas);
    if (assinaturas.empty()) return fail(std::string(textos::kSemAssinatura));

    std::vector<AssinaturaVerificada> verificadas;
    for (xmlNode* assinatura : assinaturas) {
        xmlNode* signedInfo = filho(assinatura, "SignedInfo", kNsDsig);
        xmlNode* referencia = filho(signedInfo, "Reference", kNsDsig);
        const std::string uri = atributo(referencia, "URI");
        const std::string id = uri.starts_with("#") ? uri.substr(1) : uri;
        xmlNode* assinado = id.empty() ? nullptr : elementoPorId(xmlDocGetRootElement(doc.get()), id);
        const std::string nome = assinado ? std::string(nomeLocal(assinado)) : std::string("Signature");
        const std::string onde =
            std::string(textos::kAssinaturaInvalida) + nome + (id.empty() ? "" : " Id=" + id) + ": ";
        if (!signedInfo || !referencia) return fail(onde + "SignedInfo/Reference ausente");
        if (!assinado) return fail(onde + std::string(textos::kReferenciaNaoEncontrada) + uri);

        auto algoritmo = [&](xmlNode* pai, const char* no) { return atributo(filho(pai, no, kNsDsig), "Algorithm"); };
        if (const std::string a = algoritmo(signedInfo, "CanonicalizationMethod"); a != kC14N)
            return fail(onde + std::string(textos::kAlgoritmoNaoAceito) + a);
        if (const std::string a = algoritmo(signedInfo, "SignatureMethod"); a != kRsaSha1)
            return fail(onde + std::string(textos::kAlgoritmoNaoAceito) + a);
        if (const std::string a = algoritmo(referencia, "DigestMethod"); a != kSha1)
            return fail(onde + std::string(textos::kAlgoritmoNaoAceito) + a);
        if (xmlNode* transforms = filho(referencia, "Transforms", kNsDsig)) {
            for (xmlNode* t = transforms->children; t; t = t->next) {
                if (!ehElemento(t, "Transform", kNsDsig)) continue;
                const std::string a = atributo(t, "Algorithm");
                if (a != kEnveloped && a != kC14N) return fail(onde + std::string(textos::kAlgoritmoNaoAceito) + a);
            }
        }

        const auto digestEsperado = base::decodeBase64(textoDe(filho(referencia, "DigestValue", kNsDsig)));
        if (!digestEsperado || *digestEsperado != sha1(canonizar(doc.get(), assinado, assinatura))) {
            return fail(onde + std::string(textos::kResumoNaoConfere));
        }
        xmlNode* keyInfo = filho(assinatura, "KeyInfo", kNsDsig);
        const auto der =
            base::decodeBase64(textoDe(filho(filho(keyInfo, "X509Data", kNsDsig), "X509Certificate", kNsDsig)));
        const auto valor = base::decodeBase64(textoDe(filho(assinatura, "SignatureValue", kNsDsig)));
        if (!der) return fail(onde + std::string(textos::kCertificadoAssinaturaInvalido));
        if (!valor) return fail(onde + std::string(textos::kValorAssinaturaNaoConfere));
        const auto confere = verificarAssinaturaSha1(*der, canonizar(doc.get(), signedInfo), *valor);
        if (!confere) return fail(onde + confere.error());
        if (!*confere) return fail(onde + std::string(textos::kValorAssinaturaNaoConfere));
        verificadas.push_back({nome, id});
    }
    return verificadas;
}

} // namespace quillet::nfe
