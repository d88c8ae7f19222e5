#include "nfe/Assinador.h"

#include "base/Base64.h"
#include "nfe/Cnpj.h"
#include "nfe/Textos.h"
#include "nfe/detalhe/LibXml.h"
#include "nfe/detalhe/ValidacaoArvore.h"
#include "xml/Leitor.h"

#include <cstring>
#include <optional>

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

struct Alvo {
    std::string id;
    std::size_t assinaturasAntigas = 0; // signatures removed from the parent
    std::string bloco;
};

// Where the bytes of a signed element's parent end, and the signatures already in it.
struct Posicoes {
    std::size_t fimPai = std::string_view::npos;                  // position of the parent's end tag
    std::vector<std::pair<std::size_t, std::size_t>> assinaturas; // [start, end) of each Signature child
};

// Finds, by reading the markup of the bytes (comments, CDATA sections and processing instructions
// skipped, quoted attribute values respected), every element whose local name is `elemento`, in
// document order, with the end tag of its parent and the Signature elements among the parent's
// children that follow it. std::nullopt for a document the scan cannot follow (a DOCTYPE, an
// unclosed construct): the caller then refuses to splice.
std::optional<std::vector<Posicoes>> localizar(std::string_view xml, std::string_view elemento) {
    struct Aberto {
        std::string_view nome;
        std::vector<std::size_t> alvos;   // targets whose parent this element is
        std::ptrdiff_t assinaturaDe = -1; // a Signature child of that target's parent
        std::size_t inicio = 0;
    };
    auto local = [](std::string_view nome) {
        const std::size_t p = nome.find(':');
        return p == std::string_view::npos ? nome : nome.substr(p + 1);
    };
    std::vector<Posicoes> achados;
    std::vector<Aberto> pilha;
    std::size_t i = 0;
    const std::size_t n = xml.size();
    while ((i = xml.find('<', i)) != std::string_view::npos) {
        const std::string_view resto = xml.substr(i);
        auto pular = [&](std::string_view fim) {
            const std::size_t f = xml.find(fim, i);
            if (f == std::string_view::npos) return false;
            i = f + fim.size();
            return true;
        };
        if (resto.starts_with("<!--")) {
            if (!pular("-->")) return std::nullopt;
        } else if (resto.starts_with("<![CDATA[")) {
            if (!pular("]]>")) return std::nullopt;
        } else if (resto.starts_with("<?")) {
            if (!pular("?>")) return std::nullopt;
        } else if (resto.starts_with("<!")) {
            return std::nullopt;
        } else if (resto.starts_with("</")) {
            const std::size_t f = xml.find('>', i);
            if (f == std::string_view::npos || pilha.empty()) return std::nullopt;
            std::string_view nome = xml.substr(i + 2, f - i - 2);
            while (!nome.empty() && static_cast<unsigned char>(nome.back()) <= ' ')
                nome.remove_suffix(1);
            if (nome != pilha.back().nome) return std::nullopt;
            const Aberto fechado = std::move(pilha.back());
            pilha.pop_back();
            for (const std::size_t a : fechado.alvos)
                achados[a].fimPai = i;
            if (fechado.assinaturaDe >= 0)
                achados[static_cast<std::size_t>(fechado.assinaturaDe)].assinaturas.emplace_back(fechado.inicio, f + 1);
            i = f + 1;
        } else {
            std::size_t j = i + 1;
            while (j<n&& static_cast<unsigned char>(xml[j])> ' ' && xml[j] != '/' && xml[j] != '>')
                ++j;
            const std::string_view nome = xml.substr(i + 1, j - i - 1);
            char aspa = 0;
            for (; j < n; ++j) {
                if (aspa) {
                    if (xml[j] == aspa) aspa = 0;
                } else if (xml[j] == '"' || xml[j] == '\'') {
                    aspa = xml[j];
                } else if (xml[j] == '>') {
                    break;
                }
            }
            if (j >= n || nome.empty()) return std::nullopt;
            const bool vazio = xml[j - 1] == '/';
            Aberto novo{nome, {}, -1, i};
            if (!pilha.empty() && local(nome) == elemento) {
                pilha.back().alvos.push_back(achados.size());
                achados.emplace_back();
            } else if (!pilha.empty() && local(nome) == "Signature" && !pilha.back().alvos.empty()) {
                novo.assinaturaDe = static_cast<std::ptrdiff_t>(pilha.back().alvos.back());
                if (vazio) achados[pilha.back().alvos.back()].assinaturas.emplace_back(i, j + 1);
            }
            if (!vazio) pilha.push_back(std::move(novo));
            i = j + 1;
        }
    }
    if (!pilha.empty()) return std::nullopt;
    return achados;
}

