#include "xml/Validacoes.h"

#include <algorithm>
#include <array>
#include <string>

namespace quillet::xml {
namespace {

// True for an empty text, so callers test the length first.
bool soDigitos(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Modulus-11 check digit over the first `count` digits, weights from `pesos`.
int digitoModulo11(std::string_view s, std::size_t count, const int* pesos) {
    int soma = 0;
    for (std::size_t i = 0; i < count; ++i)
        soma += (s[i] - '0') * pesos[i];
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

} // namespace

bool validarCNPJ(std::string_view cnpj) {
    // All zeros needs its own refusal: both sums are 0, so both check digits would match.
    if (cnpj.size() != 14 || !soDigitos(cnpj) || cnpj == "00000000000000") return false;
    static constexpr int kPesos1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int kPesos2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return digitoModulo11(cnpj, 12, kPesos1) == cnpj[12] - '0' && digitoModulo11(cnpj, 13, kPesos2) == cnpj[13] - '0';
}

bool validarCPF(std::string_view cpf) {
    if (cpf.size() != 11 || !soDigitos(cpf)) return false;
    // A repeated digit satisfies both check digits: for all ones the sums are 54 and 65, each
    // leaving 10 and giving 1.
    if (std::all_of(cpf.begin(), cpf.end(), [&](char c) { return c == cpf[0]; })) return false;
    static constexpr int kPesos1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int kPesos2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    // The second sum includes the first check digit. For 123456789 the sums are 210, giving 0, and
    // then 255, giving 9.
    return digitoModulo11(cpf, 9, kPesos1) == cpf[9] - '0' && digitoModulo11(cpf, 10, kPesos2) == cpf[10] - '0';
}

bool validarCodigoUF(int codigo) {
    static constexpr std::array kCodigos{12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15, 25,
                                         41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17, 90, 91};
    return std::find(kCodigos.begin(), kCodigos.end(), codigo) != kCodigos.end();
}

bool validarUF(std::string_view uf) {
    // Matching is exact, so lower case fails. Keep the size equal to the list: a spare entry would
    // be an empty view and make an empty text valid.
    static constexpr std::array<std::string_view, 28> kSiglas{
        "AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
        "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};
    return std::find(kSiglas.begin(), kSiglas.end(), uf) != kSiglas.end();
}

bool validarMunicipio(int codigo) {
    if (codigo == 9999999) return true;
    // Municipalities created with a code whose check digit does not follow the rule: the code
    // itself is valid, any other code sharing its first six digits is not.
    static constexpr std::array kExcecoes{2201919, 2202251, 2201988, 2611533, 3117836,
                                          3152131, 4305871, 5203939, 5203962};
    for (int excecao : kExcecoes) {
        if (codigo / 10 == excecao / 10) return codigo == excecao;
    }
    // Guarantees seven digits, which the fixed positions read below depend on.
    if (codigo < 1000000 || codigo > 9999999) return false;
    const std::string s = std::to_string(codigo);
    if (!validarCodigoUF(codigo / 100000) || s.substr(2, 4) == "0000") return false;
    static constexpr int kPesos[] = {1, 2, 1, 2, 1, 2, 0};
    int soma = 0;
    for (int i = 0; i < 7; ++i) {
        const int produto = (s[static_cast<std::size_t>(i)] - '0') * kPesos[i];
        // Adds the digits of each product, so 7 * 2 = 14 counts as 5. For 3550308 the sum is 12
        // and the check digit 8; the last weight is 0 to leave that digit out.
        soma += produto / 10 + produto % 10;
    }
    const int digito = soma % 10 == 0 ? 0 : 10 - soma % 10;
    return digito == s[6] - '0';
}

bool validarCListServ(int codigo) {
    // Items per group of the list (group 1 has items 1.01 to 1.09, and so on); vetoed items are
    // left out below.
    static constexpr std::array<int, 41> kItensPorGrupo{0,  9,  1, 5,  23, 9, 6, 22, 2, 3, 10, 4, 17, 5,
                                                        14, 18, 2, 25, 1,  1, 3, 1,  1, 1, 1,  5, 1,  1,
                                                        1,  1,  1, 1,  1,  1, 1, 1,  1, 1, 1,  1, 1};
    static constexpr std::array kVetados{301, 714, 715, 1214, 1301, 1707, 1718};
    const int grupo = codigo / 100;
    const int item = codigo % 100;
    if (grupo < 1 || grupo > 40 || item < 1 || item > kItensPorGrupo[static_cast<std::size_t>(grupo)]) return false;
    return std::find(kVetados.begin(), kVetados.end(), codigo) == kVetados.end();
}

} // namespace quillet::xml
