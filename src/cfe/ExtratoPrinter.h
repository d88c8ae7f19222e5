#pragma once

#include <filesystem>
#include <string>

namespace quillet::cfe {

class TCFe;
class TCFeCanc;

// How an extrato is printed: roll width in pixels at 96 dpi, margins in millimetres, preview or
// printer, full or summary layout.
struct ExtratoSetup {
    int larguraBobina = 290;   // LarguraBobina
    double margemSuperior = 0; // mm
    double margemEsquerda = 1; // mm
    double margemDireita = 1;  // mm
    bool preview = true;       // Impressao 0 "Tela"; 1 "Impressora" prints directly
    std::string impressora;    // CaminhoImpressora: the printer's name
    bool resumido = false;     // ModeloImp 1 "Normal": the summary layout; 0 "Detalhada": full
    bool imprimirQRCode = true;
    std::string site;           // the software house's web address, for the extrato's site line
    std::filesystem::path home; // the program folder (logo, the daemon's "pdf" folder)
};

// Draws CF-e receipts on the roll: the toolkit-free side of printing. The Qt print library
// implements it; the app previews on screen, the daemon turns a preview into a PDF file.
// Both calls block until the receipt is printed or the preview closed, and throw
// std::runtime_error with a Portuguese message when printing fails (callers decide whether
// to swallow it).
class ExtratoPrinter {
public:
    virtual ~ExtratoPrinter() = default;
    // The extrato of an authorized CF-e, full or summary by `setup.resumido`.
    virtual void imprimirCFeExtrato(const TCFe& cfe, const ExtratoSetup& setup) = 0;
    // The cancellation extrato of a coupon and its cancellation.
    virtual void imprimirCFeCancExtrato(const TCFe& cfe, const TCFeCanc& canc, const ExtratoSetup& setup) = 0;
};

} // namespace quillet::cfe
