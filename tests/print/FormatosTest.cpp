#include "print/Formatos.h"
#include "base/TextHelpers.h"

#include <gtest/gtest.h>

namespace quillet::print {
namespace {

using base::DateTime;
using base::Money;

Money m(double v) {
    return Money::fromDoubleOrZero(v);
}

TEST(Formatos, MascaraBrasileira) {
    struct Caso {
        double valor;
        const char* mascara;
        const char* esperado;
    } casos[] = {
        {1234.5, ",0.00", "1.234,50"},  {1234567.891, ",0.00", "1.234.567,89"},
        {0, ",0.00", "0,00"},           {0.005, ",0.00", "0,01"}, // halves away from zero
        {-0.004, ",0.00", "0,00"},                                // no sign on a zero
        {1, "-,0.00", "-1,00"},         {0.5, "+,0.00", "+0,50"},
        {4.999, ",0.000", "4,999"},     {2.125, ",0.00", "2,13"},
        {-12.5, ",0.00", "-12,50"},     {1234.5, "0.00", "1234,50"}, // no "," in the mask: no thousands separator
        {1.5, ",0.###", "1,5"},                                      // optional decimals drop their trailing zeros
        {1.23456, ",0.0###", "1,2346"}, {7, ",0", "7"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.mascara) + " " + std::to_string(c.valor));
        EXPECT_EQ(formatarMascara(c.valor, c.mascara), c.esperado);
    }
}

TEST(Formatos, QuantidadeInteiraSemDecimais) {
    const CasasDecimais mascara; // the system's: masks ",0.00"
    EXPECT_EQ(formatarQuantidade(m(2), mascara), "2");
    EXPECT_EQ(formatarQuantidade(m(1000), mascara), "1000");
    EXPECT_EQ(formatarQuantidade(m(1.2346), mascara), "1,23");
    CasasDecimais inteiro;
    inteiro.formato = CasasDecimais::Formato::Inteiro;
    inteiro.qCom = 3;
    EXPECT_EQ(formatarQuantidade(m(1.2346), inteiro), "1,235");
    inteiro.qCom = 9; // held to four decimals
    EXPECT_EQ(formatarQuantidade(m(1.2346), inteiro), "1,2346");
}

TEST(Formatos, ValorUnitarioDeCombustivelComTresDecimais) {
    const CasasDecimais casas;
    EXPECT_EQ(formatarValorUnitario(4.999, true, casas), "4,999");
    EXPECT_EQ(formatarValorUnitario(4.999, false, casas), "5,00");
    EXPECT_EQ(formatarValorUnitario(1234.5, false, casas), "1.234,50");
}

TEST(Formatos, DocumentosEDatas) {
    EXPECT_EQ(formatarSerieSat(900000102), "900.000.102");
    EXPECT_EQ(formatarSerieSat(4019), "000.004.019");
    EXPECT_EQ(formatarCpfCnpj("12345678909"), "123.456.789-09");
    EXPECT_EQ(formatarCpfCnpj("08723218000186"), "08.723.218/0001-86");
    EXPECT_EQ(formatarCpfCnpj(" 1234 "), "1234"); // neither: shown as it is, never cut into a mask
    EXPECT_EQ(formatarCep(4362060), "04362-060");
    EXPECT_EQ(formatarChave("35150708723218000186599000040190000215133408"),
              "3515 0708 7232 1800 0186 5990 0004 0190 0002 1513 3408");
    const DateTime t = *DateTime::fromParts({2015, 7, 8, 15, 4, 23});
    EXPECT_EQ(formatarDataHora(t), "08/07/2015 - 15:04:23");
    EXPECT_EQ(dataHoraCompacta(t), "20150708150423");
    EXPECT_EQ(formatarDataHora(DateTime{}), "");
}

TEST(Formatos, SoChaveDeQuarentaEQuatroDigitosNomeiaArquivo) {
    EXPECT_TRUE(base::isChaveAcesso("35150708723218000186599000040190000215133408"));
    for (const char* ruim :
         {"", "3515070872321800018659900004019000021513340", "../../../../etc/passwd",
          "3515070872321800018659900004019000021513340/", "35150708723218000186599000040190000215133408 "}) {
        EXPECT_FALSE(base::isChaveAcesso(ruim)) << ruim;
    }
}

} // namespace
} // namespace quillet::print
