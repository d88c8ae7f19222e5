#include "ChaveAcesso.h"

#include <algorithm>

namespace quillet::sim {
namespace {

// The decimal digits of `texto` in exactly `largura` characters: zero-filled on the left, or cut
// to the rightmost ones.
std::string digitos(std::string_view texto, std::size_t largura) {
    std::string d;
    for (char c : texto) {
        if (c >= '0' && c <= '9') d += c;
    }
    // With a width of 3, "12.345" gives "345" and "7" gives "007".
    if (d.size() > largura) return d.substr(d.size() - largura);
    return std::string(largura - d.size(), '0') + d;
}

std::string digitos(long long valor, std::size_t largura) {
    return digitos(std::to_string(std::max(valor, 0LL)), largura);
}

} // namespace

int digitoVerificador(std::string_view digitos43) {
    int soma = 0;
    int peso = 2;
    for (auto it = digitos43.rbegin(); it != digitos43.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // For "40" the sum is 0*2 + 4*3 = 12, the remainder 1 and the difference 10, so the digit is
    // 0.
    const int dv = 11 - soma % 11;
    return dv >= 10 ? 0 : dv;
}

std::string montarChave(const PartesChave& p) {
    std::string chave = digitos(p.cUF, 2) + digitos(p.ano % 100, 2) + digitos(p.mes, 2) + digitos(p.cnpj, 14) +
                        digitos(p.modelo, 2) + digitos(p.nserieSAT, 9) + digitos(p.nCFe, 6) + digitos(p.cNF, 6);
    chave += static_cast<char>('0' + digitoVerificador(chave));
    return chave;
}

bool chaveValida(std::string_view chave) {
    // digitoVerificador does not check its input, so the digits are tested first.
    if (chave.size() != 44 || !std::all_of(chave.begin(), chave.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    return chave.back() - '0' == digitoVerificador(chave.substr(0, 43));
}

} // namespace quillet::sim
