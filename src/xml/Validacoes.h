#pragma once

#include <string_view>

// Code checks the document writers run before they raise "Conteúdo inválido".
namespace quillet::xml {

// Check digits of the Receita Federal (two modulus-11 digits). A CNPJ must be 14 digits and not
// all zeros; a CPF 11 digits and not eleven equal digits. Anything but digits fails.
[[nodiscard]] bool validarCNPJ(std::string_view cnpj);
[[nodiscard]] bool validarCPF(std::string_view cpf);

// IBGE state code (35 for SP); 90 and 91 are accepted too.
[[nodiscard]] bool validarCodigoUF(int codigo);
// State abbreviation in capitals ("SP"), or "EX" for abroad.
[[nodiscard]] bool validarUF(std::string_view uf);

// IBGE municipality code: 9999999, one of the nine codes issued without a valid check digit, or
// seven digits with a valid state, digits 3 to 6 not "0000" and the IBGE check digit.
[[nodiscard]] bool validarMunicipio(int codigo);

// Item of the service list of the federal municipal-services law, as an integer (101 is item
// 1.01, 4001 is item 40.01).
[[nodiscard]] bool validarCListServ(int codigo);

} // namespace quillet::xml
