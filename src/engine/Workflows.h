#pragma once

#include "base/Result.h"
#include "engine/ResultLine.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillet::config {
class Settings;
}
namespace quillet::sale {
struct SaleTables;
}

namespace quillet::engine {

class ExtratoPrinter;
class UiPort;

// What a document workflow works with during one cycle: the sale, the settings, the person,
// the values the program keeps between cycles, and the way to post a result line.
class WorkflowContext {
public:
    virtual ~WorkflowContext() = default;
    virtual sale::SaleTables& tables() = 0;
    virtual const config::Settings& settings() = 0;
    virtual UiPort& ui() = 0;
    virtual const std::filesystem::path& home() = 0;
    // The text of the last failure, as the failing flow left it (never cleared by the cycle).
    virtual std::string& drvMensagemErro() = 0;
    // The document number read back from a per-sale record, for a reprint.
    virtual std::string& numeroNNfe() = 0;
    // Posts a line for sale `id`; an error is the service's failure, for the caller to swallow
    // or to let through as its flow says.
    [[nodiscard]] virtual Result<void, std::string> post(int id, const ResultLine& line) = 0;
    // The log pane is cleared.
    virtual void clearLogPane() = 0;
    // Lines are added to the log pane.
    virtual void appendLogPane(const std::vector<std::string>& lines) = 0;
    // ImprimirCFe: prints the extrato of the authorized CF-e of a 44-digit key (see Engine).
    virtual void imprimirCFe(const std::string& chave) = 0;
    // The extrato printer, or none in a build without printing.
    virtual ExtratoPrinter* extratoPrinter() = 0;
};

// The document workflows the polling cycle dispatches to. Each returns whether the operation
// succeeded and its line was posted; a thrown exception is an error nobody caught.
class Workflows {
public:
    virtual ~Workflows() = default;
    virtual bool gerarCupom(WorkflowContext& ctx) = 0;
    virtual bool reimprimirCupom(WorkflowContext& ctx) = 0;
    virtual bool cancelarCupom(WorkflowContext& ctx) = 0;
    virtual void gerarNota(WorkflowContext& ctx, const std::string& nfeStatus) = 0;
};

// The workflows of document kinds this build cannot issue yet: every dispatch ends in a failure
// line and a log entry naming the missing kind, never in a success.
class UnavailableWorkflows final : public Workflows {
public:
    bool gerarCupom(WorkflowContext& ctx) override;
    bool reimprimirCupom(WorkflowContext& ctx) override;
    bool cancelarCupom(WorkflowContext& ctx) override;
    void gerarNota(WorkflowContext& ctx, const std::string& nfeStatus) override;
};

} // namespace quillet::engine
