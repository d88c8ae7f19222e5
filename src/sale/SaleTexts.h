/*
 * Keeps the fixed Portuguese texts as compile-time constants and builds, on each call, the ones
 * that carry a product code or a line number.
 */
#pragma once

#include <string>
#include <string_view>

// Texts the sale intake shows to people or reports to the ERP, defined once for code and tests.
namespace quillet::sale::texts {

inline constexpr std::string_view VendaSemChave = "Venda sem chave referênciada";
inline constexpr std::string_view ProdutoSemQuantidade = "Produto Sem Quantidade";
inline constexpr std::string_view ProdutoSemValorUnitario = "Produto Sem Valor Unitario";
inline constexpr std::string_view MensagemVazia = "Mensagem de venda sem a linha 1 (cabeçalho)";
inline constexpr std::string_view SemLinha2 =
    "Mensagem de venda sem a linha 2 (cliente ou primeiro item), exigida com NF-e ou NFC-e habilitada";
inline constexpr std::string_view DescontoSemBase =
    "Percentual de desconto incalculável: total da venda mais desconto é zero";

// The code is copied into a std::string because a string literal and a string_view cannot be
// joined with +.
inline std::string produtoSemQuantidadeBox(std::string_view codigo) {
    return "Produto " + std::string(codigo) + " sem Quantidade!";
}
inline std::string produtoSemValorUnitarioBox(std::string_view codigo) {
    return "Produto " + std::string(codigo) + " sem Valor Unitário!";
}
// Prints the number as given, with no offset: 3 ends in "(linha 3)".
inline std::string valorForaDoIntervalo(std::size_t line) {
    return "Quantidade ou valor fora do intervalo suportado (linha " + std::to_string(line) + ")";
}

} // namespace quillet::sale::texts
