#include "Verificacao.h"

#include "base/Sistema.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace quillet::sefazsim {
namespace {

constexpr std::string_view kC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr std::string_view kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr std::string_view kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";
constexpr std::string_view kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

std::string_view aparado(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\n' || t.front() == '\r' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\n' || t.back() == '\r' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

struct Visibilidade {
    const xmlNode* raiz;
    const xmlNode* excluido;
};

bool dentro(const xmlNode* no, const xmlNode* raiz) {
    for (; no; no = no->parent) {
        if (no == raiz) return true;
    }
    return false;
}

int visivel(void* dados, xmlNode* no, xmlNode* pai) {
    const auto* v = static_cast<const Visibilidade*>(dados);
    const xmlNode* alvo = (no == nullptr || no->type == XML_NAMESPACE_DECL) ? pai : no;
    if (!dentro(alvo, v->raiz)) return 0;
    return v->excluido && dentro(alvo, v->excluido) ? 0 : 1;
}

int anexar(void* destino, const char* buffer, int n) {
    static_cast<std::string*>(destino)->append(buffer, static_cast<std::size_t>(n));
    return n;
}

std::string sha1Base64(std::string_view dados) {
    unsigned char md[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), md);
    return base64(std::string_view(reinterpret_cast<const char*>(md), sizeof md));
}

xmlNode* porId(xmlNode* no, const std::string& id) {
    for (; no; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) continue;
        if (atributoDe(no, "Id") == id) return no;
        if (xmlNode* achado = porId(no->children, id)) return achado;
    }
    return nullptr;
}

std::string campoIcp(X509* cert, const char* oid) {
    auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    std::string r;
    for (int i = 0; nomes && i < sk_GENERAL_NAME_num(nomes) && r.empty(); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
        if (g->type != GEN_OTHERNAME) continue;
        char texto[64];
        OBJ_obj2txt(texto, sizeof texto, g->d.otherName->type_id, 1);
        if (std::string_view(texto) != oid) continue;
        const ASN1_TYPE* v = g->d.otherName->value;
        if (v && (v->type == V_ASN1_PRINTABLESTRING || v->type == V_ASN1_UTF8STRING || v->type == V_ASN1_OCTET_STRING ||
                  v->type == V_ASN1_IA5STRING)) {
            r.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(v->value.asn1_string)),
                     static_cast<std::size_t>(ASN1_STRING_length(v->value.asn1_string)));
        }
    }
    GENERAL_NAMES_free(nomes);
    return r;
}

} // namespace

