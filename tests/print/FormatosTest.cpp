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

// Mask in, text out. The value 2.125 has an exact binary form, so it is a true tie: it must give
// 2,13, where rounding halves to even would give 2,12.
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
    // A whole quantity skips the mask altogether, so 1000 gets neither decimals nor the thousands
    // separator that ",0.00" would add.
    EXPECT_EQ(formatarQuantidade(m(1000), mascara), "1000");
    EXPECT_EQ(formatarQuantidade(m(1.2346), mascara), "1,23");
    CasasDecimais inteiro;
    inteiro.formato = CasasDecimais::Formato::Inteiro;
    // In this format the number of decimals comes from qCom instead of a mask: 1.2346 with three
    // gives 1,235.
    inteiro.qCom = 3;
    EXPECT_EQ(formatarQuantidade(m(1.2346), inteiro), "1,235");
    inteiro.qCom = 9; // held to four decimals
    EXPECT_EQ(formatarQuantidade(m(1.2346), inteiro), "1,2346");
}

TEST(Formatos, ValorUnitarioDeCombustivelComTresDecimais) {
    const CasasDecimais casas;
    // The flag marks fuel and keeps the third decimal. Without it the same 4.999 rounds up to
    // 5,00.
    EXPECT_EQ(formatarValorUnitario(4.999, true, casas), "4,999");
    EXPECT_EQ(formatarValorUnitario(4.999, false, casas), "5,00");
    EXPECT_EQ(formatarValorUnitario(1234.5, false, casas), "1.234,50");
}

TEST(Formatos, DocumentosEDatas) {
    EXPECT_EQ(formatarSerieSat(900000102), "900.000.102");
    // Filled with zeros to nine digits before the points go in: 4019 becomes 000004019.
    EXPECT_EQ(formatarSerieSat(4019), "000.004.019");
    EXPECT_EQ(formatarCpfCnpj("12345678909"), "123.456.789-09");
    EXPECT_EQ(formatarCpfCnpj("08723218000186"), "08.723.218/0001-86");
    EXPECT_EQ(formatarCpfCnpj(" 1234 "), "1234"); // neither: shown as it is, never cut into a mask
    // The postal code is held as a number and loses its leading zero, so it is filled back to
    // eight digits: 4362060 gives 04362-060.
    EXPECT_EQ(formatarCep(4362060), "04362-060");
    EXPECT_EQ(formatarChave("35150708723218000186599000040190000215133408"),
              "3515 0708 7232 1800 0186 5990 0004 0190 0002 1513 3408");
    // Month, day and minute have a single digit, so missing zero fill would show in both formats.
    const DateTime t = *DateTime::fromParts({2015, 7, 8, 15, 4, 23});
    EXPECT_EQ(formatarDataHora(t), "08/07/2015 - 15:04:23");
    EXPECT_EQ(dataHoraCompacta(t), "20150708150423");
    EXPECT_EQ(formatarDataHora(DateTime{}), "");
}

// Near misses around 44 digits: 43 digits, 43 and a slash (44 characters, so length alone is not
// enough), and 44 followed by a space.
TEST(Formatos, SoChaveDeQuarentaEQuatroDigitosNomeiaArquivo) {
    EXPECT_TRUE(base::isChaveAcesso("35150708723218000186599000040190000215133408"));
    for (const char* ruim :
         {"", "3515070872321800018659900004019000021513340", "../../../../etc/passwd",
          "3515070872321800018659900004019000021513340/", "35150708723218000186599000040190000215133408 "}) {
        EXPECT_FALSE(base::isChaveAcesso(ruim)) << ruim;
    }
}

