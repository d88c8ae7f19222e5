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

inline std::string itemLongoDemais(std::size_t linha, std::string_view codigo, std::size_t tamanho,
                                   std::size_t descricao, std::size_t limite) {
    return "Produto " + std::string(codigo) + " (linha " + std::to_string(linha) + ") com descrição de " +
           std::to_string(descricao) + " caracteres: a linha do item tem " + std::to_string(tamanho) +
           " caracteres e seus campos passam dos " + std::to_string(limite) +
           " que a mensagem de venda permite; o ERP deve encurtar a descrição";
}
inline std::string caractereIlegivel(std::size_t linha, std::size_t campo, std::string_view antes) {
    // What comes before it, so the ERP's staff find the record: at most its last 30 bytes, cut
    // where a character starts.
    std::size_t inicio = antes.size() > 30 ? antes.size() - 30 : 0;
    while (inicio < antes.size() && (static_cast<unsigned char>(antes[inicio]) & 0xC0) == 0x80)
        ++inicio;
    return "Venda com caractere inválido (de controle, ou que a página de código não tem) na linha " +
           std::to_string(linha) + ", campo " + std::to_string(campo) + ", depois de '" +
           std::string(antes.substr(inicio)) + "': corrija o cadastro no ERP";
}
inline std::string produtoSemQuantidadeBox(std::string_view codigo) {
    return "Produto " + std::string(codigo) + " sem Quantidade!";
}
inline std::string produtoSemValorUnitarioBox(std::string_view codigo) {
    return "Produto " + std::string(codigo) + " sem Valor Unitário!";
}
inline std::string valorForaDoIntervalo(std::size_t line) {
    return "Quantidade ou valor fora do intervalo suportado (linha " + std::to_string(line) + ")";
}

} // namespace quillet::sale::texts
