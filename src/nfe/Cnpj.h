#pragma once

#include <string>
#include <string_view>

// CNPJ and CPF as NF-e documents carry them. Since July 2026 a CNPJ may hold capital letters in
// its first twelve positions (the alphanumeric CNPJ); its two check digits stay digits. The CF-e
// side keeps its digits-only rule and does not use these helpers.
namespace quillet::nfe {

// The value of a CNPJ or access-key character in the check-digit sums: its ASCII code minus 48,
// so "0".."9" are 0..9 and "A" is 17. Only digits and capital letters are valid characters.
[[nodiscard]] constexpr int valorDoCaractere(char c) {
    return static_cast<unsigned char>(c) - 48;
}

// True for 14 characters: twelve digits or capital letters, then two check digits by the
// Receita Federal rule (weights 2 to 9 from the right, each character valued as above); not all
// zeros. validarCnpj("12ABC34501DE35") is true.
[[nodiscard]] bool validarCnpj(std::string_view cnpj);

// True for 11 digits with valid check digits, not eleven equal digits.
[[nodiscard]] bool validarCpf(std::string_view cpf);

// The characters of a CNPJ or CPF as typed, masks removed: digits and letters kept (letters in
// upper case), everything else dropped. "12.ABC.345/01de-35" gives "12ABC34501DE35".
[[nodiscard]] std::string limparCnpjCpf(std::string_view texto);

// The reason a CNPJ is not valid, in Portuguese; empty when it is.
[[nodiscard]] std::string motivoCnpjInvalido(std::string_view cnpj);

} // namespace quillet::nfe
