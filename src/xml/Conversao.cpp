#include "xml/Conversao.h"

#include <array>
#include <cstddef>

namespace quillet::xml {
namespace {

template <class E> struct Par {
    E membro;
    std::string_view texto;
};

// Folds only the letters A to Z, independent of locale, so "sn" matches "SN" while the bytes of
// accented letters must be identical.
bool igualSemCaixa(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

template <class E, std::size_t N> std::string_view paraTexto(const std::array<Par<E>, N>& tabela, E membro) {
    std::string_view texto;
    for (const auto& par : tabela) {
        if (par.membro == membro) texto = par.texto;
    }
    return texto;
}

template <class E, std::size_t N> E paraMembro(const std::array<Par<E>, N>& tabela, std::string_view texto, bool* ok) {
    const Par<E>* achado = nullptr;
    for (const auto& par : tabela) {
        if (igualSemCaixa(par.texto, texto)) achado = &par;
    }
    if (ok) *ok = achado != nullptr;
    return achado ? achado->membro : tabela.front().membro;
}

using enum TTipoAmbiente;
// Unknown text reads as taProducao, the first pair, with *ok false.
constexpr std::array<Par<TTipoAmbiente>, 2> kTpAmb{{{taProducao, "1"}, {taHomologacao, "2"}}};

using enum TOrigemMercadoria;
constexpr std::array<Par<TOrigemMercadoria>, 9> kOrig{{
    {oeNacional, "0"},
    {oeEstrangeiraImportacaoDireta, "1"},
    {oeEstrangeiraAdquiridaBrasil, "2"},
    {oeNacionalConteudoImportacaoSuperior40, "3"},
    {oeNacionalProcessosBasicos, "4"},
    {oeNacionalConteudoImportacaoInferiorIgual40, "5"},
    {oeEstrangeiraImportacaoDiretaSemSimilar, "6"},
    {oeEstrangeiraAdquiridaBrasilSemSimilar, "7"},
    {oeNacionalConteudoImportacaoSuperior70, "8"},
}};

using enum TCSTIcms;
constexpr std::array<Par<TCSTIcms>, 21> kCstIcmsEscrita{{
    {cstVazio, ""},    {cst00, "00"},    {cst10, "10"},    {cst20, "20"},          {cst30, "30"},     {cst40, "40"},
    {cst41, "41"},     {cst45, "45"},    {cst50, "50"},    {cst51, "51"},          {cst60, "60"},     {cst70, "70"},
    {cst80, "80"},     {cst81, "81"},    {cst90, "90"},    {cstICMSOutraUF, "90"}, {cstICMSSN, "SN"}, {cstPart10, "10"},
    {cstPart90, "90"}, {cstRep41, "41"}, {cstRep60, "60"},
}};
constexpr std::array<Par<TCSTIcms>, 21> kCstIcmsLeitura{{
    {cstVazio, ""},         {cst00, "00"},     {cst10, "10"},         {cst20, "20"},         {cst30, "30"},
    {cst40, "40"},          {cst41, "41"},     {cst45, "45"},         {cst50, "50"},         {cst51, "51"},
    {cst60, "60"},          {cst70, "70"},     {cst80, "80"},         {cst81, "81"},         {cst90, "90"},
    {cstICMSOutraUF, "91"}, {cstICMSSN, "SN"}, {cstPart10, "10part"}, {cstPart90, "90part"}, {cstRep41, "41rep"},
    {cstRep60, "60rep"},
}};

using enum TCSOSNIcms;
constexpr std::array<Par<TCSOSNIcms>, 11> kCsosnEscrita{{
    {csosnVazio, "0"},
    {csosn101, "101"},
    {csosn102, "102"},
    {csosn103, "103"},
    {csosn201, "201"},
    {csosn202, "202"},
    {csosn203, "203"},
    {csosn300, "300"},
    {csosn400, "400"},
    {csosn500, "500"},
    {csosn900, "900"},
}};
constexpr std::array<Par<TCSOSNIcms>, 11> kCsosnLeitura{{
    {csosnVazio, ""},
    {csosn101, "101"},
    {csosn102, "102"},
    {csosn103, "103"},
    {csosn201, "201"},
    {csosn202, "202"},
    {csosn203, "203"},
    {csosn300, "300"},
    {csosn400, "400"},
    {csosn500, "500"},
    {csosn900, "900"},
}};

// PIS and COFINS share their codes; the members are in the same order as these texts.
constexpr std::array<std::string_view, 33> kCodigosPisCofins{
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55", "56",
    "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99",
};

template <class E> constexpr std::array<Par<E>, 33> tabelaPisCofins() {
    std::array<Par<E>, 33> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = {static_cast<E>(i), kCodigosPisCofins[i]};
    return t;
}
constexpr auto kCstPis = tabelaPisCofins<TCstPis>();
constexpr auto kCstCofins = tabelaPisCofins<TCstCofins>();

using enum TRegTrib;
constexpr std::array<Par<TRegTrib>, 3> kRegTrib{
    {{RTRegimeNormal, "0"}, {RTSimplesNacional, "1"}, {RTRegimeNormal, "3"}}};

using enum TRegTribISSQN;
constexpr std::array<Par<TRegTribISSQN>, 7> kRegTribIssqn{{
    {RTISSNenhum, "0"},
    {RTISSMicroempresaMunicipal, "1"},
    {RTISSEstimativa, "2"},
    {RTISSSociedadeProfissionais, "3"},
    {RTISSCooperativa, "4"},
    {RTISSMEI, "5"},
    {RTISSMEEPP, "6"},
}};

using enum TindRatISSQN;
// Anything other than S or N, in either case, reads as irSim with *ok false.
constexpr std::array<Par<TindRatISSQN>, 2> kIndRat{{{irSim, "S"}, {irNao, "N"}}};

using enum TindRegra;
constexpr std::array<Par<TindRegra>, 2> kIndRegra{{{irArredondamento, "A"}, {irTruncamento, "T"}}};

using enum TindIncentivo;
// The codes are "1" and "2", so "0" is unknown: it reads as iiSim with *ok false, not as iiNao.
constexpr std::array<Par<TindIncentivo>, 2> kIndIncentivo{{{iiSim, "1"}, {iiNao, "2"}}};

using enum TCodigoMP;
constexpr std::array<Par<TCodigoMP>, 10> kCodigoMP{{
    {mpDinheiro, "01"},
    {mpCheque, "02"},
    {mpCartaodeCredito, "03"},
    {mpCartaodeDebito, "04"},
    {mpCreditoLoja, "05"},
    {mpValeAlimentacao, "10"},
    {mpValeRefeicao, "11"},
    {mpValePresente, "12"},
    {mpValeCombustivel, "13"},
    {mpOutros, "99"},
}};
constexpr std::array<Par<TCodigoMP>, 10> kDescricaoMP{{
    {mpDinheiro, "Dinheiro"},
    {mpCheque, "Cheque"},
    {mpCartaodeCredito, "Cartão de Crédito"},
    {mpCartaodeDebito, "Cartão de Débito"},
    {mpCreditoLoja, "Crédito Loja"},
    {mpValeAlimentacao, "Vale Alimentação"},
    {mpValeRefeicao, "Vale Refeição"},
    {mpValePresente, "Vale Presente"},
    {mpValeCombustivel, "Vale Combustível"},
    {mpOutros, "Outros"},
}};

} // namespace

std::string_view tpAmbToStr(TTipoAmbiente v) {
    return paraTexto(kTpAmb, v);
}
TTipoAmbiente strToTpAmb(std::string_view s, bool* ok) {
    return paraMembro(kTpAmb, s, ok);
}

std::string_view origToStr(TOrigemMercadoria v) {
    return paraTexto(kOrig, v);
}
TOrigemMercadoria strToOrig(std::string_view s, bool* ok) {
    return paraMembro(kOrig, s, ok);
}

std::string_view cstICMSToStr(TCSTIcms v) {
    return paraTexto(kCstIcmsEscrita, v);
}
TCSTIcms strToCSTICMS(std::string_view s, bool* ok) {
    return paraMembro(kCstIcmsLeitura, s, ok);
}

std::string_view csosnIcmsToStr(TCSOSNIcms v) {
    return paraTexto(kCsosnEscrita, v);
}
TCSOSNIcms strToCSOSNIcms(std::string_view s, bool* ok) {
    return paraMembro(kCsosnLeitura, s, ok);
}

std::string_view cstPisToStr(TCstPis v) {
    return paraTexto(kCstPis, v);
}
TCstPis strToCstPis(std::string_view s, bool* ok) {
    return paraMembro(kCstPis, s, ok);
}

std::string_view cstCofinsToStr(TCstCofins v) {
    return paraTexto(kCstCofins, v);
}
TCstCofins strToCstCofins(std::string_view s, bool* ok) {
    return paraMembro(kCstCofins, s, ok);
}

std::string_view regTribToStr(TRegTrib v) {
    return paraTexto(kRegTrib, v);
}
TRegTrib strToRegTrib(std::string_view s, bool* ok) {
    return paraMembro(kRegTrib, s, ok);
}

std::string_view regTribISSQNToStr(TRegTribISSQN v) {
    return paraTexto(kRegTribIssqn, v);
}
TRegTribISSQN strToRegTribISSQN(std::string_view s, bool* ok) {
    return paraMembro(kRegTribIssqn, s, ok);
}

std::string_view indRatISSQNToStr(TindRatISSQN v) {
    return paraTexto(kIndRat, v);
}
TindRatISSQN strToIndRatISSQN(std::string_view s, bool* ok) {
    return paraMembro(kIndRat, s, ok);
}

std::string_view indRegraToStr(TindRegra v) {
    return paraTexto(kIndRegra, v);
}
TindRegra strToIndRegra(std::string_view s, bool* ok) {
    return paraMembro(kIndRegra, s, ok);
}

std::string_view indIncentivoToStr(TindIncentivo v) {
    return paraTexto(kIndIncentivo, v);
}
TindIncentivo strToIndIncentivo(std::string_view s, bool* ok) {
    return paraMembro(kIndIncentivo, s, ok);
}

std::string_view codigoMPToStr(TCodigoMP v) {
    return paraTexto(kCodigoMP, v);
}
TCodigoMP strToCodigoMP(std::string_view s, bool* ok) {
    return paraMembro(kCodigoMP, s, ok);
}
std::string_view codigoMPToDescricao(TCodigoMP v) {
    return paraTexto(kDescricaoMP, v);
}

} // namespace quillet::xml
