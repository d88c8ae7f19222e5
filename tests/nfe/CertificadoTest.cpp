#include "Apoio.h"

#include "nfe/Certificado.h"
#include "nfe/Textos.h"

using namespace quillet;
using namespace quillet::nfe;
using namespace quillet::nfe::teste;

TEST(Certificado, AbrePfxModernoELegadoComOCnpjDoTitular) {
    const Certificados& c = certificados();
    for (const auto& arquivo : {c.aes(), c.legado()}) {
        SCOPED_TRACE(arquivo.filename().string());
        auto cert = Certificado::carregarPfx(arquivo, kSenha);
        ASSERT_TRUE(cert) << cert.error();
        EXPECT_EQ(cert->cnpj(), "12345678000195");
        EXPECT_EQ(cert->razaoSocial(), "EMPRESA TESTE LTDA");
        EXPECT_EQ(cert->certificadora(), "AC Teste Quillet");
        EXPECT_FALSE(cert->derBase64().empty());
        EXPECT_EQ(cert->derBase64().find('\n'), std::string::npos);
        EXPECT_FALSE(cert->expirado(std::chrono::system_clock::now()));
        EXPECT_TRUE(cert->expirado(std::chrono::system_clock::now() + std::chrono::hours(24 * 365 * 11)));
        EXPECT_EQ(cert->validadeTexto().size(), 10u);
    }
}

TEST(Certificado, CnpjDosCamposIcpBrasil) {
    const Certificados& c = certificados();
    struct Caso {
        std::filesystem::path arquivo;
        std::string documento;
    };
    const Caso casos[] = {
        {c.soCampo(), "11222333000181"}, // the common name has no CNPJ: the CNPJ field
        {c.ecpf(), "12345678909"},       // holder data: characters 9 to 19
        {c.alfa(), "12ABC34501DE35"},    // alphanumeric CNPJ in the common name
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.arquivo.filename().string());
        auto cert = Certificado::carregarPfx(caso.arquivo, kSenha);
        ASSERT_TRUE(cert) << cert.error();
        EXPECT_EQ(cert->cnpj(), caso.documento);
    }
}

TEST(Certificado, FalhasNaoMostramASenha) {
    test::TempDir pasta;
    const std::string senhaErrada = "senha-secreta-987";
    auto errada = Certificado::carregarPfx(certificados().legado(), senhaErrada);
    ASSERT_FALSE(errada);
    EXPECT_TRUE(errada.error().starts_with(textos::kPfxSenha)) << errada.error();
    EXPECT_EQ(errada.error().find(senhaErrada), std::string::npos);

    auto ausente = Certificado::carregarPfx(pasta / "nao-existe.pfx", kSenha);
    ASSERT_FALSE(ausente);
    EXPECT_TRUE(ausente.error().starts_with(textos::kPfxIlegivel));

    test::writeFile(pasta / "lixo.pfx", "isto não é um PFX");
    auto lixo = Certificado::carregarPfx(pasta / "lixo.pfx", kSenha);
    ASSERT_FALSE(lixo);
    EXPECT_TRUE(lixo.error().starts_with(textos::kPfxInvalido));
}

TEST(Certificado, AssinaturaSha1ConfereComOCertificado) {
    auto cert = Certificado::carregarPfx(certificados().aes(), kSenha);
    ASSERT_TRUE(cert);
    auto assinatura = cert->assinarSha1("texto a assinar");
    ASSERT_TRUE(assinatura);
    EXPECT_EQ(assinatura->size(), 256u);
    const auto der = base::decodeBase64(cert->derBase64()).value();
    EXPECT_TRUE(verificarAssinaturaSha1(der, "texto a assinar", *assinatura).value());
    EXPECT_FALSE(verificarAssinaturaSha1(der, "texto a assinaR", *assinatura).value());
    EXPECT_FALSE(verificarAssinaturaSha1("não é certificado", "x", *assinatura));
}
