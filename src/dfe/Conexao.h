#pragma once

#include "dfe/ObservadorTela.h"
#include "nfe/DanfePrinter.h"
#include "nfe/NotasFiscais.h"
#include "sefaz/WebServices.h"

namespace quillet::config {
class Settings;
}
namespace quillet::engine {
class WorkflowContext;
}

namespace quillet::dfe {

// One operation's document component and web services, made from the settings of the moment:
// the certificate is loaded afresh, so a new PFX or password takes effect with the next sale.
class Conexao {
public:
    // `modelo` 65 (NFC-e) or 55 (NF-e).
    Conexao(engine::WorkflowContext& ctx, const config::Settings& settings, int modelo);

    nfe::TNFeComponent componente;
    ObservadorTela observador;
    sefaz::TWebServices ws;
};

// How the settings want a model's paper: the roll's width, the printer, the logo, preview or
// printer, the summary layout and the firearm detail.
[[nodiscard]] nfe::DanfeSetup danfeSetupDe(const config::Settings& settings, int modelo);

// For a DANFCe of `nfce` without infNFeSupl/urlChave: the state's consultation address from the
// program folder's service table (the shop's NFeServicos.ini over the built-in one). A table
// without one leaves the address out of the paper rather than stopping the print.
void enderecoDeConsulta(nfe::DanfeSetup& setup, const nfe::TNFe& nfce, const config::Settings& settings);

} // namespace quillet::dfe
