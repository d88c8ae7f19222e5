#include "emissao/DocumentWorkflows.h"

#include "config/Settings.h"
#include "emissao/RegistroVenda.h"
#include "engine/UiPort.h"
#include "sale/SaleTables.h"

#include <iterator>

namespace quillet::emissao {
namespace {

using engine::ResultLine;
using engine::WorkflowOutcome;

std::string nomeDoCupom(engine::WorkflowContext& ctx) {
    return ctx.settings().nfceEnabled() ? "NFC-e" : "CF-e";
}

std::string indisponivel(const std::string& oque) {
    return oque + " não disponível nesta versão do Quillet";
}

WorkflowOutcome falhaIndisponivel(engine::WorkflowContext& ctx, const std::string& mensagem, bool comNumero,
                                  bool limparPainel) {
    ctx.ui().event(mensagem);
    const sale::Venda& venda = *ctx.tables().rxVenda;
    ResultLine linha = ResultLine::failure(mensagem, venda.autorizacao);
    if (comNumero) linha.numero = venda.nnfe;
    return WorkflowOutcome::failed(mensagem, std::move(linha), limparPainel);
}

} // namespace

CupomWorkflows* DocumentWorkflows::cupom(engine::WorkflowContext& ctx) const {
    return ctx.settings().nfceEnabled() ? m_nfce : m_cfe;
}

bool DocumentWorkflows::cupomRegistrado(engine::WorkflowContext& ctx) {
    if (auto* c = cupom(ctx)) return c->registrado(ctx);
    const auto tipo = ctx.settings().nfceEnabled() ? TipoRegistro::NFCe : TipoRegistro::CFe;
    return RegistroVenda::existe(ctx.home(), tipo, ctx.tables().rxVenda->venda);
}

WorkflowOutcome DocumentWorkflows::gerarCupom(engine::WorkflowContext& ctx) {
    if (auto* c = cupom(ctx)) return c->gerar(ctx);
    return falhaIndisponivel(ctx, indisponivel("Emissão de " + nomeDoCupom(ctx)), false, true);
}

WorkflowOutcome DocumentWorkflows::reimprimirCupom(engine::WorkflowContext& ctx) {
    if (auto* c = cupom(ctx)) return c->reimprimir(ctx);
    return falhaIndisponivel(ctx, indisponivel("Reimpressão de " + nomeDoCupom(ctx)), true, true);
}

WorkflowOutcome DocumentWorkflows::cancelarCupom(engine::WorkflowContext& ctx) {
    if (auto* c = cupom(ctx)) return c->cancelar(ctx);
    return falhaIndisponivel(ctx, indisponivel("Cancelamento de " + nomeDoCupom(ctx)), false, false);
}

WorkflowOutcome DocumentWorkflows::gerarNota(engine::WorkflowContext& ctx, const sale::StatusNfe& status) {
    if (m_nfe) return m_nfe->executar(ctx, status);
    return falhaIndisponivel(ctx, indisponivel("Operação de NF-e (status " + status.texto() + ")"), false, true);
}

std::vector<engine::Recuperacao> DocumentWorkflows::recuperarPendentes(engine::WorkflowContext& ctx, Busca busca) {
    std::vector<engine::Recuperacao> todas;
    for (CupomWorkflows* tipo : {m_cfe, m_nfce}) {
        if (!tipo) continue;
        auto r = tipo->recuperarPendentes(ctx, busca);
        std::move(r.begin(), r.end(), std::back_inserter(todas));
    }
    if (m_nfe) {
        auto r = m_nfe->recuperarPendentes(ctx, busca);
        std::move(r.begin(), r.end(), std::back_inserter(todas));
    }
    return todas;
}

void DocumentWorkflows::manutencao(engine::WorkflowContext& ctx) {
    for (CupomWorkflows* tipo : {m_cfe, m_nfce}) {
        if (tipo) tipo->manutencao(ctx);
    }
    if (m_nfe) m_nfe->manutencao(ctx);
}

} // namespace quillet::emissao
