#pragma once

#include "Requisicao.h"
#include "Resposta.h"

#include <map>
#include <random>
#include <string>

namespace quillet::sim {

// The payment validator (VFP-e) behind the Integrador.
//
// EnviarPagamento registers the payment under a queue identifier counting up from
// `primeiroIdPagamento` and answers Codigo "AP" with Resposta/IdPagamento.
// VerificarStatusValidador answers the card authorization of a registered idFila: a 6-digit
// CodigoAutorizacao, sample card data, an integer CodigoPagamento, ValorPagamento (the
// ValorTotalVenda of the payment without thousands separators, with the decimal separator the
// payment request used: "1.234,50" gives "1234,50"), IdFila and Tipo. An idFila it never
// registered gets an Erro answer.
// RespostaFiscal answers Resposta/retorno with a short number counting up from 1.
// Not thread-safe: one caller at a time.
class VfpeSimulado {
public:
    explicit VfpeSimulado(int primeiroIdPagamento = 1);

    [[nodiscard]] Resposta enviarPagamento(const Requisicao& requisicao);
    [[nodiscard]] Resposta verificarStatusValidador(const Requisicao& requisicao);
    [[nodiscard]] Resposta respostaFiscal(const Requisicao& requisicao);

private:
    struct Pagamento {
        std::string valor; // ValorPagamento to answer
    };

    int m_proximoIdPagamento;
    int m_proximoCodigoPagamento = 70001;
    int m_proximaRespostaFiscal = 1;
    std::map<int, Pagamento> m_pagamentos; // by IdPagamento
    std::mt19937 m_aleatorio;
};

// A money text as a payment request writes it ("1.234,50", "1,234.50", "12.00") made plain:
// no thousands separator, the decimal separator kept ("1234,50", "1234.50", "12.00"). A text
// without a decimal part is given back with its digits only.
[[nodiscard]] std::string valorSemMilhar(std::string_view texto);

} // namespace quillet::sim
