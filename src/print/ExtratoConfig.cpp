#include "print/ExtratoConfig.h"

#include "cfe/ExtratoPrinter.h"
#include "print/Receipt.h"

#include <cmath>

namespace quillet::print {

void ExtratoConfig::setSite(const std::string& endereco) {
    site = endereco;
    sistema = endereco.empty() ? "Orvalia" : "Orvalia - " + endereco;
}

// Whole millimetres: 219 pixels are about 57.9 mm and give 58.
double ExtratoConfig::larguraPapelMm() const {
    return std::round(larguraBobina / Receipt::kPixelsPerMm);
}

ExtratoConfig aplicar(ExtratoConfig base, const cfe::ExtratoSetup& setup) {
    base.larguraBobina = setup.larguraBobina;
    base.margemSuperior = setup.margemSuperior;
    base.margemEsquerda = setup.margemEsquerda;
    base.margemDireita = setup.margemDireita;
    base.mostraPreview = setup.preview;
    base.impressora = setup.impressora;
    base.imprimeQRCode = setup.imprimirQRCode;
    base.layout = setup.resumido ? Layout::Resumido : Layout::Completo;
    base.setSite(setup.site);
    return base;
}

} // namespace quillet::print
