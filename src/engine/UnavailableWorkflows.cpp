#include "config/Settings.h"
#include "engine/UiPort.h"
#include "engine/Workflows.h"
#include "sale/SaleTables.h"

namespace quillet::engine {
namespace {

std::string coupon(WorkflowContext& ctx) {
    return ctx.settings().nfceEnabled() ? "NFC-e" : "CF-e";
}

std::string unavailable(const std::string& what) {
    return what + " não disponível nesta versão do Quillet";
}

} // namespace

bool UnavailableWorkflows::gerarCupom(WorkflowContext& ctx) {
    ctx.drvMensagemErro() = unavailable("Emissão de " + coupon(ctx));
    ctx.ui().event(ctx.drvMensagemErro());
    // A CF-e issue posts its own failure line; for an NFC-e the cycle posts the message.
    if (!ctx.settings().nfceEnabled()) {
        const auto& venda = *ctx.tables().rxVenda;
        if (!ctx.post(venda.venda, ResultLine::failure(ctx.drvMensagemErro(), venda.autorizacao))) ctx.clearLogPane();
    }
    return false;
}

bool UnavailableWorkflows::reimprimirCupom(WorkflowContext& ctx) {
    const std::string message = unavailable("Reimpressão de " + coupon(ctx));
    ctx.ui().event(message);
    const auto& venda = *ctx.tables().rxVenda;
    ResultLine line = ResultLine::failure(message, venda.autorizacao);
    // The failure line has no number of its own, so the sale's is added to tell which document was
    // to be reprinted.
    line.numero = venda.nnfe;
    if (!ctx.post(venda.venda, line)) ctx.clearLogPane();
    return false;
}

bool UnavailableWorkflows::cancelarCupom(WorkflowContext& ctx) {
    ctx.drvMensagemErro() = unavailable("Cancelamento de " + coupon(ctx));
    ctx.ui().event(ctx.drvMensagemErro());
    return false; // the cycle posts the message
}

void UnavailableWorkflows::gerarNota(WorkflowContext& ctx, const std::string& nfeStatus) {
    const std::string message = unavailable("Operação de NF-e (status " + nfeStatus + ")");
    ctx.ui().event(message);
    const auto& venda = *ctx.tables().rxVenda;
    if (!ctx.post(venda.venda, ResultLine::failure(message, venda.autorizacao))) ctx.clearLogPane();
}

} // namespace quillet::engine
