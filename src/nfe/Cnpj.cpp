#include "nfe/Cnpj.h"

#include "nfe/Textos.h"

#include <algorithm>

namespace quillet::nfe {
namespace {

bool ehDigito(char c) {
    return c >= '0' && c <= '9';
}

bool ehAlfanumerico(char c) {
    return ehDigito(c) || (c >= 'A' && c <= 'Z');
}

// Modulo-11 check digit of `base`, weights from 2 up to `pesoMaximo` and again, from the right.
int digitoModulo11(std::string_view base, int pesoMaximo) {
    int soma = 0;
    int peso = 2;
    for (auto it = base.rbegin(); it != base.rend(); ++it) {
        soma += valorDoCaractere(*it) * peso;
        peso = peso == pesoMaximo ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

} // namespace

bool validarCnpj(std::string_view cnpj) {
    if (cnpj.size() != 14) return false;
    if (!std::all_of(cnpj.begin(), cnpj.begin() + 12, ehAlfanumerico)) return false;
    if (!ehDigito(cnpj[12]) || !ehDigito(cnpj[13])) return false;
    if (cnpj == "00000000000000") return false;
    const int dv1 = digitoModulo11(cnpj.substr(0, 12), 9);
    const int dv2 = digitoModulo11(cnpj.substr(0, 13), 9);
    return dv1 == cnpj[12] - '0' && dv2 == cnpj[13] - '0';
}

bool validarCpf(std::string_view cpf) {
    if (cpf.size() != 11 || !std::all_of(cpf.begin(), cpf.end(), ehDigito)) return false;
    if (std::all_of(cpf.begin(), cpf.end(), [&](char c) { return c == cpf[0]; })) return false;
    // The CPF's weights grow without wrapping: 2 to 10, then 2 to 11.
    auto digito = [&](std::size_t n) {
        int soma = 0;
        for (std::size_t i = 0; i < n; ++i)
            soma += (cpf[i] - '0') * static_cast<int>(n + 1 - i);
        const int resto = soma % 11;
        return resto < 2 ? 0 : 11 - resto;
    };
    return digito(9) == cpf[9] - '0' && digito(10) == cpf[10] - '0';
}

std::string limparCnpjCpf(std::string_view texto) {
    std::string out;
    out.reserve(texto.size());
    for (char c : texto) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (ehAlfanumerico(c)) out.push_back(c);
    }
    return out;
}

std::string motivoCnpjInvalido(std::string_view cnpj) {
    if (cnpj.size() != 14) return std::string(textos::kCnpjTamanho);
    if (!validarCnpj(cnpj)) return std::string(textos::kCnpjInvalido) + " [" + std::string(cnpj) + "]";
    return {};
}

} // namespace quillet::nfe
