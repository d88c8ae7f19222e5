#pragma once

#include "base/Clock.h"
#include "dfe/Fluxo.h"
#include "emissao/DocumentWorkflows.h"

#include <set>
#include <string>

namespace quillet::nfe {
class DanfePrinter;
}

namespace quillet::dfe {

// The coupon workflows' NFC-e half: issue, reprint and cancellation of the current sale's NFC-e
// through the tax authority's web services, with its record "Vendas/NfCe<sale>.ini", its XML in
// the NFC-e folder, its DANFCe and its result line.
//
// The number is reserved and the signed XML kept in the record before the NFC-e leaves; what the
// authority did with an NFC-e whose answer was lost is asked by its key before the sale is
// issued again, at start-up and every minute meanwhile. NFC-e issued offline (tpEmis 9) are
// printed, recorded and answered at once, and go to the authority from a queue as soon as it
// answers again.
class NfceWorkflows final : public emissao::CupomWorkflows, private FluxoDfe {
public:
    // `printer` prints the DANFCe; null in a build without printing (the document is issued and
    // the failure to print is logged).
    explicit NfceWorkflows(nfe::DanfePrinter* printer) : FluxoDfe(modeloNfce(), printer) {}

    bool registrado(engine::WorkflowContext& ctx) override;
    engine::WorkflowOutcome gerar(engine::WorkflowContext& ctx) override;
    engine::WorkflowOutcome reimprimir(engine::WorkflowContext& ctx) override;
    engine::WorkflowOutcome cancelar(engine::WorkflowContext& ctx) override;
    std::vector<engine::Recuperacao> recuperarPendentes(engine::WorkflowContext& ctx,
                                                        engine::Workflows::Busca busca) override {
        return recuperar(ctx, busca);
    }
    void manutencao(engine::WorkflowContext& ctx) override;

    // How often an unanswered NFC-e is asked about, and the offline queue tried, between sales.
    void setIntervalos(std::chrono::milliseconds consulta, std::chrono::milliseconds transmissao) {
        setIntervaloConsulta(consulta);
        m_intervaloTransmissao = transmissao;
    }

private:
    void imprimirDocumento(engine::WorkflowContext& ctx, const std::string& xml) override { imprimir(ctx, xml, false); }
    void imprimir(engine::WorkflowContext& ctx, const std::string& xml, bool cancelamento);
    void transmitirContingencia(engine::WorkflowContext& ctx);
    // The cancellation event of a key cancelled before: the file the event service saved, else
    // the one the authority lists when asked by the key; empty when neither has it.
    std::string eventoDoCancelamento(engine::WorkflowContext& ctx, const std::string& chave);

    std::chrono::milliseconds m_intervaloTransmissao{180'000};
    std::optional<base::Clock::Instant> m_proximaTransmissao;
    std::set<std::string> m_atrasoAvisado; // offline keys whose delay was shown this run
};

} // namespace quillet::dfe
