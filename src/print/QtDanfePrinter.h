#pragma once

#include "nfe/DanfePrinter.h"
#include "print/DanfceConfig.h"
#include "print/Danfe.h"
#include "print/DocumentoA4.h"
#include "print/ExtratoDocument.h"

#include <functional>
#include <string_view>

namespace quillet::print {

// Shows a laid-out paper instead of printing it (Impressão "Tela"): the Qt app opens a preview
// dialog on it, a program without a screen saves it as a PDF (PdfPreview). Runs on the calling
// thread and blocks until the preview is done; throws std::runtime_error to fail the print.
using PreviewDocumento = std::function<void(const DocumentoImpresso&)>;

// The NF-e and NFC-e printer of the program: lays the DANFCe, the DANFE or the event print out
// from the documents and the settings, then hands it to the preview or prints it on the named
// printer through the system's print service (CUPS). Errors are std::runtime_error with a
// Portuguese message (see nfe::DanfePrinter). Needs a QGuiApplication (see QtRuntime.h); calls
// may come from any one thread at a time.
//
//   print::QtDanfePrinter impressora({}, {}, print::PdfPreview(home, log));
//   nfe::DanfeSetup setup;
//   setup.larguraBobina = 302;  // 80 mm
//   impressora.imprimirDANFCe(nota.NFe, setup);
class QtDanfePrinter final : public nfe::DanfePrinter {
public:
    // `danfce`, `danfe`: the settings the workflow's setup does not decide.
    explicit QtDanfePrinter(DanfceConfig danfce = {}, DanfeConfig danfe = {}, PreviewDocumento preview = {});

    void imprimirDANFCe(const nfe::TNFe& nfce, const nfe::DanfeSetup& setup) override;
    void imprimirDANFCeCancelamento(const nfe::TNFe& nfce, const nfe::DanfeSetup& setup) override;
    void imprimirDANFE(const nfe::TNFe& nfe, const nfe::DanfeSetup& setup) override;
    void imprimirEvento(const nfe::TNFe& nfe, std::string_view eventoXml, const nfe::DanfeSetup& setup) override;

    // Lay out without printing. Throw std::runtime_error (Portuguese): a document of the other
    // model, a roll too narrow, an NFC-e without a QR code, an event not registered or of another
    // document.
    [[nodiscard]] static ExtratoDocument montarDanfce(const nfe::TNFe& nfce, const DanfceConfig& config);
    [[nodiscard]] static ExtratoDocument montarDanfceCancelamento(const nfe::TNFe& nfce, const DanfceConfig& config);
    [[nodiscard]] static DocumentoA4 montarDanfe(const nfe::TNFe& nfe, const DanfeConfig& config);
    [[nodiscard]] static DocumentoA4 montarEvento(const nfe::TNFe& nfe, std::string_view eventoXml,
                                                  const DanfeConfig& config);

    // The preview, or the printer `impressora` with `copias` copies.
    void emitir(const DocumentoImpresso& doc, bool preview, const std::string& impressora, int copias);

private:
    DanfceConfig m_danfce;
    DanfeConfig m_danfe;
    PreviewDocumento m_preview;
};

} // namespace quillet::print
