#pragma once

#include <string_view>

// The enumerations the CF-e uses and their texts in the documents. Each has a table of
// (member, text) pairs:
//   member to text: the text of the last pair whose member matches, empty when none does;
//   text to member: compared without regard to case, the member of the last matching pair; an
//   unknown text gives the member of the first pair and sets *ok to false.
// Example: strToRegTrib("0") and strToRegTrib("3") are RTRegimeNormal, regTribToStr of it is "3".
namespace quillet::xml {

enum class TTipoAmbiente { taProducao, taHomologacao };

enum class TOrigemMercadoria {
    oeNacional,
    oeEstrangeiraImportacaoDireta,
    oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40,
    oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40,
    oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar,
    oeNacionalConteudoImportacaoSuperior70,
};

enum class TCSTIcms {
    cstVazio,
    cst00,
    cst10,
    cst20,
    cst30,
    cst40,
    cst41,
    cst45,
    cst50,
    cst51,
    cst60,
    cst70,
    cst80,
    cst81,
    cst90,
    cstICMSOutraUF,
    cstICMSSN,
    cstPart10,
    cstPart90,
    cstRep41,
    cstRep60,
};

enum class TCSOSNIcms {
    csosnVazio,
    csosn101,
    csosn102,
    csosn103,
    csosn201,
    csosn202,
    csosn203,
    csosn300,
    csosn400,
    csosn500,
    csosn900
};

enum class TCstPis {
    pis01,
    pis02,
    pis03,
    pis04,
    pis05,
    pis06,
    pis07,
    pis08,
    pis09,
    pis49,
    pis50,
    pis51,
    pis52,
    pis53,
    pis54,
    pis55,
    pis56,
    pis60,
    pis61,
    pis62,
    pis63,
    pis64,
    pis65,
    pis66,
    pis67,
    pis70,
    pis71,
    pis72,
    pis73,
    pis74,
    pis75,
    pis98,
    pis99,
};

enum class TCstCofins {
    cof01,
    cof02,
    cof03,
    cof04,
    cof05,
    cof06,
    cof07,
    cof08,
    cof09,
    cof49,
    cof50,
    cof51,
    cof52,
    cof53,
    cof54,
    cof55,
    cof56,
    cof60,
    cof61,
    cof62,
    cof63,
    cof64,
    cof65,
    cof66,
    cof67,
    cof70,
    cof71,
    cof72,
    cof73,
    cof74,
    cof75,
    cof98,
    cof99,
};

enum class TRegTrib { RTSimplesNacional, RTRegimeNormal };

enum class TRegTribISSQN {
    RTISSNenhum,
    RTISSMicroempresaMunicipal,
    RTISSEstimativa,
    RTISSSociedadeProfissionais,
    RTISSCooperativa,
    RTISSMEI,
    RTISSMEEPP,
};

enum class TindRatISSQN { irSim, irNao };
enum class TindRegra { irArredondamento, irTruncamento };
enum class TindIncentivo { iiSim, iiNao };

enum class TCodigoMP {
    mpDinheiro,
    mpCheque,
    mpCartaodeCredito,
    mpCartaodeDebito,
    mpCreditoLoja,
    mpValeAlimentacao,
    mpValeRefeicao,
    mpValePresente,
    mpValeCombustivel,
    mpOutros,
};

[[nodiscard]] std::string_view tpAmbToStr(TTipoAmbiente v);
[[nodiscard]] TTipoAmbiente strToTpAmb(std::string_view s, bool* ok = nullptr);

[[nodiscard]] std::string_view origToStr(TOrigemMercadoria v);
[[nodiscard]] TOrigemMercadoria strToOrig(std::string_view s, bool* ok = nullptr);

// CST of ICMS: the two directions use different tables (cstICMSOutraUF is written "90" but
// read from "91"; the partilha and repasse members read from "10part", "41rep" and so on).
[[nodiscard]] std::string_view cstICMSToStr(TCSTIcms v);
[[nodiscard]] TCSTIcms strToCSTICMS(std::string_view s, bool* ok = nullptr);

// csosnVazio is written "0" and read from the empty text.
[[nodiscard]] std::string_view csosnIcmsToStr(TCSOSNIcms v);
[[nodiscard]] TCSOSNIcms strToCSOSNIcms(std::string_view s, bool* ok = nullptr);

[[nodiscard]] std::string_view cstPisToStr(TCstPis v);
[[nodiscard]] TCstPis strToCstPis(std::string_view s, bool* ok = nullptr);

[[nodiscard]] std::string_view cstCofinsToStr(TCstCofins v);
[[nodiscard]] TCstCofins strToCstCofins(std::string_view s, bool* ok = nullptr);

[[nodiscard]] std::string_view regTribToStr(TRegTrib v);
[[nodiscard]] TRegTrib strToRegTrib(std::string_view s, bool* ok = nullptr);

[[nodiscard]] std::string_view regTribISSQNToStr(TRegTribISSQN v);
[[nodiscard]] TRegTribISSQN strToRegTribISSQN(std::string_view s, bool* ok = nullptr);

[[nodiscard]] std::string_view indRatISSQNToStr(TindRatISSQN v);
[[nodiscard]] TindRatISSQN strToIndRatISSQN(std::string_view s, bool* ok = nullptr);

[[nodiscard]] std::string_view indRegraToStr(TindRegra v);
[[nodiscard]] TindRegra strToIndRegra(std::string_view s, bool* ok = nullptr);

[[nodiscard]] std::string_view indIncentivoToStr(TindIncentivo v);
[[nodiscard]] TindIncentivo strToIndIncentivo(std::string_view s, bool* ok = nullptr);

[[nodiscard]] std::string_view codigoMPToStr(TCodigoMP v);
[[nodiscard]] TCodigoMP strToCodigoMP(std::string_view s, bool* ok = nullptr);
// Printable name of a payment means, UTF-8: "Cartão de Crédito".
[[nodiscard]] std::string_view codigoMPToDescricao(TCodigoMP v);

} // namespace quillet::xml
