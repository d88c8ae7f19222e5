/*
 * Copies the print settings into a plain setup struct: impressao 0 selects preview, any nonzero
 * modeloImp the summary layout, while margins and QR code keep their defaults.
 */
#include "engine/ExtratoPrinter.h"

#include "config/Settings.h"

namespace quillet::engine {

ExtratoSetup extratoSetupFrom(const config::Settings& settings) {
    ExtratoSetup setup;
    setup.larguraBobina = settings.larguraBobina();
    setup.preview = settings.impressao() == 0;
    setup.impressora = settings.text(config::Key::CaminhoImpressora);
    setup.resumido = settings.modeloImp() != 0;
    setup.home = settings.home();
    setup.site = settings.text(config::Key::SiteSoftwareHouse);
    return setup;
}

} // namespace quillet::engine
