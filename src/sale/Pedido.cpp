#include "sale/Pedido.h"

namespace quillet::sale {
namespace {

TipoPedido::Valor valorDe(const std::string& texto) {
    if (texto == "0") return TipoPedido::Valor::Emissao;
    if (texto == "1") return TipoPedido::Valor::Reimpressao;
    if (texto == "2") return TipoPedido::Valor::Cancelamento;
    return TipoPedido::Valor::Outro;
}

StatusNfe::Operacao operacaoDe(const std::string& texto) {
    if (texto == "0") return StatusNfe::Operacao::Cupom;
    if (texto == "1") return StatusNfe::Operacao::EmitirComReferencia;
    if (texto == "3") return StatusNfe::Operacao::Reimprimir;
    if (texto == "4") return StatusNfe::Operacao::Cancelar;
    return StatusNfe::Operacao::Emitir;
}

} // namespace

TipoPedido::TipoPedido(std::string texto) : m_texto(std::move(texto)), m_valor(valorDe(m_texto)) {}

StatusNfe::StatusNfe(std::string texto) : m_texto(std::move(texto)), m_operacao(operacaoDe(m_texto)) {}

} // namespace quillet::sale