std::string base64(std::string_view bytes) {
    std::string r(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    r.resize(static_cast<std::size_t>(n));
    return r;
}

std::optional<std::string> deBase64(std::string_view texto) {
    std::string limpo;
    for (const char c : texto) {
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') limpo += c;
    }
    if (limpo.empty() || limpo.size() % 4 != 0) return std::nullopt;
    std::string r(limpo.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                                  reinterpret_cast<const unsigned char*>(limpo.data()), static_cast<int>(limpo.size()));
    if (n < 0) return std::nullopt;
    std::size_t tamanho = static_cast<std::size_t>(n);
    if (limpo.ends_with("=="))
        tamanho -= 2;
    else if (limpo.ends_with("="))
        tamanho -= 1;
    r.resize(tamanho);
    return r;
}

std::string escapar(std::string_view texto) {
    std::string r;
    for (const char c : texto) {
        switch (c) {
        case '&':
            r += "&amp;";
            break;
        case '<':
            r += "&lt;";
            break;
        case '>':
            r += "&gt;";
            break;
        default:
            r += c;
        }
    }
    return r;
}

Doc lerXml(std::string_view texto) {
    if (texto.empty() || texto.size() > 64u << 20) return nullptr;
    return Doc(xmlReadMemory(texto.data(), static_cast<int>(texto.size()), "pedido.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

std::string_view nome(const xmlNode* no) {
    return no && no->name ? reinterpret_cast<const char*>(no->name) : "";
}

std::string_view ns(const xmlNode* no) {
    return no && no->ns && no->ns->href ? reinterpret_cast<const char*>(no->ns->href) : "";
}

xmlNode* primeiroFilho(const xmlNode* pai) {
    for (xmlNode* n = pai ? pai->children : nullptr; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) return n;
    }
    return nullptr;
}

xmlNode* filhoDe(const xmlNode* pai, std::string_view n) {
    for (xmlNode* f = pai ? pai->children : nullptr; f; f = f->next) {
        if (f->type == XML_ELEMENT_NODE && nome(f) == n) return f;
    }
    return nullptr;
}

std::vector<xmlNode*> filhosDe(const xmlNode* pai, std::string_view n) {
    std::vector<xmlNode*> r;
    for (xmlNode* f = pai ? pai->children : nullptr; f; f = f->next) {
        if (f->type == XML_ELEMENT_NODE && nome(f) == n) r.push_back(f);
    }
    return r;
}

std::string textoDe(const xmlNode* no) {
    if (!no) return {};
    xmlChar* c = xmlNodeGetContent(no);
    std::string t = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return t;
}

std::string textoEm(const xmlNode* no, std::string_view caminho) {
    while (no && !caminho.empty()) {
        const std::size_t barra = caminho.find('/');
        no = filhoDe(no, caminho.substr(0, barra));
        caminho = barra == std::string_view::npos ? std::string_view() : caminho.substr(barra + 1);
    }
    return std::string(aparado(textoDe(no)));
}

std::string atributoDe(const xmlNode* no, const char* n) {
    if (!no) return {};
    xmlChar* v = xmlGetProp(no, reinterpret_cast<const xmlChar*>(n));
    std::string t = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return t;
}

std::string elementoComoTexto(const xmlNode* no) {
    Doc doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlNode* copia = xmlDocCopyNode(const_cast<xmlNode*>(no), doc.get(), 1);
    xmlDocSetRootElement(doc.get(), copia);
    xmlReconciliateNs(doc.get(), copia);
    xmlBuffer* b = xmlBufferCreate();
    xmlNodeDump(b, doc.get(), copia, 0, 0);
    std::string t(reinterpret_cast<const char*>(xmlBufferContent(b)), static_cast<std::size_t>(xmlBufferLength(b)));
    xmlBufferFree(b);
    return t;
}

std::vector<std::string> trechos(std::string_view texto, std::string_view n) {
    std::vector<std::string> r;
    const std::string abre = "<" + std::string(n);
    const std::string fecha = "</" + std::string(n) + ">";
    std::size_t p = 0;
    while ((p = texto.find(abre, p)) != std::string_view::npos) {
        const std::size_t depois = p + abre.size();
        if (depois >= texto.size() || (texto[depois] != ' ' && texto[depois] != '>' && texto[depois] != '/')) {
            p = depois;
            continue;
        }
        const std::size_t fim = texto.find(fecha, depois);
        if (fim == std::string_view::npos) break;
        r.emplace_back(texto.substr(p, fim + fecha.size() - p));
        p = fim + fecha.size();
    }
    return r;
}

std::string canonico(xmlDoc* doc, const xmlNode* no, const xmlNode* excluido) {
    Visibilidade v{no, excluido};
    std::string saida;
    xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(anexar, nullptr, &saida, nullptr);
    const int r = xmlC14NExecute(doc, visivel, &v, XML_C14N_1_0, nullptr, 0, buffer);
    xmlOutputBufferClose(buffer);
    return r < 0 ? std::string() : saida;
}

struct Schemas::Compilado {
    xmlSchema* schema = nullptr;
    std::string erro;
    ~Compilado() {
        if (schema) xmlSchemaFree(schema);
    }
};

namespace {
void coletar(void* destino, const xmlError* e) {
    auto* lista = static_cast<std::vector<std::string>*>(destino);
    std::string m = e && e->message ? e->message : "erro";
    while (!m.empty() && m.back() == '\n')
        m.pop_back();
    if (lista->size() < 20) lista->push_back("linha " + std::to_string(e ? e->line : 0) + ": " + m);
}
void ignorar(void*, const xmlError*) {}
} // namespace

std::vector<std::string> Schemas::validar(std::string_view documento, const std::string& arquivo) {
    std::lock_guard trava(m_mutex);
    std::shared_ptr<Compilado> c;
    for (const auto& [n, comp] : m_cache) {
        if (n == arquivo) c = comp;
    }
    if (!c) {
        c = std::make_shared<Compilado>();
        const std::string caminho = base::so::nomeParaC(m_pasta / arquivo);
        xmlSchemaParserCtxt* p = xmlSchemaNewParserCtxt(caminho.c_str());
        xmlSchemaSetParserStructuredErrors(p, reinterpret_cast<xmlStructuredErrorFunc>(ignorar), nullptr);
        c->schema = p ? xmlSchemaParse(p) : nullptr;
        if (p) xmlSchemaFreeParserCtxt(p);
        if (!c->schema) c->erro = "Schema não compilado: " + caminho;
        m_cache.emplace_back(arquivo, c);
    }
    if (!c->schema) return {c->erro};
    Doc doc = lerXml(documento);
    if (!doc) return {"XML mal formado"};
    std::vector<std::string> erros;
    xmlSchemaValidCtxt* v = xmlSchemaNewValidCtxt(c->schema);
    xmlSchemaSetValidStructuredErrors(v, reinterpret_cast<xmlStructuredErrorFunc>(coletar), &erros);
    const int r = xmlSchemaValidateDoc(v, doc.get());
    xmlSchemaFreeValidCtxt(v);
    if (r != 0 && erros.empty()) erros.push_back("documento inválido");
    return erros;
}

std::string digestDaAssinatura(const xmlNode* assinado) {
    const xmlNode* sig = assinado && assinado->parent ? filhoDe(assinado->parent, "Signature") : nullptr;
    return textoEm(sig, "SignedInfo/Reference/DigestValue");
}

std::string verificarAssinatura(xmlDoc* doc, const xmlNode* assinado, X509** certificado) {
    const xmlNode* sig = filhoDe(assinado->parent, "Signature");
    if (!sig || ns(sig) != kNsDsig) return "assinatura ausente";
    const xmlNode* si = filhoDe(sig, "SignedInfo");
    if (atributoDe(filhoDe(si, "CanonicalizationMethod"), "Algorithm") != kC14n) return "canonicalização não aceita";
    if (atributoDe(filhoDe(si, "SignatureMethod"), "Algorithm") != kRsaSha1) return "método de assinatura não aceito";
    const xmlNode* ref = filhoDe(si, "Reference");
    const std::string id = atributoDe(assinado, "Id");
    if (id.empty() || atributoDe(ref, "URI") != "#" + id) return "a referência não aponta para o elemento assinado";
    const auto transforms = filhosDe(filhoDe(ref, "Transforms"), "Transform");
    if (transforms.size() != 2 || atributoDe(transforms[0], "Algorithm") != kEnveloped ||
        atributoDe(transforms[1], "Algorithm") != kC14n)
        return "transformações não aceitas";
    if (atributoDe(filhoDe(ref, "DigestMethod"), "Algorithm") != kSha1) return "resumo não aceito";
    const std::string calculado = sha1Base64(canonico(doc, assinado, sig));
    if (calculado != textoEm(ref, "DigestValue")) return "DigestValue difere do calculado";

    const auto der = deBase64(textoEm(sig, "KeyInfo/X509Data/X509Certificate"));
    if (!der) return "certificado da assinatura ilegível";
    const auto* p = reinterpret_cast<const unsigned char*>(der->data());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der->size()));
    if (!cert) return "certificado da assinatura ilegível";
    const auto valor = deBase64(textoEm(sig, "SignatureValue"));
    const std::string info = canonico(doc, si);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = valor && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, X509_get0_pubkey(cert)) == 1 &&
                    EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(valor->data()), valor->size(),
                                     reinterpret_cast<const unsigned char*>(info.data()), info.size()) == 1;
    EVP_MD_CTX_free(ctx);
    ERR_clear_error();
    if (certificado && ok) {
        *certificado = cert;
    } else {
        X509_free(cert);
    }
    return ok ? std::string() : "SignatureValue difere do calculado";
}

