#include "xml/Conversao.h"
#include "xml/Validacoes.h"

#include <gtest/gtest.h>

using namespace quillet::xml;

TEST(Conversao, MemberToTextTakesTheLastPairAndTextToMemberIgnoresCase) {
    EXPECT_EQ(regTribToStr(TRegTrib::RTRegimeNormal), "3");
    bool ok = false;
    EXPECT_EQ(strToRegTrib("0", &ok), TRegTrib::RTRegimeNormal);
    EXPECT_TRUE(ok);
    EXPECT_EQ(strToRegTrib("3"), TRegTrib::RTRegimeNormal);
    EXPECT_EQ(strToRegTrib("1"), TRegTrib::RTSimplesNacional);
    EXPECT_EQ(strToIndRatISSQN("n"), TindRatISSQN::irNao);
    EXPECT_EQ(strToTpAmb("9", &ok), TTipoAmbiente::taProducao);
    EXPECT_FALSE(ok);
    EXPECT_EQ(strToIndIncentivo("0", &ok), TindIncentivo::iiSim);
    EXPECT_FALSE(ok);
}

TEST(Conversao, IcmsCodesUseDifferentTablesEachWay) {
    EXPECT_EQ(cstICMSToStr(TCSTIcms::cstICMSOutraUF), "90");
    EXPECT_EQ(cstICMSToStr(TCSTIcms::cstPart10), "10");
    EXPECT_EQ(cstICMSToStr(TCSTIcms::cstVazio), "");
    EXPECT_EQ(strToCSTICMS("91"), TCSTIcms::cstICMSOutraUF);
    EXPECT_EQ(strToCSTICMS("90"), TCSTIcms::cst90);
    EXPECT_EQ(strToCSTICMS("60REP"), TCSTIcms::cstRep60);
    EXPECT_EQ(strToCSTICMS("77"), TCSTIcms::cstVazio);
    EXPECT_EQ(csosnIcmsToStr(TCSOSNIcms::csosnVazio), "0");
    EXPECT_EQ(strToCSOSNIcms(""), TCSOSNIcms::csosnVazio);
    bool ok = true;
    EXPECT_EQ(strToCSOSNIcms("0", &ok), TCSOSNIcms::csosnVazio);
    EXPECT_FALSE(ok);
    EXPECT_EQ(strToCSOSNIcms("500"), TCSOSNIcms::csosn500);
}

TEST(Conversao, PisAndCofinsCodesRoundTrip) {
    for (int i = 0; i <= static_cast<int>(TCstPis::pis99); ++i) {
        const auto pis = static_cast<TCstPis>(i);
        const auto cofins = static_cast<TCstCofins>(i);
        EXPECT_EQ(strToCstPis(cstPisToStr(pis)), pis);
        EXPECT_EQ(strToCstCofins(cstCofinsToStr(cofins)), cofins);
        EXPECT_EQ(cstPisToStr(pis), cstCofinsToStr(cofins));
    }
    EXPECT_EQ(cstPisToStr(TCstPis::pis49), "49");
    EXPECT_EQ(cstCofinsToStr(TCstCofins::cof98), "98");
    EXPECT_EQ(codigoMPToStr(TCodigoMP::mpValeRefeicao), "11");
    EXPECT_EQ(strToCodigoMP("99"), TCodigoMP::mpOutros);
    EXPECT_EQ(codigoMPToDescricao(TCodigoMP::mpCartaodeCredito), "Cartão de Crédito");
    EXPECT_EQ(origToStr(TOrigemMercadoria::oeNacionalConteudoImportacaoSuperior70), "8");
}

TEST(Validacoes, ChecksRegistrationsStatesAndMunicipalities) {
    EXPECT_TRUE(validarCNPJ("08723218000186"));
    EXPECT_FALSE(validarCNPJ("08723218000187"));
    EXPECT_FALSE(validarCNPJ("00000000000000"));
    EXPECT_FALSE(validarCNPJ("0872321800018"));
    EXPECT_TRUE(validarCPF("12345678909"));
    EXPECT_FALSE(validarCPF("11111111111"));
    EXPECT_FALSE(validarCPF("1234567890a"));

    EXPECT_TRUE(validarCodigoUF(35));
    EXPECT_TRUE(validarCodigoUF(91));
    EXPECT_FALSE(validarCodigoUF(0));
    EXPECT_TRUE(validarUF("EX"));
    EXPECT_FALSE(validarUF("sp"));

    struct Caso {
        int codigo;
        bool valido;
    };
    const Caso municipios[] = {
        {3550308, true}, {5300108, true},  {3550307, false}, {9999999, true},  {2201919, true}, {2201910, false},
        {5203962, true}, {5203961, false}, {3500001, false}, {9912345, false}, {355030, false}, {0, false},
    };
    for (const auto& m : municipios)
        EXPECT_EQ(validarMunicipio(m.codigo), m.valido) << m.codigo;

    for (int item : {101, 109, 302, 1401, 1414, 2505, 4001})
        EXPECT_TRUE(validarCListServ(item)) << item;
    for (int item : {0, 110, 301, 714, 1214, 1707, 4002, 4101})
        EXPECT_FALSE(validarCListServ(item)) << item;
}
