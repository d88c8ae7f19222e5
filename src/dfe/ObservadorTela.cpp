#include "dfe/ObservadorTela.h"

#include "engine/UiPort.h"
#include "sefaz/Servicos.h"

namespace quillet::dfe {

ObservadorTela::~ObservadorTela() {
    if (m_mostrando) m_ui.hideStatus();
}

void ObservadorTela::statusMudou(sefaz::TStatusNFe status) {
    const std::string_view texto = sefaz::textoDoStatus(status);
    if (texto.empty()) {
        if (m_mostrando) m_ui.hideStatus();
        m_mostrando = false;
        return;
    }
    m_ui.showStatus(std::string(texto));
    m_mostrando = true;
}

void ObservadorTela::aguardando(std::chrono::milliseconds pausa, int consulta, int maximo) {
    m_ui.showStatus("Consultando Recibo de Lote... (" + std::to_string(consulta) + " de " + std::to_string(maximo) +
                    ", aguardando " + std::to_string(pausa.count() / 1000) + " s)");
    m_mostrando = true;
}

void ObservadorTela::registro(const std::string& linha) {
    m_ui.event(linha);
}

void ObservadorTela::inicioEspera(const std::string& texto) {
    m_ui.showWait(texto);
}
void ObservadorTela::passoEspera() {
    m_ui.stepWait();
}
void ObservadorTela::fimEspera() {
    m_ui.hideWait();
}

} // namespace quillet::dfe
