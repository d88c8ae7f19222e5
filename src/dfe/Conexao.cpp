#include "dfe/Conexao.h"

#include "base/TextHelpers.h"
#include "config/Settings.h"
#include "dfe/MontagemNota.h"
#include "engine/UiPort.h"
#include "engine/Workflows.h"

namespace quillet::dfe {

namespace {

using config::Key;

sefaz::TConfiguracoesWebServices configuracoes(const config::Settings& s, int modelo, nfe::TNFeComponent& componente) {
    sefaz::TConfiguracoesWebServices ws;
    sefaz::configurarDeSettings(s, modelo, componente, ws);
    // The document's own settings (CSC, QR-code version, issue form) as the builders apply them.
    if (modelo == 65) {
        carregaDadosNFCe(componente, s);
    } else {
        carregaDadosNFe(componente, s);
    }
    return ws;
}

} // namespace

Conexao::Conexao(engine::WorkflowContext& ctx, const config::Settings& settings, int modelo)
    : observador(ctx.ui()), ws(componente, configuracoes(settings, modelo, componente), observador, ctx.clock()) {}

void enderecoDeConsulta(nfe::DanfeSetup& setup, const nfe::TNFe& nfce, const config::Settings& s) {
    if (!base::trim(nfce.infNFeSupl.urlChave).empty()) return;
    const int versaoQR = nfe::versaoQRCodeEfetiva(setup.qrCode.versao, nfce);
    auto url = sefaz::enderecosNFCe(s.home())(nfe::kUrlConsultaNFCe, nfce.Ide.cUF, nfce.Ide.tpAmb, versaoQR);
    if (url) setup.urlConsulta = std::move(*url);
}

nfe::DanfeSetup danfeSetupDe(const config::Settings& s, int modelo) {
    nfe::DanfeSetup setup;
    setup.larguraBobina = s.larguraBobina();
    setup.preview = s.impressao() == 0;
    setup.impressora = modelo == 65 ? s.text(Key::CaminhoImpressora) : std::string();
    setup.resumido = modelo == 65 && s.modeloImp() != 0;
    const std::string logo = s.text(Key::LogoMarca);
    if (!logo.empty()) setup.logo = logo;
    if (modelo == 55) setup.margensA4 = {5, 5, 7, 7};
    return setup;
}

} // namespace quillet::dfe
