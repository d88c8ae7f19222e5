#include "Vfpe.h"

#include "base/TextHelpers.h"

namespace quillet::sim {

std::string valorSemMilhar(std::string_view texto) {
    texto = base::trim(texto);
    // The decimal separator is the last "." or "," followed by one or two digits only.
    const std::size_t sep = texto.find_last_of(".,");
    const bool temDecimais =
        sep != std::string_view::npos && texto.size() - sep - 1 >= 1 && texto.size() - sep - 1 <= 2;
    std::string saida;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if ((c >= '0' && c <= '9') || (c == '-' && saida.empty()))
            saida += c;
        else if (temDecimais && i == sep)
            saida += c;
    }
    return saida;
}

VfpeSimulado::VfpeSimulado(int primeiroIdPagamento)
    : m_proximoIdPagamento(primeiroIdPagamento), m_aleatorio(std::random_device{}()) {}

Resposta VfpeSimulado::enviarPagamento(const Requisicao& r) {
    const int id = m_proximoIdPagamento++;
    // A request without ValorTotalVenda is registered all the same, with an empty amount.
    m_pagamentos[id] = {valorSemMilhar(r.parametro("ValorTotalVenda"))};
    Resposta resposta;
    resposta.identificador = r.identificador;
    resposta.valor = "Pagamento registrado";
    resposta.campos = {{"IdPagamento", std::to_string(id)}, {"Mensagem", "Pagamento aguardando autorização"}};
    resposta.resumo = "AP pagamento de " + m_pagamentos[id].valor + " registrado com IdPagamento " + std::to_string(id);
    return resposta;
}

Resposta VfpeSimulado::verificarStatusValidador(const Requisicao& r) {
    Resposta resposta;
    resposta.identificador = r.identificador;
    // The trimmed text is copied into a string of its own because parametro returns a temporary.
    // It is also what the answer echoes as IdFila.
    const std::string idFila(base::trim(r.parametro("idFila")));
    const auto id = base::parseInteger(idFila);
    // Text that is not an integer takes the same path as an unknown number, ending in the error
    // answer.
    const auto pagamento = id ? m_pagamentos.find(*id) : m_pagamentos.end();
    if (pagamento == m_pagamentos.end()) {
        resposta.codigo.clear();
        resposta.erro = "Pagamento não encontrado: idFila " + idFila;
        resposta.resumo = resposta.erro;
        return resposta;
    }
    // The range starts well above 100000, so there are always six digits and no leading zero. The
    // payment stays in the map: asking again for the same idFila draws a new authorization and
    // uses up another CodigoPagamento.
    const std::string autorizacao = std::to_string(std::uniform_int_distribution<int>(200000, 999999)(m_aleatorio));
    resposta.campos = {
        {"CodigoAutorizacao", autorizacao},
        {"Bin", "411111"},
        {"DonoCartao", "CLIENTE DE TESTE"},
        {"DataExpiracao", "12/30"},
        {"InstituicaoFinanceira", "REDE"},
        {"Parcelas", "1"},
        {"UltimosQuatroDigitos", "1111"},
        {"CodigoPagamento", std::to_string(m_proximoCodigoPagamento++)},
        {"ValorPagamento", pagamento->second.valor},
        {"IdFila", idFila},
        {"Tipo", "1"},
    };
    resposta.resumo = "pagamento " + idFila + " autorizado com o código " + autorizacao;
    return resposta;
}

Resposta VfpeSimulado::respostaFiscal(const Requisicao& r) {
    Resposta resposta;
    resposta.identificador = r.identificador;
    const std::string numero = std::to_string(m_proximaRespostaFiscal++);
    resposta.campos = {{"retorno", numero}};
    // The idFila only reaches the log line; an absent or unregistered one still gets the next
    // number.
    resposta.resumo = "resposta fiscal " + numero + " do pagamento " + std::string(base::trim(r.parametro("idFila")));
    return resposta;
}

} // namespace quillet::sim
