#include "print/QtExtratoPrinter.h"

#include "print/Extrato.h"
#include "print/ReceiptRenderer.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <stdexcept>

namespace quillet::print {

QtExtratoPrinter::QtExtratoPrinter(ExtratoConfig base, PreviewHandler preview)
    : m_base(std::move(base)), m_preview(std::move(preview)) {}

void QtExtratoPrinter::imprimirCFeExtrato(const cfe::TCFe& cfe, const engine::ExtratoSetup& setup) {
    const ExtratoConfig config = aplicar(m_base, setup);
    emitir(montarExtrato(cfe, config), config);
}

void QtExtratoPrinter::imprimirCFeCancExtrato(const cfe::TCFe& cfe, const cfe::TCFeCanc& canc,
                                              const engine::ExtratoSetup& setup) {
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
    return ExtratoDocument(extratoCancelamento(cfe, canc, config), canc.infCFe.ID);
}

void QtExtratoPrinter::emitir(const ExtratoDocument& doc, const ExtratoConfig& config) {
    if (config.mostraPreview) {
        if (!m_preview) throw std::runtime_error("Visualização do extrato indisponível neste programa");
        m_preview(doc);
        return;
    }
    imprimirNaImpressora(doc, config.impressora, config.numCopias);
}

void imprimirNaImpressora(const ExtratoDocument& doc, const std::string& nome, int copias) {
    // Asking the print service first turns an unknown name into a clear error; QPrinter would
    // otherwise fall back to a PDF file or to another printer without saying so.
    const QPrinterInfo info =
        nome.empty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(QString::fromStdString(nome));
    if (info.isNull()) {
        throw std::runtime_error(nome.empty() ? "Nenhuma impressora padrão definida no sistema"
                                              : "Impressora \"" + nome + "\" não encontrada");
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::NativeFormat);
    if (copias > 1) printer.setCopyCount(copias);
    doc.print(printer);
}

} // namespace quillet::print
