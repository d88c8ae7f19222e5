#include "emissao/RegistroVenda.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillet;
using emissao::CampoRegistro;
using emissao::RegistroVenda;
using emissao::TipoRegistro;

TEST(RegistroVenda, EachKindHasItsFileSectionAndKeysInOrder) {
    test::TempDir dir;
    const struct {
        TipoRegistro tipo;
        const char* arquivo;
        const char* texto;
    } casos[] = {
        {TipoRegistro::CFe, "Vendas/1234.ini",
         "[Venda]\r\nNumeroVenda=1234\r\nNumeroCupom=21\r\nChave=K\r\nChaveCancelamento=\r\nStatus=0\r\n"},
        {TipoRegistro::NFCe, "Vendas/NfCe1234.ini",
         "[VendaNFCe]\r\nNumeroVenda=1234\r\nNumeroNFCe=21\r\nChave=K\r\nChaveCancelamento=\r\nStatus=0\r\n"
         "XML=<NFe/>\r\n"},
        {TipoRegistro::NFe, "Vendas/Nfe1234.ini",
         "[VendaNfe]\r\nNumeroVenda=1234\r\nNumeroNfe=21\r\nChave=K\r\nChaveCancelamento=\r\nStatus=0\r\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        EXPECT_FALSE(RegistroVenda::existe(dir.path(), c.tipo, 1234));
        ASSERT_TRUE(RegistroVenda::emitido(c.tipo, 1234, "21", "K", "<NFe/>").gravar(dir.path()));
        EXPECT_TRUE(RegistroVenda::existe(dir.path(), c.tipo, 1234));
        EXPECT_EQ(test::readFile(dir / c.arquivo), c.texto);
    }
}

TEST(RegistroVenda, ACancellationUpdatesTwoKeysAndKeepsTheRest) {
    test::TempDir dir;
    test::writeFile(dir / "vendas/77.ini",
                    "; anotação\r\n[Venda]\r\nNumeroCupom=9\r\nChave=K\r\nOutra=x\r\nStatus=0\r\n");
    auto r = RegistroVenda::carregar(dir.path(), TipoRegistro::CFe, 77); // the folder in another case
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ler(CampoRegistro::Numero), "9");
    EXPECT_EQ(r->ler(CampoRegistro::NumeroVenda, "77"), "77"); // missing: the default
    r->escrever(CampoRegistro::ChaveCancelamento, "CFeK");
    r->escrever(CampoRegistro::Status, "2");
    ASSERT_TRUE(r->gravar(dir.path()));
    EXPECT_EQ(test::readFile(dir / "vendas/77.ini"),
              "; anotação\r\n[Venda]\r\nNumeroCupom=9\r\nChave=K\r\nOutra=x\r\nStatus=2\r\nChaveCancelamento=CFeK\r\n");
}
