#pragma once

#include "engine/WorkflowOutcome.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillet::base {
class Clock;
}
namespace quillet::config {
class Settings;
enum class Key;
} // namespace quillet::config
namespace quillet::sale {
struct SaleTables;
class StatusNfe;
} // namespace quillet::sale

namespace quillet::engine {

class UiPort;

// What a document workflow works with: the sale, the settings, the person, the log pane and the
// clock. A workflow reports how it ended as a WorkflowOutcome; it never posts to the ERP itself.
class WorkflowContext {
public:
    virtual ~WorkflowContext() = default;
    virtual sale::SaleTables& tables() = 0;
    virtual const config::Settings& settings() = 0;
    virtual UiPort& ui() = 0;
    virtual base::Clock& clock() = 0;
    // The program folder.
    virtual const std::filesystem::path& home() = 0;
    // Lines are added to the log pane (an answer worth keeping in view).
    virtual void appendLogPane(const std::vector<std::string>& lines) = 0;
    // Keeps a line for sale `venda` in the outbox, flushed to disk, to go out before the next
    // fetch: for a line that must reach the ERP even if the program dies right after, because
    // the ERP will not offer that sale again. A line already waiting is kept once. Throws
    // std::runtime_error when the outbox cannot be written.
    virtual void guardarLinha(int venda, const ResultLine& line) = 0;
    // A setting the workflow has just written to CFe.ini itself (a document number it used):
    // the settings in use and the settings page show the new value from now on.
    virtual void ajusteGravado(config::Key key, const std::string& valor) = 0;
};

// A sale whose document turned out to be issued after all (found when the program starts): the
// outcome's line goes to that sale.
struct Recuperacao {
    int venda = 0;
    WorkflowOutcome outcome;
};

// The document workflows the polling cycle dispatches to. The engine knows no document kind: it
// asks whether the sale's coupon is already on record, and hands each request to the matching
// call. An exception is an error nobody expected; every expected failure is an outcome.
class Workflows {
public:
    virtual ~Workflows() = default;
    // The per-sale record of the sale's coupon exists: it was issued before.
    virtual bool cupomRegistrado(WorkflowContext& ctx) = 0;
    virtual WorkflowOutcome gerarCupom(WorkflowContext& ctx) = 0;
    virtual WorkflowOutcome reimprimirCupom(WorkflowContext& ctx) = 0;
    virtual WorkflowOutcome cancelarCupom(WorkflowContext& ctx) = 0;
    // The NF-e operation the sale's NF-e status names (issue, reprint, cancel).
    virtual WorkflowOutcome gerarNota(WorkflowContext& ctx, const sale::StatusNfe& status) = 0;
    // What requests a crash or a time-out left without their outcome turned out to be. No sale
    // is loaded meanwhile. Completa: once per run, before the first sale, every pending request,
    // asking the device or the authority where needed. SoRespostas: every cycle, only requests
    // this run left pending, only by the answers that arrived meanwhile (cheap, asks nobody).
    enum class Busca { Completa, SoRespostas };
    virtual std::vector<Recuperacao> recuperarPendentes(WorkflowContext& ctx, Busca busca) {
        (void)ctx;
        (void)busca;
        return {};
    }
    // Work between sales, every cycle, with no sale loaded: documents issued offline waiting to
    // reach the authority, for one. Each kind keeps its own pace (a cycle is 1.5 s).
    virtual void manutencao(WorkflowContext& ctx) { (void)ctx; }
};

} // namespace quillet::engine
