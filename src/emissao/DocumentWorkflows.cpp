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

std::string nomeDe(TipoRegistro tipo) {
    return tipo == TipoRegistro::NFCe ? "NFC-e" : "CF-e";
}

std::string nomeDoCupom(engine::WorkflowContext& ctx) {
    return nomeDe(ctx.settings().nfceEnabled() ? TipoRegistro::NFCe : TipoRegistro::CFe);
}

std::string cupomPendenteDoOutroTipo(TipoRegistro tipo) {
    const bool nfce = tipo == TipoRegistro::NFCe;
    return std::string("Esta venda tem ") + (nfce ? "uma NFC-e enviada" : "um CF-e enviado") +
           " antes da mudança de \"Habilitar Cupom Fiscal NFCe\" e ainda sem confirmação: outro cupom só depois que " +
           (nfce ? "a situação dela" : "a situação dele") + " for conhecida";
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

DocumentWorkflows::Tipo DocumentWorkflows::atual(engine::WorkflowContext& ctx) const {
    return ctx.settings().nfceEnabled() ? Tipo{m_nfce, TipoRegistro::NFCe} : Tipo{m_cfe, TipoRegistro::CFe};
}

DocumentWorkflows::Tipo DocumentWorkflows::outro(engine::WorkflowContext& ctx) const {
    return ctx.settings().nfceEnabled() ? Tipo{m_cfe, TipoRegistro::CFe} : Tipo{m_nfce, TipoRegistro::NFCe};
}

bool DocumentWorkflows::registrado(engine::WorkflowContext& ctx, const Tipo& tipo) {
    if (tipo.fluxos) return tipo.fluxos->registrado(ctx);
    return RegistroVenda::existe(ctx.home(), tipo.registro, ctx.tables().rxVenda->venda);
}

std::optional<DocumentWorkflows::Tipo> DocumentWorkflows::doOutroTipo(engine::WorkflowContext& ctx) {
    // Only when the switch's kind has no coupon of this sale: its own record comes first.
    if (registrado(ctx, atual(ctx))) return std::nullopt;
    const Tipo o = outro(ctx);
    if (!registrado(ctx, o)) return std::nullopt;
    return o;
}

bool DocumentWorkflows::cupomRegistrado(engine::WorkflowContext& ctx) {
    // A coupon of either kind covers the sale: "Habilitar Cupom Fiscal NFCe" switched since it
    // was issued does not make it a sale without a coupon.
    return registrado(ctx, atual(ctx)) || registrado(ctx, outro(ctx));
}

WorkflowOutcome DocumentWorkflows::gerarCupom(engine::WorkflowContext& ctx) {
    const Tipo o = outro(ctx);
    const int venda = ctx.tables().rxVenda->venda;
    if (RegistroVenda::estado(ctx.home(), o.registro, venda) == EstadoRegistro::Pendente) {
        // A coupon of the other kind went out for this sale before the switch, and what became of
        // it is not known yet: issuing now could give the sale two. It is settled between sales
        // (and at start-up); the ERP offers the sale again meanwhile.
        const std::string mensagem = cupomPendenteDoOutroTipo(o.registro);
        ctx.ui().event("venda " + std::to_string(venda) + ": " + mensagem);
        return WorkflowOutcome::failed(mensagem, ResultLine::failure(mensagem, ctx.tables().rxVenda->autorizacao),
                                       true);
    }
    if (auto outroTipo = doOutroTipo(ctx)) {
        // Issued as the other kind: that coupon is the sale's, reprinted as the engine does for
        // an issued sale offered again.
        if (outroTipo->fluxos) return outroTipo->fluxos->reimprimir(ctx);
        return falhaIndisponivel(ctx, indisponivel("Reimpressão de " + nomeDe(outroTipo->registro)), true, true);
    }
    if (auto* c = cupom(ctx)) return c->gerar(ctx);
    return falhaIndisponivel(ctx, indisponivel("Emissão de " + nomeDoCupom(ctx)), false, true);
}

WorkflowOutcome DocumentWorkflows::reimprimirCupom(engine::WorkflowContext& ctx) {
    if (auto outroTipo = doOutroTipo(ctx)) {
        if (outroTipo->fluxos) return outroTipo->fluxos->reimprimir(ctx);
        return falhaIndisponivel(ctx, indisponivel("Reimpressão de " + nomeDe(outroTipo->registro)), true, true);
    }
    if (auto* c = cupom(ctx)) return c->reimprimir(ctx);
    return falhaIndisponivel(ctx, indisponivel("Reimpressão de " + nomeDoCupom(ctx)), true, true);
}

WorkflowOutcome DocumentWorkflows::cancelarCupom(engine::WorkflowContext& ctx) {
    if (auto outroTipo = doOutroTipo(ctx)) {
        if (outroTipo->fluxos) return outroTipo->fluxos->cancelar(ctx);
        return falhaIndisponivel(ctx, indisponivel("Cancelamento de " + nomeDe(outroTipo->registro)), false, false);
    }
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