// True when the only namespace in scope at `no` is a default one: the canonical form of a
// SignedInfo under it is then that of the signature block alone.
bool soNamespacePadrao(xmlDoc* doc, xmlNode* no) {
    xmlNs** lista = xmlGetNsList(doc, no);
    bool so = true;
    for (xmlNs** ns = lista; ns && *ns; ++ns) {
        if ((*ns)->prefix != nullptr) so = false;
    }
    xmlFree(lista);
    return so;
}

std::string canonicoSignedInfoIsolado(const std::string& bloco) {
    DocPtr isolado = lerDocumento(bloco);
    if (!isolado) return {};
    xmlNode* assinatura = xmlDocGetRootElement(isolado.get());
    return canonizar(isolado.get(), filho(assinatura, "SignedInfo", kNsDsig));
}

} // namespace

Result<std::string, std::string> assinarXml(std::string_view xml, std::string_view elemento,
                                            const Certificado& certificado, const Validador* validador,
                                            FalhaValidacao* falhaValidacao) {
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
        for (xmlNode* c = pai->children; c;) {
            xmlNode* proximo = c->next;
            if (ehElemento(c, "Signature", kNsDsig)) {
                ++a.assinaturasAntigas;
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
        // The document walk of the canonicaliser is skipped when the block alone has the same
        // namespace context (always so for NF-e documents).
        const std::string canonicoSignedInfo =
            soNamespacePadrao(doc.get(), pai) ? canonicoSignedInfoIsolado(modelo) : canonizar(doc.get(), signedInfo);
        if (canonicoSignedInfo.empty()) return fail(std::string(textos::kFalhaAssinatura) + "SignedInfo");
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
    const auto posicoes = localizar(xml, elemento);
    if (!posicoes || posicoes->size() != alvos.size())
        return fail(std::string(textos::kFalhaAssinatura) + "estrutura do XML não reconhecida");
    std::string saida;
    saida.reserve(xml.size() + alvos.size() * (alvos.empty() ? 0 : alvos[0].bloco.size()));
    std::size_t cursor = 0;
    for (std::size_t k = 0; k < alvos.size(); ++k) {
        const Posicoes& p = (*posicoes)[k];
        if (p.fimPai == std::string_view::npos || p.fimPai < cursor ||
            p.assinaturas.size() != alvos[k].assinaturasAntigas)
            return fail(std::string(textos::kFalhaAssinatura) + "estrutura do XML não reconhecida");
        for (const auto& [inicio, fim] : p.assinaturas) {
            saida.append(xml.substr(cursor, inicio - cursor));
            cursor = fim;
        }
        saida.append(xml.substr(cursor, p.fimPai - cursor));
        saida.append(alvos[k].bloco);
        cursor = p.fimPai;
    }
    saida.append(xml.substr(cursor));

    // The tree now holds what the bytes hold: validating it spares parsing the result again.
    if (validador) {
        if (auto v = validarArvore(*validador, doc.get()); !v) {
            if (falhaValidacao) *falhaValidacao = v.error();
            return fail(v.error().mensagem);
        }
    }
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

Result<void, std::string> conferirCertificado(const Certificado& certificado, std::string_view cnpjDocumento,
                                              bool validarValidade, std::chrono::system_clock::time_point agora) {
    const std::string cnpjDoc = limparCnpjCpf(cnpjDocumento);
    const std::string& cnpjCert = certificado.cnpj();
    if (cnpjDoc.size() == 14 && cnpjCert.size() == 14) {
        if (const std::string motivo = motivoCnpjInvalido(cnpjDoc); !motivo.empty())
            return fail(std::string(textos::kErroCnpjDocumento) + motivo);
        if (cnpjDoc.substr(0, 8) != cnpjCert.substr(0, 8)) return fail(std::string(textos::kCnpjDiferente));
    }
    if (validarValidade && certificado.expirado(agora))
        return fail(std::string(textos::kCertificadoExpirado) + certificado.validadeTexto());
    return {};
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
