#include "Apoio.h"

#include "nfe/ChaveAcesso.h"
#include "nfe/FusoHorario.h"
#include "nfe/QRCode.h"
#include "nfe/Textos.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <cctype>

using namespace quillet;
using namespace quillet::nfe;
using namespace quillet::nfe::teste;

namespace {

constexpr const char* kChaveOnline = "35261212345678000195650010000000421420000009";
const std::string kUrl = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";

// Independent of the module: SHA-1 in hexadecimal straight from OpenSSL.
std::string sha1Hex(const std::string& texto, bool minusculas = false) {
    unsigned char d[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), d);
    std::string out;
    char b[3];
    for (unsigned char c : d) {
        std::snprintf(b, sizeof b, minusculas ? "%02x" : "%02X", c);
        out += b;
    }
    return out;
}

std::string hexTexto(const std::string& texto, bool minusculas = false) {
    std::string out;
    char b[3];
    for (unsigned char c : texto) {
        std::snprintf(b, sizeof b, minusculas ? "%02x" : "%02X", c);
        out += b;
    }
    return out;
}

TNFe documento(const std::string& chave) {
    TNFe n;
    preencherNFCe(n);
    n.infNFe.ID = "NFe" + chave;
    n.Ide.tpEmis = chave[34] - '0';
    n.signature.DigestValue = "FFqNVB4SzQb1aQmnZ4mNUdzAkRA=";
    return n;
}

ParametrosQRCode parametros(int versao) {
    ParametrosQRCode p;
    p.versao = versao;
    p.idCSC = "000001";
    p.csc = "123456789012345678901234567890123456";
    p.urlBase = kUrl;
    return p;
}

// An offline key (tpEmis 9) with a valid check digit.
std::string chaveOffline() {
    const std::string base = std::string(kChaveOnline).substr(0, 34) + "9" + "42000000";
    return base + std::to_string(calcularDigitoChave(base));
}

} // namespace

TEST(QRCode, Versao2OnlineEOffline) {
    TNFe n = documento(kChaveOnline);
    const std::string online = gerarQRCode(n, parametros(2), nullptr).value();
    const std::string entrada = std::string(kChaveOnline) + "|2|2|";
    EXPECT_EQ(online, kUrl + "?p=" + entrada + "1|" + sha1Hex(entrada + "1" + parametros(2).csc));

    const std::string chave = chaveOffline();
    TNFe off = documento(chave);
    const std::string entradaOff = chave + "|2|2|15|14.00|" + hexTexto(off.signature.DigestValue) + "|";
    EXPECT_EQ(gerarQRCode(off, parametros(2), nullptr).value(),
              kUrl + "?p=" + entradaOff + "1|" + sha1Hex(entradaOff + "1" + parametros(2).csc));
    // A base address that already has "?p=" gets no second one.
    ParametrosQRCode p = parametros(2);
    p.urlBase = "https://exemplo.test/qr?p=";
    EXPECT_TRUE(gerarQRCode(n, p, nullptr)->starts_with("https://exemplo.test/qr?p=" + entrada));
}

TEST(QRCode, Versao1) {
    for (const int cUF : {35, 33}) {
        SCOPED_TRACE(cUF);
        TNFe n = documento(kChaveOnline);
        n.Ide.cUF = cUF;
        n.Dest.CNPJCPF = "123.456.789-09";
        ParametrosQRCode p = parametros(2);
        p.urlBase = "https://exemplo.test/nfce";
        // Layout 3.10 forces version 1.
        n.infNFe.versao = Money::fromRaw(31000);
        const bool minusculas = cUF == 35;
        const std::string dhEmi = "2026-12-15T10:15:00" + fusoHorario(n.Ide.dhEmi);
        const std::string entrada = std::string("chNFe=") + kChaveOnline + "&nVersao=100&tpAmb=2&cDest=12345678909" +
                                    "&dhEmi=" + hexTexto(dhEmi, minusculas) +
                                    "&vNF=14.00&vICMS=0.00&digVal=" + hexTexto(n.signature.DigestValue, minusculas) +
                                    "&cIdToken=";
        EXPECT_EQ(gerarQRCode(n, p, nullptr).value(),
                  "https://exemplo.test/nfce?" + entrada + "000001&cHashQRCode=" + sha1Hex(entrada + "000001" + p.csc));
        // Without a consumer document there is no "&cDest=".
        n.Dest.CNPJCPF.clear();
        EXPECT_EQ(gerarQRCode(n, p, nullptr)->find("&cDest="), std::string::npos);
    }
}

