#pragma once

#include "nfe/DanfePrinter.h"
#include "nfe/NFeModelo.h"
#include "print/DocumentoA4.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// The A4 papers of the NF-e: the DANFE in the published manual's layout, and the print of a
// registered event. Everything comes from the documents as they are now, so a reprint from the
// saved XML gives the same paper.
namespace quillet::print {

// The settings of the A4 papers. The defaults are the values the system prints with; the
// workflow decides margins, preview or printer, logo and the cancelled mark (`aplicar`).
struct DanfeConfig {
    nfe::Margens margens{5, 5, 7, 7}; // mm
    bool mostraPreview = true;
    std::string impressora; // empty: the system's default printer
    int numCopias = 1;
    std::filesystem::path logo;                // empty or unreadable: no logo
    std::string sistema = "Ardenex & Morvane"; // the credit line under each page
    bool cancelada = false;                    // the cancelled mark, also when the XML does not say so
    bool mostrarNumeroCano = false;            // firearms: the barrel number too
};

[[nodiscard]] DanfeConfig aplicar(DanfeConfig base, const nfe::DanfeSetup& setup);

// What an event print shows: the event as sent (infEvento) and as registered (retEvento).
struct EventoNFe {
    // Sent.
    int cOrgao = 0;
    int tpAmb = 0;
    std::string CNPJCPF, chNFe;
    base::DateTime dhEvento;
    std::string tpEvento, verEvento, descEvento;
    int nSeqEvento = 0;
    std::string xJust, xCorrecao, xCondUso, nProtNFe; // nProt of the document, for a cancellation
    // Registered.
    int cStat = 0;
    std::string xMotivo, xEvento, nProt;
    base::DateTime dhRegEvento;
};

// Reads a processed event (procEventoNFe, or an evento with its retEvento). Throws
// std::runtime_error (Portuguese) for a text without an event, and for an event the authority
// has not registered (no retEvento, or a status other than 135, 136, 155): such a file is a
// request or a refusal, and its print would pass for a registered event.
[[nodiscard]] EventoNFe lerEvento(std::string_view xml);

// The DANFE's pages: the receipt stub, the issuer with the DANFE box, the key's barcode, the
// protocol, recipient, invoices, taxes, transport, the items continued over as many pages as they
// need (with the heading repeated), the additional data, and the notices (homologação,
// contingency, cancelled, denied).
[[nodiscard]] std::unique_ptr<PaginasA4> paginasDanfe(const nfe::TNFe& nfe, const DanfeConfig& config,
                                                      const QPaintDevice& device, QSizeF area);
// The event print's page.
[[nodiscard]] std::unique_ptr<PaginasA4> paginasEvento(const nfe::TNFe& nfe, const EventoNFe& evento,
                                                       const DanfeConfig& config, const QPaintDevice& device,
                                                       QSizeF area);

// True when the document says it was cancelled: a cancelled status in its protocol, or a
// registered cancellation appended to it.
[[nodiscard]] bool nfeCancelada(const nfe::TNFe& nfe);
// True when the authority denied the document's use (110, 301, 302, 303).
[[nodiscard]] bool nfeDenegada(const nfe::TNFe& nfe);

} // namespace quillet::print
