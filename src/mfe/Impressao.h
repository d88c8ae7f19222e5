#pragma once

#include "cfe/ExtratoPrinter.h"

#include <chrono>

namespace quillet::config {
class Settings;
}
namespace quillet::engine {
class WorkflowContext;
}

namespace quillet::mfe {

// How the settings want an extrato printed: roll width, preview or printer, layout, site line.
[[nodiscard]] cfe::ExtratoSetup extratoSetupFrom(const config::Settings& settings);

// Prints CF-e extratos for the workflows: the status window around each print, the main window
// brought to the front only when it is already in view. Without a printer (a build without
// printing) every print says so.
class ImpressaoCfe {
public:
    explicit ImpressaoCfe(cfe::ExtratoPrinter* printer, std::chrono::milliseconds pausa = std::chrono::seconds(1))
        : m_printer(printer), m_pausa(pausa) {}

    // ImprimirCFe: the extrato of an authorized coupon, after the pause that gives the MF-e's
    // files time to settle. A printing failure is logged and swallowed: it must not undo a
    // coupon the MF-e has authorized.
    void imprimirCFe(engine::WorkflowContext& ctx, const cfe::TCFe& cupom) const;
    // ImprimirCFeCancelados: the cancellation extrato. Throws std::runtime_error when printing
    // fails; the caller decides.
    void imprimirCFeCancelados(engine::WorkflowContext& ctx, const cfe::TCFe& cupom, const cfe::TCFeCanc& canc) const;

private:
    cfe::ExtratoPrinter* m_printer;
    std::chrono::milliseconds m_pausa;
};

} // namespace quillet::mfe