// The version by the layout, the issuer and the setting: an issuer identified by its CPF gets
// version 3 whatever is configured, the only one the authorities take from it.
TEST(QRCode, VersaoEfetiva) {
    const struct {
        int configurada;
        std::int64_t layout;
        const char* emitente;
        int esperada;
    } casos[] = {
        {2, 40000, "12345678000195", 2}, {1, 40000, "12345678000195", 1}, {0, 40000, "12345678000195", 1},
        {3, 40000, "12345678000195", 3}, {3, 31000, "12345678000195", 1}, {2, 40000, "123.456.789-09", 3},
        {1, 40000, "12345678909", 3},    {2, 40000, "12ABC34501DE35", 2}, {2, 31000, "12345678909", 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.configurada) + " " + c.emitente);
        TNFe n = documento(kChaveOnline);
        n.infNFe.versao = Money::fromRaw(c.layout);
        n.Emit.CNPJCPF = c.emitente;
        EXPECT_EQ(versaoQRCodeEfetiva(c.configurada, n), c.esperada);
    }
    // And the text follows it: a CPF issuer configured for version 2 gets a version 3 text, which
    // needs no CSC.
    TNFe cpf = documento(kChaveOnline);
    cpf.Emit.CNPJCPF = "123.456.789-09";
    ParametrosQRCode p;
    p.versao = 2;
    p.urlBase = kUrl;
    EXPECT_EQ(gerarQRCode(cpf, p, nullptr).value(), kUrl + "?p=" + kChaveOnline + "|3|2");
}

TEST(QRCode, Versao3OnlineEOfflineAssinada) {
    const Certificado cert = Certificado::carregarPfx(certificados().aes(), kSenha).value();
    TNFe n = documento(kChaveOnline);
    ParametrosQRCode semCsc;
    semCsc.versao = 3;
    semCsc.urlBase = kUrl;
    EXPECT_EQ(gerarQRCode(n, semCsc, nullptr).value(), kUrl + "?p=" + kChaveOnline + "|3|2");

    const std::string chave = chaveOffline();
    struct Caso {
        std::string cnpjCpf, idEstrangeiro, uf, esperado;
    };
    const Caso casos[] = {
        {"", "", "", "||"},
        {"123.456.789-09", "", "", "|2|12345678909"},
        {"11.222.333/0001-81", "", "", "|1|11222333000181"},
        {"", "AB123", "EX", "|3|"},
    };
    const auto der = base::decodeBase64(cert.derBase64()).value();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperado);
        TNFe off = documento(chave);
        off.Dest.CNPJCPF = c.cnpjCpf;
        off.Dest.idEstrangeiro = c.idEstrangeiro;
        off.Dest.EnderDest.UF = c.uf;
        const std::string texto = gerarQRCode(off, semCsc, &cert).value();
        const std::string assinado = chave + "|3|2|15|14.00" + c.esperado;
        ASSERT_TRUE(texto.starts_with(kUrl + "?p=" + assinado + "|")) << texto;
        const std::string assinatura64 = texto.substr(kUrl.size() + 3 + assinado.size() + 1);
        const auto assinatura = base::decodeBase64(assinatura64);
        ASSERT_TRUE(assinatura);
        // Checked with OpenSSL directly against the certificate's public key.
        const auto* p = reinterpret_cast<const unsigned char*>(der.data());
        X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        ASSERT_EQ(EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, X509_get0_pubkey(x)), 1);
        EXPECT_EQ(EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(assinatura->data()), assinatura->size(),
                                   reinterpret_cast<const unsigned char*>(assinado.data()), assinado.size()),
                  1);
        EVP_MD_CTX_free(ctx);
        X509_free(x);
    }
    EXPECT_EQ(gerarQRCode(documento(chave), semCsc, nullptr).error(), textos::kQRCodeV3SemCertificado);
}

TEST(QRCode, CscVazioEhRecusadoNasVersoes1E2) {
    TNFe n = documento(kChaveOnline);
    for (const int versao : {1, 2}) {
        ParametrosQRCode p = parametros(versao);
        p.csc = "   ";
        EXPECT_EQ(gerarQRCode(n, p, nullptr).error(), textos::kCscNaoInformado);
        p = parametros(versao);
        p.idCSC.clear();
        EXPECT_EQ(gerarQRCode(n, p, nullptr).error(), textos::kIdCscNaoInformado);
    }
    n.infNFe.ID = "NFe123";
    EXPECT_TRUE(gerarQRCode(n, parametros(2), nullptr).error().starts_with(textos::kChaveInvalida));
}

TEST(QRCode, SemEnderecoDoEstadoNaoHaQRCode) {
    // The address is the service table's to give; without it no version makes a text.
    for (const int versao : {1, 2, 3}) {
        SCOPED_TRACE(versao);
        ParametrosQRCode p = parametros(versao);
        p.urlBase = "  ";
        EXPECT_EQ(gerarQRCode(documento(kChaveOnline), p, nullptr).error(),
                  std::string(textos::kUrlQRCodeNaoEncontrada) + "SP (ambiente 2)");
    }
}
