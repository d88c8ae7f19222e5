#include "print/QtExtratoPrinter.h"

#include "print/Extrato.h"
#include "print/ReceiptRenderer.h"

#include <stdexcept>

namespace quillet::print {

QtExtratoPrinter::QtExtratoPrinter(ExtratoConfig base, PreviewHandler preview)
    : m_base(std::move(base)), m_preview(std::move(preview)) {}

void QtExtratoPrinter::imprimirCFeExtrato(const cfe::TCFe& cfe, const cfe::ExtratoSetup& setup) {
    const ExtratoConfig config = aplicar(m_base, setup);
    emitir(montarExtrato(cfe, config), config);
}

void QtExtratoPrinter::imprimirCFeCancExtrato(const cfe::TCFe& cfe, const cfe::TCFeCanc& canc,
                                              const cfe::ExtratoSetup& setup) {
    ExtratoConfig config = aplicar(m_base, setup);
    config.layout = Layout::Cancelamento;
    emitir(montarCancelamento(cfe, canc, config), config);
}

ExtratoDocument QtExtratoPrinter::montarExtrato(const cfe::TCFe& cfe, const ExtratoConfig& config) {
    // Layout decisions measure text at 96 dpi; every device then draws at the same scale.
    const QtTextMeasure measure;
    return ExtratoDocument(extratoVenda(cfe, config, measure), cfe.infCFe.ID);
}

ExtratoDocument QtExtratoPrinter::montarCancelamento(const cfe::TCFe& cfe, const cfe::TCFeCanc& canc,
                                                     const ExtratoConfig& config) {
    // The document carries the cancellation's own ID, not that of the sale it cancels.
    return ExtratoDocument(extratoCancelamento(cfe, canc, config), canc.infCFe.ID);
}

void QtExtratoPrinter::emitir(const ExtratoDocument& doc, const ExtratoConfig& config) {
    if (config.mostraPreview) {
        // A requested preview without a handler fails rather than falling back to paper.
        if (!m_preview) throw std::runtime_error("Visualização do extrato indisponível neste programa");
        m_preview(doc);
        return;
    }
    imprimirNaImpressora(doc, config.impressora, config.numCopias);
}

} // namespace quillet::print
