#include "mfe/EsperaNaTela.h"

#include "base/Cp1252.h"
#include "config/ProgramFolder.h"
#include "config/Settings.h"
#include "engine/UiPort.h"
#include "engine/Workflows.h"

namespace quillet::mfe {

integrador::PastasIntegrador pastasDe(const config::Settings& settings) {
    const auto& home = settings.home();
    return {settings.folder(config::Key::PastaInput), settings.folder(config::Key::PastaOutput),
            config::resolvePath(home, "Logs"), config::resolvePath(home, "XML\\cfe\\Status"),
            config::resolvePath(home, "XML\\cfe\\Pagamentos")};
}

void JanelaDeEspera::inicio(const std::string& mensagem) {
    m_ui.showWait(mensagem);
}
void JanelaDeEspera::passo() {
    m_ui.stepWait();
}
void JanelaDeEspera::fim() {
    m_ui.hideWait();
}

integrador::Integrador integradorDe(engine::WorkflowContext& ctx, integrador::ProgressoEspera& progresso,
                                    integrador::TemposEspera tempos) {
    integrador::Integrador integrador(pastasDe(ctx.settings()), ctx.clock(), progresso, tempos);
    auto& ui = ctx.ui();
    integrador.setAvisos([&ui](const std::string& aviso) { ui.event(aviso); });
    return integrador;
}

integrador::RetornoEspera esperar(engine::WorkflowContext& ctx, integrador::Integrador& integrador, int identificador,
                                  integrador::Modo modo, const std::vector<int>& sessoes) {
    integrador::RetornoEspera r = integrador.buscaRetornoMFESat(identificador, modo, sessoes);
    auto& ui = ctx.ui();
    if (r.semResposta) ui.avisoBox("Verifique o integrador!", "Aviso", engine::Icone::Aviso);
    if (!r.ilegivel.empty()) ui.event("retorno do Integrador ilegível: " + r.ilegivel);
    if (!r.erro.empty()) {
        ctx.appendLogPane({"", std::string(91, '-'), r.retornoTratado});
        ui.messageBox(base::firstCharacters(r.retornoTratado, 100) + "\r" + "Contacte o Suporte e Reative o Serviço");
    }
    return r;
}

} // namespace quillet::mfe