TEST(Formatos, TelefoneDaNFe) {
    const std::pair<const char*, const char*> casos[] = {
        {"04431414900", "(44)3141-4900"}, // a trunk zero dropped
        {"1133334444", "(11)3333-4444"},
        {"11987654321", "(11)98765-4321"},
        {"33334444", "3333-4444"},
        {"987654321", "98765-4321"},
        {"12345", "0001-2345"},           // fewer than eight digits: the mask's places print 0
        {"08001234567", "0800-123-4567"}, // a free-call number written with its zero
        {"551133334444", "+55(11)3333-4444"},
        {"5511987654321", "+55(11)98765-4321"},
        {"55011987654321", "+55(11)98765-4321"}, // the trunk zero after the country code
        {"(44) 3141-4900", "(44)3141-4900"},
        {"", ""},
        {"0", ""},
        {"000", ""},
    };
    for (const auto& [fone, esperado] : casos)
        EXPECT_EQ(formatarTelefone(fone), esperado) << fone;
}

TEST(Formatos, InscricaoEstadualPelaMascaraDaUF) {
    struct Caso {
        const char* ie;
        const char* uf;
        const char* esperado;
    } casos[] = {
        {"111222333444", "SP", "111.222.333.444"},
        {"P011004243002", "SP", "P-01100424.3/002"},
        {"9032000301", "PR", "903.20003-01"},
        {"0623079040081", "MG", "062.307.904/0081"},
        {"1234567", "PE", "0012345-67"},
        {"18100100000049", "PE", "18.1.001.0000004-9"},
        {"123456789", "RN", "12.345.678-9"},
        {"1234567890", "RN", "12.3.456.789-0"},
        {"12345678901", "TO", "12.34.567890-1"},
        {"123456789", "TO", "12.345.678-9"},
        {"0240004150", "RS", "024/0004150"},
        {"ISENTO", "SP", "ISENTO"},
        {" isento ", "RJ", "isento"},
        {"123.456.789", "CE", "12345678-9"}, // masks in the value go
        {"ABC123", "EX", "ABC123"},
        {"", "SP", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(formatarIE(c.ie, c.uf), c.esperado) << c.ie << " " << c.uf;
}

TEST(Formatos, CepCnpjCpfEDatasDaNFe) {
    EXPECT_EQ(formatarCepNFe(87704030), "87704-030");
    EXPECT_EQ(formatarCepNFe(1001000), "01001-000");
    EXPECT_EQ(formatarCepNFe(12345), "12345-000"); // five digits: a town's CEP
    EXPECT_EQ(formatarCepNFe(1001), "01001-000");  // a town's CEP without its leading zero
    EXPECT_EQ(formatarCepNFe(0), "");
    EXPECT_EQ(formatarCnpj("6117473000150"), "06.117.473/0001-50");
    EXPECT_EQ(formatarCnpj("12ABC34501DE35"), "12.ABC.345/01DE-35"); // alphanumeric CNPJ
    EXPECT_EQ(formatarCpf("2345678909"), "023.456.789-09");
    EXPECT_EQ(formatarCnpjCpf("12345678909"), "123.456.789-09");
    EXPECT_EQ(formatarCnpjCpf("123.456.789-09"), "123.456.789-09");
    EXPECT_EQ(formatarCnpjCpf("11222333000181"), "11.222.333/0001-81");
    EXPECT_EQ(formatarCnpjCpf("123456789012345"), "123456789012345"); // no mask fits: as it stands
    const DateTime t = *DateTime::fromParts({2026, 12, 15, 9, 5, 3});
    EXPECT_EQ(formatarDataHoraNFe(t), "15/12/2026 09:05:03");
    EXPECT_EQ(formatarData(t), "15/12/2026");
    EXPECT_EQ(formatarHora(t), "09:05:03");
    EXPECT_EQ(formatarDataHoraNFe(DateTime{}), "");
    EXPECT_EQ(aplicarMascara("4431414900", "(99)9999-9999"), "(44)3141-4900");
    EXPECT_EQ(aplicarMascara("123456789012", "99-99"), "90-12"); // what passes the mask's places is dropped
    EXPECT_EQ(formatarDecimais(m(1234.5678), 3), "1.234,568");
}

} // namespace
} // namespace quillet::print
