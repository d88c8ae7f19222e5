#pragma once

#include "cfe/ExtratoPrinter.h"
#include "print/ExtratoConfig.h"
#include "print/ExtratoDocument.h"

#include <functional>

namespace quillet::print {

// Shows a laid-out extrato instead of printing it (`Impressao` "Tela"). The Qt app opens a
// preview dialog on it; a program without a screen saves it as a PDF (PdfPreview). Runs on the
// calling thread and blocks until the preview is done; throws std::runtime_error to fail the
// print.
using PreviewHandler = std::function<void(const ExtratoDocument&)>;

// The extrato printer of the program: lays the receipt out from the documents and the settings,
// then hands it to the preview or prints it on the named printer through the system's print
// service (CUPS). Errors are std::runtime_error with a Portuguese message: a printer that does
// not exist, no default printer, a job the print service refuses, no preview available, a roll
// too narrow. Needs a QGuiApplication (see QtRuntime.h); calls may come from any one thread at
// a time.
class QtExtratoPrinter final : public cfe::ExtratoPrinter {
public:
    // `base`: the extrato settings the settings file does not decide (site, logo, ...).
    explicit QtExtratoPrinter(ExtratoConfig base = {}, PreviewHandler preview = {});

    void imprimirCFeExtrato(const cfe::TCFe& cfe, const cfe::ExtratoSetup& setup) override;
    void imprimirCFeCancExtrato(const cfe::TCFe& cfe, const cfe::TCFeCanc& canc,
                                const cfe::ExtratoSetup& setup) override;

    // Lays out without printing: the sale extrato (full or summary by `config.layout`) and the
    // cancellation extrato.
    [[nodiscard]] static ExtratoDocument montarExtrato(const cfe::TCFe& cfe, const ExtratoConfig& config);
    [[nodiscard]] static ExtratoDocument montarCancelamento(const cfe::TCFe& cfe, const cfe::TCFeCanc& canc,
                                                            const ExtratoConfig& config);
    // Preview or print by `config.mostraPreview`, on `config.impressora` with `config.numCopias`.
    void emitir(const ExtratoDocument& doc, const ExtratoConfig& config);

    [[nodiscard]] const ExtratoConfig& base() const { return m_base; }

private:
    ExtratoConfig m_base;
    PreviewHandler m_preview;
};

} // namespace quillet::print
