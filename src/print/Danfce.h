#pragma once

#include "nfe/NFeModelo.h"
#include "print/DanfceConfig.h"
#include "print/Receipt.h"

// The DANFCe, the NFC-e's receipt on a roll, as a receipt: which sections print, in which order,
// with which texts. Everything comes from the document as it is now, so a reprint from the saved
// XML gives the same receipt. Missing groups leave their sections out or blank. Errors
// (std::runtime_error, Portuguese): a roll too narrow to print on, a document without a QR code
// that the configuration cannot make.
namespace quillet::print {

// The sale receipt, full or summary (`config.resumido`, or always without `imprimeItens`).
// `measure` gives the real width of text, which decides the spacing of the item lines.
[[nodiscard]] Receipt danfceVenda(const nfe::TNFe& nfce, const DanfceConfig& config, const TextMeasure& measure);

// The cancellation receipt: heading, "DOCUMENTO CANCELADO", consumer, number, key and QR code.
[[nodiscard]] Receipt danfceCancelamento(const nfe::TNFe& nfce, const DanfceConfig& config);

} // namespace quillet::print
