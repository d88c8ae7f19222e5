#pragma once

#include "base/Clock.h"
#include "dfe/Emissao.h"
#include "engine/Workflows.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>

namespace quillet::nfe {
class DanfePrinter;
}
namespace quillet::sale {
struct Venda;
}

namespace quillet::dfe {

// What the NFC-e and the NF-e workflows share around an issue: settling a sale's pending mark,
// turning an authorized document into its XML file, record and line, recording a denial, and
// asking again, between sales, about documents whose answer was lost.
class FluxoDfe {
public:
    explicit FluxoDfe(const Modelo& modelo, nfe::DanfePrinter* printer) : m_modelo(modelo), m_printer(printer) {}
    virtual ~FluxoDfe() = default;

    // How often an unanswered document is asked about between sales.
    void setIntervaloConsulta(std::chrono::milliseconds intervalo) { m_intervaloConsulta = intervalo; }

protected:
    enum class Pendencia {
        Resolvida,  // no document: the sale may be issued (the mark is gone, the number back)
        Emitida,    // its document exists and is recorded now
        Aguardando, // unknown still, or denied: `desfecho` says why
    };
    // Settles a sale's pending mark: an NFC-e queued offline stands as issued; else the authority
    // is asked by the key. With `guardarLinha` the line of a document found goes to the outbox
    // (no sale is loaded, nobody is printed for); else it is in `desfecho`, printed.
    Pendencia resolverPendente(engine::WorkflowContext& ctx, int venda, bool guardarLinha,
                               engine::WorkflowOutcome& desfecho);
    // The XML file, then the line when it must outlive a crash, then the record.
    engine::WorkflowOutcome concluir(engine::WorkflowContext& ctx, Documento& d, bool contingencia, bool guardarLinha,
                                     bool imprimir);
    // A denied document: its number is used up and it covers nothing. Recorded as denied, never
    // printed, reported with the authority's reason.
    engine::WorkflowOutcome denegar(engine::WorkflowContext& ctx, const Documento& d, const std::string& motivo);
    // After a sending: the outcome of each situation, the mark and the number dealt with.
    engine::WorkflowOutcome depoisDoEnvio(engine::WorkflowContext& ctx, Emissao& emissao, Documento& d,
                                          const Resultado& r);
    // Every pending mark of the model at start-up.
    std::vector<engine::Recuperacao> recuperar(engine::WorkflowContext& ctx, engine::Workflows::Busca busca);
    // Asks again about the documents of this run left unanswered, at most once per interval.
    void consultarAguardando(engine::WorkflowContext& ctx);

    // The sale's document is unsettled: asked about again between sales.
    void aguardar(engine::WorkflowContext& ctx, int venda);
    // The failure outcome of the sale being processed (or of a sale not loaded).
    [[nodiscard]] engine::WorkflowOutcome
    falha(engine::WorkflowContext& ctx, const std::string& mensagem,
          engine::WorkflowOutcome::Kind tipo = engine::WorkflowOutcome::Kind::Failed, int venda = 0) const;
    [[nodiscard]] std::filesystem::path arquivoDoXml(engine::WorkflowContext& ctx, const std::string& chave) const;
    // The sale row when `venda` is the loaded sale; an empty row otherwise.
    [[nodiscard]] static const sale::Venda& vendaCarregada(engine::WorkflowContext& ctx, int venda);

    // Prints the document (DANFCe or DANFE) from its XML; a failure is logged, never raised.
    virtual void imprimirDocumento(engine::WorkflowContext& ctx, const std::string& xml) = 0;

    const Modelo& m_modelo;
    nfe::DanfePrinter* m_printer;
    std::set<int> m_aguardando; // sales of this run whose document the authority has not settled
    std::chrono::milliseconds m_intervaloConsulta{60'000};
    std::optional<base::Clock::Instant> m_proximaConsulta;
};

// The text a line carries for an XML: its lines, each ended with CR LF.
[[nodiscard]] std::string comCrLf(const std::string& texto);

} // namespace quillet::dfe