std::string cnpjDoCertificado(X509* cert) {
    if (!cert) return {};
    const X509_NAME* sujeito = X509_get_subject_name(cert);
    const int i = X509_NAME_get_index_by_NID(sujeito, NID_commonName, -1);
    if (i >= 0) {
        unsigned char* utf8 = nullptr;
        const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(sujeito, i)));
        const std::string cn = n > 0 ? std::string(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(n)) : "";
        OPENSSL_free(utf8);
        if (const std::size_t dp = cn.find(':'); dp != std::string::npos) {
            std::string doc;
            for (const char c : cn.substr(dp + 1)) {
                if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) doc += c;
            }
            if (doc.size() == 14) return doc;
        }
    }
    const std::string campo = campoIcp(cert, "2.16.76.1.3.3");
    return campo.size() >= 14 ? campo.substr(0, 14) : std::string();
}

int digitoChave(std::string_view base43) {
    int soma = 0;
    int peso = 2;
    for (std::size_t i = base43.size(); i-- > 0;) {
        soma += (base43[i] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

Assinante::Assinante(const std::filesystem::path& certificadoPem, const std::filesystem::path& chavePem) {
    if (!certificadoPem.empty()) {
        if (BIO* b = BIO_new_file(base::so::nomeParaC(certificadoPem).c_str(), "r")) {
            m_certificado = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
            BIO_free(b);
        }
        if (BIO* b = BIO_new_file(base::so::nomeParaC(chavePem).c_str(), "r")) {
            m_chave = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
            BIO_free(b);
        }
        if (!m_certificado || !m_chave) throw std::runtime_error("certificado ou chave da SEFAZ ilegível");
    } else {
        m_chave = EVP_RSA_gen(2048);
        m_certificado = X509_new();
        X509_set_version(m_certificado, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_certificado), 1);
        X509_gmtime_adj(X509_getm_notBefore(m_certificado), -3600);
        X509_gmtime_adj(X509_getm_notAfter(m_certificado), 3600L * 24 * 365);
        X509_set_pubkey(m_certificado, m_chave);
        X509_NAME* n = X509_get_subject_name(m_certificado);
        X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("sefaz-sim.quillet.test"), -1, -1, 0);
        X509_set_issuer_name(m_certificado, n);
        X509_sign(m_certificado, m_chave, EVP_sha256());
    }
    unsigned char* der = nullptr;
    const int n = i2d_X509(m_certificado, &der);
    m_certificadoBase64 = base64(std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n)));
    OPENSSL_free(der);
}

