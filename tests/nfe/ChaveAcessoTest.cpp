#include "nfe/ChaveAcesso.h"
#include "nfe/Cnpj.h"

#include <gtest/gtest.h>

#include <deque>
#include <numeric>

using namespace quillet::nfe;

namespace {

// The remainder of the weighted sum, computed here independently of the module.
int restoDaSoma(std::string_view base43) {
    int soma = 0;
    for (std::size_t i = 0; i < base43.size(); ++i) {
        const int peso = 2 + static_cast<int>((base43.size() - 1 - i) % 8);
        soma += (static_cast<unsigned char>(base43[i]) - 48) * peso;
    }
    return soma % 11;
}

} // namespace

TEST(ChaveAcesso, DigitoPelaTabelaDoResto) {
    struct Caso {
        const char* base;
        int resto;
        int digito;
    };
    // Bases chosen so that the remainder covers 0, 1 and 10, plus an everyday key and an
    // alphanumeric CNPJ (letters valued at their ASCII code minus 48).
    const Caso casos[] = {
        {"3526121234567800019565001000000042142000000", -1, 9},
        {"4117070611747300015055001000046320261275652", -1, 5}, // an authorized NF-e of 2017
        {"3526121234567800019555001000001234195102705", -1, 7},
        {"352612000000000000005500100000000110000000", -1, -1}, // 42 characters: no digit
        {"35261212ABC34501DE3565001000000042142000000", -1, -1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.base);
        const std::string_view base = c.base;
        if (base.size() != 43) {
            EXPECT_EQ(calcularDigitoChave(base), -1);
            continue;
        }
        const int resto = restoDaSoma(base);
        const int esperado = resto < 2 ? 0 : 11 - resto;
        EXPECT_EQ(calcularDigitoChave(base), esperado);
        if (c.digito >= 0) {
            EXPECT_EQ(calcularDigitoChave(base), c.digito);
        }
    }
    // Search the remainders the rule treats apart: 0 and 1 give digit 0, 10 gives digit 1.
    std::string base = "3526121234567800019565001000000042100000000";
    bool visto[11] = {};
    for (int cnf = 0; cnf < 200; ++cnf) {
        std::string b = base;
        const std::string t = std::to_string(10000000 + cnf);
        b.replace(35, 8, t);
        const int resto = restoDaSoma(b);
        visto[resto] = true;
        const int d = calcularDigitoChave(b);
        if (resto == 0 || resto == 1) {
            EXPECT_EQ(d, 0) << b;
        }
        if (resto == 10) {
            EXPECT_EQ(d, 1) << b;
        }
    }
    EXPECT_TRUE(visto[0] && visto[1] && visto[10]);
}

TEST(ChaveAcesso, MontagemDaBaseELeitura) {
    const auto dh = quillet::base::DateTime::fromParts({2026, 12, 15, 10, 15, 0, 0}).value();
    const std::string base = montarBaseChave(35, dh, "12.345.678/0001-95", 65, 1, 42, 1, 42000000);
    EXPECT_EQ(base, "3526121234567800019565001000000042142000000");
    // A CPF issuer is left-padded to 14 characters.
    EXPECT_EQ(montarBaseChave(35, dh, "123.456.789-09", 55, 2, 7, 9, 1).substr(6, 14), "00012345678909");
    // An alphanumeric CNPJ keeps its letters in upper case.
    EXPECT_EQ(montarBaseChave(35, dh, "12.abc.345/01de-35", 65, 1, 1, 1, 1).substr(6, 14), "12ABC34501DE35");

    const std::string chave = base + std::to_string(calcularDigitoChave(base));
    const auto lida = ChaveAcesso::ler("NFe" + chave);
    ASSERT_TRUE(lida);
    EXPECT_EQ(lida->texto(), chave);
    EXPECT_EQ(lida->cUF(), 35);
    EXPECT_EQ(lida->modelo(), 65);
    EXPECT_EQ(lida->tpEmis(), 1);
    EXPECT_EQ(lida->cNF(), 42000000);

    const std::string alfa = montarBaseChave(35, dh, "12ABC34501DE35", 65, 1, 1, 1, 1);
    EXPECT_TRUE(ChaveAcesso::ler(alfa + std::to_string(calcularDigitoChave(alfa))));

    std::string errada = chave;
    errada.back() = errada.back() == '9' ? '0' : static_cast<char>(errada.back() + 1);
    for (const std::string& ruim : {errada, chave.substr(0, 43), chave + "0", std::string("../") + chave.substr(3),
                                    "35A" + chave.substr(3), chave.substr(0, 43) + "X"}) {
        SCOPED_TRACE(ruim);
        EXPECT_FALSE(ChaveAcesso::ler(ruim));
    }
}

TEST(ChaveAcesso, CodigoNumericoSorteadoEvitaOsProibidos) {
    for (const int proibido : {0, 11111111, 99999999, 12345678, 23456789, 34567890, 90123456, 1234567, 87654321, 42}) {
        EXPECT_TRUE(codigoNumericoProibido(proibido, 42)) << proibido;
    }
    EXPECT_FALSE(codigoNumericoProibido(12345679, 42));
    EXPECT_FALSE(codigoNumericoProibido(42, 43));

    // A fixed sequence: the forbidden draws are skipped, the first allowed one is taken.
    std::deque<std::uint32_t> sorteios{12345678, 1234, 0, 22222222, 73918264};
    auto sortear = [&](std::uint32_t limite) {
        EXPECT_EQ(limite, 99999998u);
        const std::uint32_t v = sorteios.front();
        sorteios.pop_front();
        return v;
    };
    EXPECT_EQ(sortearCodigoNumerico(1234, sortear), 73918264);
    EXPECT_TRUE(sorteios.empty());
    for (int i = 0; i < 1000; ++i) {
        const int c = sortearCodigoNumerico(5);
        ASSERT_GE(c, 0);
        ASSERT_LE(c, 99999998);
        ASSERT_FALSE(codigoNumericoProibido(c, 5));
    }
}

TEST(Cnpj, NumericoEAlfanumerico) {
    for (const char* valido : {"12345678000195", "11222333000181", "12ABC34501DE35"}) {
        EXPECT_TRUE(validarCnpj(valido)) << valido;
    }
    for (const char* invalido : {"12345678000196", "00000000000000", "12abc34501de35", "12ABC34501DE3A",
                                 "1234567800019", "12ABC34501DE36", "12.345.678/0001-95"}) {
        EXPECT_FALSE(validarCnpj(invalido)) << invalido;
    }
    EXPECT_TRUE(validarCpf("12345678909"));
    EXPECT_FALSE(validarCpf("11111111111"));
    EXPECT_FALSE(validarCpf("12345678900"));
    EXPECT_EQ(limparCnpjCpf("12.abc.345/01de-35"), "12ABC34501DE35");
    EXPECT_EQ(motivoCnpjInvalido("12345678000195"), "");
    EXPECT_NE(motivoCnpjInvalido("12345678000196"), "");
}
