#include "mfe/Impressao.h"

#include "base/Clock.h"
#include "config/Settings.h"
#include "engine/UiPort.h"
#include "engine/Workflows.h"

#include <stdexcept>

namespace quillet::mfe {
namespace {

constexpr const char* kSemImpressao = "impressão do extrato não disponível nesta versão do Quillet";

} // namespace

cfe::ExtratoSetup extratoSetupFrom(const config::Settings& settings) {
    cfe::ExtratoSetup setup;
    setup.larguraBobina = settings.larguraBobina();
    setup.preview = settings.impressao() == 0;
    setup.impressora = settings.text(config::Key::CaminhoImpressora);
    setup.resumido = settings.modeloImp() != 0;
    setup.home = settings.home();
    setup.site = settings.text(config::Key::SiteSoftwareHouse);
    return setup;
}

void ImpressaoCfe::imprimirCFe(engine::WorkflowContext& ctx, const cfe::TCFe& cupom) const {
    ctx.clock().sleepFor(m_pausa);
    auto& ui = ctx.ui();
    ui.raiseMainWindow();
    const engine::StatusShown status(ui, "Imprimindo Cupom...");
    try {
        if (!m_printer) throw std::runtime_error(kSemImpressao);
        m_printer->imprimirCFeExtrato(cupom, extratoSetupFrom(ctx.settings()));
    } catch (const std::exception& e) {
        ui.event(std::string("falha ao imprimir o extrato: ") + e.what());
    }
}

void ImpressaoCfe::imprimirCFeCancelados(engine::WorkflowContext& ctx, const cfe::TCFe& cupom,
                                         const cfe::TCFeCanc& canc) const {
    auto& ui = ctx.ui();
    ui.raiseMainWindow();
    const engine::StatusShown status(ui, "Imprimindo Cancelamento do Cupom...");
    if (!m_printer) throw std::runtime_error(kSemImpressao);
    m_printer->imprimirCFeCancExtrato(cupom, canc, extratoSetupFrom(ctx.settings()));
}

} // namespace quillet::mfe
