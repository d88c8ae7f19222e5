#pragma once

#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"
#include "print/ExtratoConfig.h"
#include "print/Receipt.h"

// The CF-e extrato as a receipt: which sections print, in which order, with which texts. Each
// call reads the documents as they are now; nothing is kept between calls, so a reprint from the
// stored XML gives the same receipt. Missing groups leave their sections out or blank; the only
// error is a roll too narrow to print on (std::runtime_error, Portuguese).
namespace quillet::print {

// The sale extrato in the full or the summary layout (`config.layout`; Cancelamento is taken as
// full). `measure` gives the real width of text in the item font, which decides how much of
// each item description fits its line.
[[nodiscard]] Receipt extratoVenda(const cfe::TCFe& cfe, const ExtratoConfig& config, const TextMeasure& measure);

// The cancellation extrato: the cancelled coupon's heading, total, key and QR code, then the
// cancellation's key and QR code.
[[nodiscard]] Receipt extratoCancelamento(const cfe::TCFe& cfe, const cfe::TCFeCanc& canc, const ExtratoConfig& config);

} // namespace quillet::print
