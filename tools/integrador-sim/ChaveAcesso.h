#pragma once

#include <string>
#include <string_view>

namespace quillet::sim {

// The parts of a CF-e access key, in the order they stand in its 44 digits.
struct PartesChave {
    int cUF = 0;          // 2 digits
    int ano = 0, mes = 0; // AAMM of the emission: 2 + 2 digits
    std::string cnpj;     // the issuer's CNPJ: its digits, zero-filled to 14
    int modelo = 59;      // 2 digits
    int nserieSAT = 0;    // 9 digits
    int nCFe = 0;         // 6 digits
    int cNF = 0;          // 6 digits
};

// Check digit of the first 43 digits of a key: modulo 11 with the weights 2 to 9 repeated from
// the rightmost digit; 0 when 11 minus the remainder is 10 or 11. digitoVerificador of
// "3515070872321800018659900004019000021513340" is 8.
[[nodiscard]] int digitoVerificador(std::string_view digitos43);

// The 44 digits of the key: the parts zero-filled to their widths (a part too long for its
// width keeps only its rightmost digits, so the key is always 44 digits) and the check digit.
[[nodiscard]] std::string montarChave(const PartesChave& partes);

// True for 44 digits whose last one is the check digit of the others.
[[nodiscard]] bool chaveValida(std::string_view chave);

} // namespace quillet::sim