Assinante::~Assinante() {
    X509_free(m_certificado);
    EVP_PKEY_free(m_chave);
}

std::string Assinante::assinar(const std::string& documento, const std::string& id) const {
    Doc doc = lerXml(documento);
    if (!doc) throw std::runtime_error("documento a assinar mal formado");
    xmlNode* alvo = porId(xmlDocGetRootElement(doc.get()), id);
    if (!alvo) throw std::runtime_error("elemento a assinar não encontrado: " + id);
    const std::string digest = sha1Base64(canonico(doc.get(), alvo));
    const std::string corpo = "<CanonicalizationMethod Algorithm=\"" + std::string(kC14n) +
                              "\"></CanonicalizationMethod><SignatureMethod Algorithm=\"" + std::string(kRsaSha1) +
                              "\"></SignatureMethod><Reference URI=\"#" + id +
                              "\"><Transforms><Transform Algorithm=\"" + std::string(kEnveloped) +
                              "\"></Transform><Transform Algorithm=\"" + std::string(kC14n) +
                              "\"></Transform></Transforms><DigestMethod Algorithm=\"" + std::string(kSha1) +
                              "\"></DigestMethod><DigestValue>" + digest + "</DigestValue></Reference>";
    // What is signed is SignedInfo's canonical form, which carries the namespace it inherits.
    const std::string canonicoSi = "<SignedInfo xmlns=\"" + std::string(kNsDsig) + "\">" + corpo + "</SignedInfo>";
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::size_t tamanho = 0;
    std::string valor;
    if (EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, m_chave) == 1 &&
        EVP_DigestSign(ctx, nullptr, &tamanho, reinterpret_cast<const unsigned char*>(canonicoSi.data()),
                       canonicoSi.size()) == 1) {
        valor.resize(tamanho);
        if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(valor.data()), &tamanho,
                           reinterpret_cast<const unsigned char*>(canonicoSi.data()), canonicoSi.size()) != 1)
            valor.clear();
        valor.resize(tamanho);
    }
    EVP_MD_CTX_free(ctx);
    if (valor.empty()) throw std::runtime_error("falha ao assinar");
    const std::string assinatura = "<Signature xmlns=\"" + std::string(kNsDsig) + "\"><SignedInfo>" + corpo +
                                   "</SignedInfo><SignatureValue>" + base64(valor) +
                                   "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + m_certificadoBase64 +
                                   "</X509Certificate></X509Data></KeyInfo></Signature>";
    // After the element's end tag: the elements signed here (infProt, infEvento) do not nest.
    const std::size_t atributo = documento.find("Id=\"" + id + "\"");
    const std::size_t abre = documento.rfind('<', atributo);
    std::size_t fimNome = abre + 1;
    while (fimNome < documento.size() && documento[fimNome] != ' ' && documento[fimNome] != '>')
        ++fimNome;
    const std::string fecha = "</" + documento.substr(abre + 1, fimNome - abre - 1) + ">";
    const std::size_t fim = documento.find(fecha, atributo);
    if (atributo == std::string::npos || fim == std::string::npos) throw std::runtime_error("elemento não encontrado");
    std::string assinado = documento;
    assinado.insert(fim + fecha.size(), assinatura);
    Doc conferido = lerXml(assinado);
    xmlNode* no = conferido ? porId(xmlDocGetRootElement(conferido.get()), id) : nullptr;
    if (!no || !verificarAssinatura(conferido.get(), no).empty())
        throw std::runtime_error("a assinatura da SEFAZ não se confirmou");
    return assinado;
}

} // namespace quillet::sefazsim
