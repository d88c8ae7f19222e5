#pragma once

#include "emissao/RegistroVenda.h"
#include "engine/Workflows.h"

#include <optional>

namespace quillet::emissao {

// The coupon of one kind (the CF-e through the MF-e, or the NFC-e through the tax authority):
// its record, issue, reprint and cancellation of the current sale.
class CupomWorkflows {
public:
    virtual ~CupomWorkflows() = default;
    // The sale's record of this kind exists: its coupon was issued.
    [[nodiscard]] virtual bool registrado(engine::WorkflowContext& ctx) = 0;
    virtual engine::WorkflowOutcome gerar(engine::WorkflowContext& ctx) = 0;
    virtual engine::WorkflowOutcome reimprimir(engine::WorkflowContext& ctx) = 0;
    virtual engine::WorkflowOutcome cancelar(engine::WorkflowContext& ctx) = 0;
    // What this kind's pending requests turned out to be (see engine::Workflows).
    virtual std::vector<engine::Recuperacao> recuperarPendentes(engine::WorkflowContext& ctx,
                                                                engine::Workflows::Busca busca) {
        (void)ctx;
        (void)busca;
        return {};
    }
    // Work between sales (see engine::Workflows).
    virtual void manutencao(engine::WorkflowContext& ctx) { (void)ctx; }
};

// The NF-e operations of a sale with an NF-e status.
class NotaWorkflows {
public:
    virtual ~NotaWorkflows() = default;
    virtual engine::WorkflowOutcome executar(engine::WorkflowContext& ctx, const sale::StatusNfe& status) = 0;
    virtual std::vector<engine::Recuperacao> recuperarPendentes(engine::WorkflowContext& ctx,
                                                                engine::Workflows::Busca busca) {
        (void)ctx;
        (void)busca;
        return {};
    }
    virtual void manutencao(engine::WorkflowContext& ctx) { (void)ctx; }
};

// Hands each request of the polling cycle to the workflows of its document kind: the coupon is a
// CF-e, or an NFC-e when "Habilitar Cupom Fiscal NFCe" is on (looked at on every call, so a
// change of the setting takes effect with the next sale); a sale with an NF-e status is an NF-e.
// A sale whose coupon was issued as the other kind before the switch changed keeps that coupon:
// it counts as issued, and its reprint and cancellation go to that kind.
// A kind this build cannot issue ends every request in a failure line naming it and a log entry,
// never in a success.
class DocumentWorkflows final : public engine::Workflows {
public:
    // The workflows are the caller's and must outlive this object; a null one is a kind this
    // build does not issue.
    explicit DocumentWorkflows(CupomWorkflows* cfe, CupomWorkflows* nfce = nullptr, NotaWorkflows* nfe = nullptr)
        : m_cfe(cfe), m_nfce(nfce), m_nfe(nfe) {}

    bool cupomRegistrado(engine::WorkflowContext& ctx) override;
    engine::WorkflowOutcome gerarCupom(engine::WorkflowContext& ctx) override;
    engine::WorkflowOutcome reimprimirCupom(engine::WorkflowContext& ctx) override;
    engine::WorkflowOutcome cancelarCupom(engine::WorkflowContext& ctx) override;
    engine::WorkflowOutcome gerarNota(engine::WorkflowContext& ctx, const sale::StatusNfe& status) override;
    // Every kind's, whichever the switch names now: a pending CF-e stays the shop's even after it
    // moved to the NFC-e, and NFC-e issued offline still go to the authority after a move back.
    std::vector<engine::Recuperacao> recuperarPendentes(engine::WorkflowContext& ctx, Busca busca) override;
    void manutencao(engine::WorkflowContext& ctx) override;

private:
    // A coupon kind: its workflows (null when this build has none) and its records.
    struct Tipo {
        CupomWorkflows* fluxos;
        TipoRegistro registro;
    };
    CupomWorkflows* cupom(engine::WorkflowContext& ctx) const;
    [[nodiscard]] Tipo atual(engine::WorkflowContext& ctx) const;
    [[nodiscard]] Tipo outro(engine::WorkflowContext& ctx) const;
    // The sale's coupon of that kind was issued (or issued and cancelled).
    [[nodiscard]] static bool registrado(engine::WorkflowContext& ctx, const Tipo& tipo);
    // The other kind, when the sale's coupon is of that kind and not of the switch's.
    [[nodiscard]] std::optional<Tipo> doOutroTipo(engine::WorkflowContext& ctx);

    CupomWorkflows* m_cfe;
    CupomWorkflows* m_nfce;
    NotaWorkflows* m_nfe;
};

} // namespace quillet::emissao
