#pragma once

#include "base/Fixed4.h"
#include "nfe/QRCode.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillet::nfe {

struct TNFe;

// Page margins in millimetres.
struct Margens {
    double superior = 0;
    double inferior = 0;
    double esquerda = 0;
    double direita = 0;
};

// How a DANFCe, a DANFE or an event print comes out: the values the settings and the workflow
// decide for one print. Everything else (fonts, texts, the layout's switches) belongs to the
// printer. The environment (homologação), the contingency and the protocol come from the
// document itself, so a reprint from the saved XML gives the same paper.
struct DanfeSetup {
    // DANFCe roll width in pixels at 96 dpi (LarguraBobina): 302 is an 80 mm roll, 219 a 58 mm
    // one; the paper is round(larguraBobina / 3.7795...) mm wide.
    int larguraBobina = 290;
    Margens margensBobina{1, 1.5, 0.01, 0.05}; // DANFCe
    Margens margensA4{5, 5, 7, 7};             // DANFE and event print
    bool resumido = false;                     // DANFCe summary layout: no item lines
    bool preview = true;                       // Impressão "Tela"; false prints on `impressora`
    std::string impressora;                    // printer name; empty: the system's default printer
    int numCopias = 1;
    bool cancelada = false;     // NFeCancelada: the cancelled mark (also shown when the XML carries the cancellation)
    bool viaConsumidor = false; // DANFCe copy name without protocol: "Via Consumidor", else "Via Empresa"
    base::Money vTroco;         // DANFCe change when the document carries none
    std::filesystem::path logo; // logo picture file; empty: no logo
    std::string sistema;        // the closing credit line; empty: the printer's own
    // For an NFC-e whose infNFeSupl/qrCode is blank: the QR code is made with these (versions 1
    // and 2 need the CSC; every version the state's address, urlBase). The CSC stays in memory
    // and never reaches a message.
    ParametrosQRCode qrCode;
    // For an NFC-e without infNFeSupl/urlChave: the state's consultation address printed under
    // "Consulte pela Chave de Acesso em" (the service table's URL-ConsultaNFCe); empty: none.
    std::string urlConsulta;
};

// Draws the papers of NF-e and NFC-e: the toolkit-free side of printing them. The Qt print
// library implements it (print::QtDanfePrinter); the app previews on screen, a program without a
// screen turns a preview into a PDF under "pdf" in the program folder. Every call blocks until
// the paper is printed or the preview closed, and throws std::runtime_error with a Portuguese
// message when printing fails: a document of the other model, a printer that does not exist, a
// job the print service refuses, an event that is not this document's or was not registered.
class DanfePrinter {
public:
    virtual ~DanfePrinter() = default;

    // The DANFCe of an NFC-e (model 65) on the roll: the sale receipt, full or summary by
    // `setup.resumido`, with its QR code (infNFeSupl/qrCode, v2 or v3 as it is).
    virtual void imprimirDANFCe(const TNFe& nfce, const DanfeSetup& setup) = 0;
    // The cancellation receipt of an NFC-e: what printing an NFC-e's cancellation event gives.
    virtual void imprimirDANFCeCancelamento(const TNFe& nfce, const DanfeSetup& setup) = 0;
    // The A4 DANFE of an NF-e (model 55), on as many pages as its items need.
    virtual void imprimirDANFE(const TNFe& nfe, const DanfeSetup& setup) = 0;
    // The A4 print of a registered event (cancellation, correction letter) of the NF-e `nfe`.
    // `eventoXml` is the processed event (procEventoNFe: evento with its retEvento) as saved; a
    // request without the authority's answer, an event it refused, or one of another document
    // is refused.
    virtual void imprimirEvento(const TNFe& nfe, std::string_view eventoXml, const DanfeSetup& setup) = 0;
};

} // namespace quillet::nfe
