#pragma once

#include "sefaz/Configuracao.h"

namespace quillet::engine {
class UiPort;
}

namespace quillet::dfe {

// Shows what the web-service layer is doing: the status window's text per stage (hidden when the
// layer goes idle), the receipt query's pauses, the Integrador route's wait window, and its log
// lines as events.
class ObservadorTela final : public sefaz::Observador {
public:
    explicit ObservadorTela(engine::UiPort& ui) : m_ui(ui) {}
    ~ObservadorTela() override;

    void statusMudou(sefaz::TStatusNFe status) override;
    void aguardando(std::chrono::milliseconds pausa, int consulta, int maximo) override;
    void registro(const std::string& linha) override;
    void inicioEspera(const std::string& texto) override;
    void passoEspera() override;
    void fimEspera() override;

private:
    engine::UiPort& m_ui;
    bool m_mostrando = false;
};

} // namespace quillet::dfe
