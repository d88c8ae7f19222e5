#pragma once

#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"
#include "engine/Workflows.h"
#include "mfe/Integrador.h"
#include "mfe/SatResposta.h"

#include <random>
#include <string>

namespace quillet::sale {
struct Pagamento;
}

namespace quillet::mfe {

// The coupon workflows with the MF-e: a sale becomes a CF-e authorized through the Integrador
// (with the card payment registered at the validator first), its extrato is printed, its record
// kept under "Vendas" and its result line posted; reprints and cancellations likewise. With
// "Habilitar Cupom Fiscal NFCe" on, and for NF-e operations, the kinds this build does not issue
// answer with a clear failure.
class CfeWorkflows final : public engine::Workflows {
public:
    explicit CfeWorkflows(TemposEspera tempos = {});

    bool gerarCupom(engine::WorkflowContext& ctx) override;
    bool reimprimirCupom(engine::WorkflowContext& ctx) override;
    bool cancelarCupom(engine::WorkflowContext& ctx) override;
    void gerarNota(engine::WorkflowContext& ctx, const std::string& nfeStatus) override;

    // The MF-e flows, public for tests.
    bool fisco(engine::WorkflowContext& ctx, const std::string& vCodVenda);
    bool cancelarVenda(engine::WorkflowContext& ctx);
    void imprimirCFeCancelados(engine::WorkflowContext& ctx, const std::string& chave);
    [[nodiscard]] const TSATResposta& resposta() const { return m_resposta; }
    [[nodiscard]] const std::string& caminhoChave() const { return m_caminhoChave; }

private:
    void enviarVenda(engine::WorkflowContext& ctx, Integrador& integrador, int vCodVenda, bool cartao);
    void ramoCartao(engine::WorkflowContext& ctx, Integrador& integrador, const sale::Pagamento& cartao);
    void enviarPagamento(engine::WorkflowContext& ctx, Integrador& integrador, double valorVenda, int codVenda,
                         const std::string& codigoPk);
    void verificarStatusValidador(engine::WorkflowContext& ctx, Integrador& integrador, int codigoIdentificador,
                                  const std::string& idFila, double valor);
    void respostaFiscal(engine::WorkflowContext& ctx, Integrador& integrador, const std::string& bandeira);
    std::string montarCancelamentoVenda(engine::WorkflowContext& ctx, const std::string& chave);

    TemposEspera m_tempos;
    engine::UnavailableWorkflows m_indisponivel;
    cfe::TCFe m_cfe;
    cfe::TCFeCanc m_canc;
    TSATResposta m_resposta;
    std::string m_caminhoChave;
    int m_vSair = 0;
    std::mt19937 m_aleatorio;
};

// The brand name the validator knows for a card brand text ("MASTERCARD" gives "MasterCard";
// anything unknown, "Visa").
[[nodiscard]] std::string nomeBandeira(const std::string& bandeira);

// An amount as "###,###,###,##0.00" with the given separators ("1.234,50" in Brazil).
[[nodiscard]] std::string formatarValor(double valor, char milhar, char decimal);

// The separators of the process's numeric locale; Brazilian ones where the locale has none.
void separadoresDoSistema(char& milhar, char& decimal);

} // namespace quillet::mfe
