#pragma once

#include "base/Result.h"
#include "dfe/Fluxo.h"
#include "emissao/DocumentWorkflows.h"

#include <string>

namespace quillet::nfe {
class DanfePrinter;
}

namespace quillet::dfe {

// The NF-e of a sale whose customer line carries an NF-e status: issue ("1" for the sale's coupon,
// which is cancelled and replaced, "2"), reprint of the DANFE ("3") and cancellation ("4"), with the record
// "Vendas/Nfe<sale>.ini", the XML in the NF-e folder and the A4 DANFE; and the main window's
// NF-e buttons. Numbers are reserved and unanswered documents asked about by key exactly as for
// the NFC-e.
class NfeWorkflows final : public emissao::NotaWorkflows, private FluxoDfe {
public:
    // `printer` prints the DANFE and the event; null in a build without printing.
    explicit NfeWorkflows(nfe::DanfePrinter* printer) : FluxoDfe(modeloNfe(), printer) {}
    using FluxoDfe::setIntervaloConsulta;

    engine::WorkflowOutcome executar(engine::WorkflowContext& ctx, const sale::StatusNfe& status) override;
    std::vector<engine::Recuperacao> recuperarPendentes(engine::WorkflowContext& ctx,
                                                        engine::Workflows::Busca busca) override {
        return recuperar(ctx, busca);
    }
    void manutencao(engine::WorkflowContext& ctx) override { consultarAguardando(ctx); }

    // The main window's buttons, run by the engine with polling held.
    // "Cancelar Nfe": a chosen NF-e file is cancelled at the authority and its DANFE printed with
    // the cancelled mark; the line goes to the loaded sale (0 without one).
    void cancelarArquivo(engine::WorkflowContext& ctx);
    // "Imprimir Evento": a chosen NF-e and a chosen event of it, printed.
    void imprimirEvento(engine::WorkflowContext& ctx);
    // "Imprimir Danfe": the DANFE of a sale number asked for, or of a chosen file.
    void imprimirDanfe(engine::WorkflowContext& ctx);
    // " Status de Serviço": the authority's service status, through the NFC-e settings when
    // "Habilitar Cupom Fiscal NFCe" is on, else the NF-e's. Shown in a message box.
    static void statusServico(engine::WorkflowContext& ctx);

private:
    engine::WorkflowOutcome emitir(engine::WorkflowContext& ctx, const sale::StatusNfe& status);
    // The NF-e for the sale's coupon (status "1"): the authority refuses an NF-e that references
    // a coupon, so the coupon (an NFC-e of this till still within its cancellation period) is
    // cancelled first and the NF-e issued as the sale's only document. Gives what the line says
    // of the coupon, or the outcome that refuses the sale (nothing sent, no number used).
    [[nodiscard]] Result<std::string, engine::WorkflowOutcome> substituirCupom(engine::WorkflowContext& ctx);
    // The NF-e itself, numbered, signed, sent and settled.
    engine::WorkflowOutcome emitirNota(engine::WorkflowContext& ctx, const sale::StatusNfe& status);
    engine::WorkflowOutcome reimprimir(engine::WorkflowContext& ctx);
    engine::WorkflowOutcome cancelar(engine::WorkflowContext& ctx);
    void imprimirDocumento(engine::WorkflowContext& ctx, const std::string& xml) override;
    void imprimir(engine::WorkflowContext& ctx, const std::string& xml, bool cancelada);
    // Writes a failure's text to "<nome>-Venda-<sale>.txt" in the program folder, for support.
    static void salvarLog(engine::WorkflowContext& ctx, const std::string& nome, const std::string& texto);
};

} // namespace quillet::dfe
