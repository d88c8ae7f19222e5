#pragma once

#include <string>
#include <string_view>

// Texts the CF-e workflows show to people or report to the ERP, defined once for code and tests.
namespace quillet::mfe::texts {

inline constexpr std::string_view NenhumPagamento = "Nenhum pagamento informado, favor efetuar o pagamento!";
inline constexpr std::string_view VerifiqueIntegrador = "Verifique o integrador!";
inline constexpr std::string_view ReimpressaoSemXml = "Erro na Reimpresso, xml não localizado";
inline constexpr std::string_view ErroNoCancelamento = "Erro no Cancelamento";

inline std::string semMarcaPendente(std::string_view erro) {
    return "A venda não foi enviada ao MF-e: não foi possível registrá-la como pendente (" + std::string(erro) + ")";
}
// The MF-e authorized the coupon but it could not be kept: the sale stays pending and its
// coupon is taken again from the MF-e's answer on the next attempt.
inline std::string cupomNaoGuardado(std::string_view erro) {
    return "CF-e autorizado, mas não foi possível guardá-lo (" + std::string(erro) +
           "); a venda fica pendente e o cupom será recuperado na próxima tentativa";
}
// The fiscal answer links the card payment to its coupon at the validator; without it the
// payment stays unlinked there, and somebody has to see to it.
inline std::string respostaFiscalNaoEnviada(std::string_view erro) {
    return "CF-e autorizado, mas a resposta fiscal do pagamento com cartão não foi enviada ao validador (" +
           std::string(erro) + ")";
}
inline std::string vendaPendente(std::string_view motivo) {
    return "Venda com CF-e pendente no MF-e, ainda não resolvido: " + std::string(motivo);
}
// The sale's request waits in the Integrador's input folder and cannot be withdrawn: it may still
// reach the MF-e, so asking the MF-e about its session now would tell nothing.
inline std::string pedidoNaoRetirado(std::string_view arquivo) {
    return "o pedido " + std::string(arquivo) + " ainda está na pasta de entrada do Integrador e não pôde ser retirado";
}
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
