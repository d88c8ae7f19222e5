#pragma once

#include <string>
#include <string_view>

// Texts the CF-e workflows show to people or report to the ERP, defined once for code and tests.
namespace quillet::mfe::texts {

inline constexpr std::string_view NenhumPagamento = "Nenhum pagamento informado, favor efetuar o pagamento!";
inline constexpr std::string_view VerifiqueIntegrador = "Verifique o integrador!";
inline constexpr std::string_view SemRespostaVenda = "O MF-e não respondeu à venda. Verifique o integrador!";
inline constexpr std::string_view SemRespostaCancelamento =
    "O MF-e não respondeu ao cancelamento. Verifique o integrador!";
inline constexpr std::string_view ReimpressaoSemXml = "Erro na Reimpresso, xml não localizado";
inline constexpr std::string_view ErroNoCancelamento = "Erro no Cancelamento";

inline std::string retornoIlegivel(std::string_view erro) {
    return "Retorno do Integrador ilegível: " + std::string(erro);
}
// An answer of the MF-e that is no authorization and that the wait did not report as an error
// (a short text, or a success message under another code).
inline std::string naoAutorizado(int codigo, std::string_view retorno) {
    return "CF-e não autorizado pelo MF-e (código " + std::to_string(codigo) +
           "): " + (retorno.empty() ? std::string("retorno vazio") : std::string(retorno));
}
inline std::string cancelamentoNaoAceito(int codigo, std::string_view retorno) {
    return "Cancelamento não aceito pelo MF-e (código " + std::to_string(codigo) +
           "): " + (retorno.empty() ? std::string("retorno vazio") : std::string(retorno));
}
inline std::string chaveInvalidaNoRegistro(std::string_view chave) {
    return "Chave de acesso inválida no registro da venda: '" + std::string(chave) + "'";
}
inline std::string chaveInvalidaNaVenda(std::string_view chave) {
    return "Chave de acesso inválida na venda: '" + std::string(chave) + "'";
}
inline std::string chaveInvalidaAutorizada(std::string_view chave) {
    return "CF-e autorizado com chave de acesso inválida: '" + std::string(chave) + "'";
}

} // namespace quillet::mfe::texts
