#pragma once

#include "integrador/Integrador.h"

namespace quillet::config {
class Settings;
}
namespace quillet::engine {
class UiPort;
class WorkflowContext;
} // namespace quillet::engine

// The Integrador exchange as the CF-e workflows use it: its folders from the settings, its
// progress in the wait window, and what a wait found told to the person.
namespace quillet::mfe {

// The folders of the settings ([Integrador] PastaInput, PastaOutput) and the program folder's
// copies ("Logs", "XML/cfe/Status", "XML/cfe/Pagamentos").
[[nodiscard]] integrador::PastasIntegrador pastasDe(const config::Settings& settings);

// The wait window shows the wait's progress.
class JanelaDeEspera final : public integrador::ProgressoEspera {
public:
    explicit JanelaDeEspera(engine::UiPort& ui) : m_ui(ui) {}
    void inicio(const std::string& mensagem) override;
    void passo() override;
    void fim() override;

private:
    engine::UiPort& m_ui;
};

// Waits for an answer and tells the person what the wait found, as the wait window does:
// "Verifique o integrador!" (titled "Aviso") when nothing came; an answer that is no success
// message goes to the log pane under a line of dashes and into a box with "Contacte o Suporte e
// Reative o Serviço".
[[nodiscard]] integrador::RetornoEspera esperar(engine::WorkflowContext& ctx, integrador::Integrador& integrador,
                                                int identificador, integrador::Modo modo,
                                                const std::vector<int>& sessoes = {});

// An Integrador over the settings' folders whose copies that cannot be written are logged.
[[nodiscard]] integrador::Integrador integradorDe(engine::WorkflowContext& ctx, integrador::ProgressoEspera& progresso,
                                                  integrador::TemposEspera tempos);

} // namespace quillet::mfe
