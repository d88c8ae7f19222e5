#include "print/DanfceConfig.h"

#include "nfe/DanfePrinter.h"

#include <cmath>

namespace quillet::print {

double DanfceConfig::larguraPapelMm() const {
    return std::nearbyint(larguraBobina / Receipt::kPixelsPerMm); // the default rounding: ties to even
}

void DanfceConfig::setImprimeEmUmaLinha(bool v) {
    imprimeEmUmaLinha = v;
    if (v) imprimeEmDuasLinhas = false;
}

void DanfceConfig::setImprimeEmDuasLinhas(bool v) {
    imprimeEmDuasLinhas = v;
    if (v) imprimeEmUmaLinha = false;
}

DanfceConfig aplicar(DanfceConfig base, const nfe::DanfeSetup& setup) {
    base.larguraBobina = setup.larguraBobina;
    base.margemSuperior = setup.margensBobina.superior;
    base.margemInferior = setup.margensBobina.inferior;
    base.margemEsquerda = setup.margensBobina.esquerda;
    base.margemDireita = setup.margensBobina.direita;
    base.resumido = setup.resumido;
    base.mostraPreview = setup.preview;
    base.impressora = setup.impressora;
    base.numCopias = setup.numCopias;
    base.nfeCancelada = setup.cancelada;
    base.viaConsumidor = setup.viaConsumidor;
    base.vTroco = setup.vTroco;
    base.logo = setup.logo;
    if (!setup.sistema.empty()) base.sistema = setup.sistema;
    base.qrCode = setup.qrCode;
    base.urlConsulta = setup.urlConsulta;
    return base;
}

} // namespace quillet::print
