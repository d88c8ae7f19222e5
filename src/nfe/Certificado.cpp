#include "nfe/Certificado.h"

#include "base/Base64.h"
#include "base/FileIO.h"
#include "base/Sistema.h"
#include "nfe/Cnpj.h"
#include "nfe/Textos.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <ctime>

namespace quillet::nfe {
namespace {

template <class T, void (*Libera)(T*)> struct Liberador {
    void operator()(T* p) const { Libera(p); }
};
using Pkcs12Ptr = std::unique_ptr<PKCS12, Liberador<PKCS12, PKCS12_free>>;
using X509Ptr = std::unique_ptr<X509, Liberador<X509, X509_free>>;
using ChavePtr = std::unique_ptr<EVP_PKEY, Liberador<EVP_PKEY, EVP_PKEY_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Liberador<EVP_MD_CTX, EVP_MD_CTX_free>>;

void liberaPilha(STACK_OF(X509) * s) {
    sk_X509_pop_free(s, X509_free);
}
void liberaNomes(GENERAL_NAMES* n) {
    GENERAL_NAMES_free(n);
}
using PilhaPtr = std::unique_ptr<STACK_OF(X509), Liberador<STACK_OF(X509), liberaPilha>>;
using NomesPtr = std::unique_ptr<GENERAL_NAMES, Liberador<GENERAL_NAMES, liberaNomes>>;

// PFX files protected with RC2-40 or 3DES need OpenSSL's legacy provider; the default one stays
// available beside it. It is loaded the first time a PFX does not open without it (loading it
// costs a few milliseconds a short command would feel) and then kept for the whole run.
bool carregarProvedorLegado() {
    static OSSL_PROVIDER* const legado = OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    static OSSL_PROVIDER* const padrao = OSSL_PROVIDER_try_load(nullptr, "default", 1);
    (void)padrao;
    return legado != nullptr;
}

std::string textoAsn1(const ASN1_STRING* s) {
    if (!s) return {};
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, s);
    if (n < 0) return {};
    std::string out(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(n));
    OPENSSL_free(utf8);
    return out;
}

std::string entradaDoNome(const X509_NAME* nome, int nid) {
    const int i = X509_NAME_get_index_by_NID(nome, nid, -1);
    if (i < 0) return {};
    return textoAsn1(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nome, i)));
}

// The raw text of an ICP-Brasil otherName of the alternative names; empty when absent.
std::string campoIcpBrasil(X509* cert, std::string_view oid) {
    NomesPtr nomes(static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
    if (!nomes) return {};
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
        const GENERAL_NAME* gn = sk_GENERAL_NAME_value(nomes.get(), i);
        if (gn->type != GEN_OTHERNAME) continue;
        char texto[80];
        OBJ_obj2txt(texto, sizeof texto, gn->d.otherName->type_id, 1);
        if (std::string_view(texto) != oid) continue;
        const ASN1_TYPE* valor = gn->d.otherName->value;
        if (!valor || valor->type == V_ASN1_BOOLEAN || valor->type == V_ASN1_NULL || valor->type == V_ASN1_OBJECT)
            continue;
        const ASN1_STRING* s = valor->value.asn1_string;
        return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                           static_cast<std::size_t>(ASN1_STRING_length(s)));
    }
    return {};
}

std::string cnpjDoCertificado(X509* cert) {
    const std::string cn = entradaDoNome(X509_get_subject_name(cert), NID_commonName);
    if (const auto doisPontos = cn.find(':'); doisPontos != std::string::npos) {
        const std::string doc = limparCnpjCpf(cn.substr(doisPontos + 1, 14));
        if (validarCnpj(doc) || validarCpf(doc)) return doc;
    }
    if (const std::string cnpj = campoIcpBrasil(cert, "2.16.76.1.3.3"); !cnpj.empty()) {
        return limparCnpjCpf(cnpj.substr(0, 14));
    }
    if (const std::string titular = campoIcpBrasil(cert, "2.16.76.1.3.1"); titular.size() >= 19) {
        return limparCnpjCpf(titular.substr(8, 11));
    }
    return {};
}

std::string serieHex(X509* cert) {
    std::unique_ptr<BIGNUM, Liberador<BIGNUM, BN_free>> bn(ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr));
    if (!bn) return {};
    char* hex = BN_bn2hex(bn.get());
    std::string out = hex ? hex : "";
    OPENSSL_free(hex);
    return out;
}

std::string erroOpenSsl() {
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (e == 0) return "erro desconhecido";
    char texto[256];
    ERR_error_string_n(e, texto, sizeof texto);
    return texto;
}

} // namespace

struct Certificado::Dados {
    X509Ptr cert;
    ChavePtr chave;
    PilhaPtr cadeia; // the other certificates the PFX carried (its issuers), for TLS
    std::string cnpj, razaoSocial, numeroSerie, certificadora, derBase64;
    std::chrono::system_clock::time_point validade;
};

Result<Certificado, std::string> Certificado::carregarPfx(const std::filesystem::path& arquivo,
                                                          const std::string& senha) {
    std::string bytes;
    try {
        bytes = base::readFileBytes(arquivo);
    } catch (const base::FileError&) {
        return fail(std::string(textos::kPfxIlegivel) + arquivo.string());
    }
    return carregarPfxBytes(bytes, senha, arquivo.string());
}

Result<Certificado, std::string> Certificado::carregarPfxBytes(std::string_view der, const std::string& senha,
                                                               std::string_view nome) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(der.size())));
    if (!p12) {
        ERR_clear_error();
        return fail(std::string(textos::kPfxInvalido) + std::string(nome));
    }
    auto d = std::make_shared<Dados>();
    PilhaPtr cadeiaDona;
    auto abrir = [&] {
        EVP_PKEY* chave = nullptr;
        X509* cert = nullptr;
        STACK_OF(X509)* cadeia = nullptr;
        const int r = PKCS12_parse(p12.get(), senha.c_str(), &chave, &cert, &cadeia);
        d->chave.reset(chave);
        d->cert.reset(cert);
        cadeiaDona.reset(cadeia);
        ERR_clear_error();
        return r;
    };
    int ok = abrir();
    static std::atomic<bool> legadoCarregado{false};
    if ((ok != 1 || !d->cert) && !legadoCarregado.exchange(true) && carregarProvedorLegado()) ok = abrir();
    if (ok != 1 || !d->cert) return fail(std::string(textos::kPfxSenha) + std::string(nome));
    if (!d->chave) return fail(std::string(textos::kPfxSemChave) + std::string(nome));
    d->cadeia = std::move(cadeiaDona);

    d->cnpj = cnpjDoCertificado(d->cert.get());
    const std::string cn = entradaDoNome(X509_get_subject_name(d->cert.get()), NID_commonName);
    const auto doisPontos = cn.find(':');
    d->razaoSocial = doisPontos == std::string::npos ? cn : cn.substr(0, doisPontos);
    d->numeroSerie = serieHex(d->cert.get());
    d->certificadora = entradaDoNome(X509_get_issuer_name(d->cert.get()), NID_commonName);
    std::tm tm{};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(d->cert.get()), &tm) == 1) {
        d->validade = std::chrono::system_clock::from_time_t(base::so::deHoraUtc(tm));
    }
    unsigned char* derCert = nullptr;
    const int n = i2d_X509(d->cert.get(), &derCert);
    if (n > 0) {
        d->derBase64 =
            base::encodeBase64(std::string_view(reinterpret_cast<const char*>(derCert), static_cast<std::size_t>(n)));
    }
    OPENSSL_free(derCert);
    return Certificado(std::move(d));
}

const std::string& Certificado::cnpj() const {
    return m_d->cnpj;
}
const std::string& Certificado::razaoSocial() const {
    return m_d->razaoSocial;
}
const std::string& Certificado::numeroSerie() const {
    return m_d->numeroSerie;
}
const std::string& Certificado::certificadora() const {
    return m_d->certificadora;
}
std::chrono::system_clock::time_point Certificado::validade() const {
    return m_d->validade;
}
const std::string& Certificado::derBase64() const {
    return m_d->derBase64;
}

std::string Certificado::validadeTexto() const {
    const std::tm tm = base::so::horaUtc(std::chrono::system_clock::to_time_t(m_d->validade));
    char texto[48];
    std::snprintf(texto, sizeof texto, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return texto;
}

Result<std::string, std::string> Certificado::assinarSha1(std::string_view dados) const {
    MdCtxPtr ctx(EVP_MD_CTX_new());
    std::size_t tamanho = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, m_d->chave.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &tamanho, reinterpret_cast<const unsigned char*>(dados.data()),
                       dados.size()) != 1) {
        return fail(erroOpenSsl());
    }
    std::string assinatura(tamanho, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho,
                       reinterpret_cast<const unsigned char*>(dados.data()), dados.size()) != 1) {
        return fail(erroOpenSsl());
    }
    assinatura.resize(tamanho);
    return assinatura;
}

Result<void, std::string> Certificado::configurarTls(void* sslCtx) const {
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    if (!ctx || SSL_CTX_use_certificate(ctx, m_d->cert.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, m_d->chave.get()) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
        return fail(std::string(textos::kCertificadoTls) + erroOpenSsl());
    }
    // The issuers go along so a server that knows only the root can still build the path.
    if (m_d->cadeia) {
        for (int i = 0; i < sk_X509_num(m_d->cadeia.get()); ++i) {
            X509* emissor = sk_X509_value(m_d->cadeia.get(), i);
            if (X509_check_issued(emissor, emissor) == X509_V_OK) continue; // the root adds nothing
            if (SSL_CTX_add1_chain_cert(ctx, emissor) != 1) {
                return fail(std::string(textos::kCertificadoTls) + erroOpenSsl());
            }
        }
    }
    return {};
}

Result<bool, std::string> verificarAssinaturaSha1(std::string_view derCertificado, std::string_view dados,
                                                  std::string_view assinatura) {
    const auto* p = reinterpret_cast<const unsigned char*>(derCertificado.data());
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(derCertificado.size())));
    if (!cert) {
        ERR_clear_error();
        return fail(std::string(textos::kCertificadoAssinaturaInvalido));
    }
    EVP_PKEY* chave = X509_get0_pubkey(cert.get());
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!chave || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave) != 1) {
        ERR_clear_error();
        return fail(std::string(textos::kCertificadoAssinaturaInvalido));
    }
    const int r =
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.data()), assinatura.size(),
                         reinterpret_cast<const unsigned char*>(dados.data()), dados.size());
    ERR_clear_error();
    return r == 1;
}

std::string sha1(std::string_view dados) {
    unsigned char resumo[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), resumo);
    return std::string(reinterpret_cast<const char*>(resumo), sizeof resumo);
}

} // namespace quillet::nfe
