#pragma once

#include "base/DateTime.h"
#include "base/Result.h"

#include <string>

namespace quillet::config {
class Settings;
}
namespace quillet::nfe {
class TNFeComponent;
}
namespace quillet::sale {
struct SaleTables;
class StatusNfe;
} // namespace quillet::sale

// The NFC-e (model 65) and the NF-e (model 55) of a sale, built from the sale tables and the
// issuer's settings into a component's document list. The two models share one builder of the
// issuer, the items and their taxes (ICMS by CST/CSOSN, the tax reform's IBS/CBS for the normal
// regime); each adds what only it carries.
namespace quillet::dfe {

// ProcessaNFCe: empties the NFC-e component's list and adds the sale's NFC-e, numbered from
// `edtSeqNfce` + 1 and dated `agora` (local time). On failure the list is left empty and the
// error is "Erro na Emissão do Documento NFC-e" + CR + the reason.
[[nodiscard]] Result<void, std::string> processaNFCe(nfe::TNFeComponent& componente, const sale::SaleTables& tabelas,
                                                     const config::Settings& settings, base::DateTime agora);

// DadosdaNotaFiscal: the same for the NF-e of a sale with an NF-e status (status "1" references
// the sale's fiscal coupon), numbered from `edtSeqNfe` + 1. The error is the reason alone; the
// caller shows "Erro ao montar dados na Nota em " + CR + it.
[[nodiscard]] Result<void, std::string> dadosdaNotaFiscal(nfe::TNFeComponent& componente,
                                                          const sale::SaleTables& tabelas,
                                                          const config::Settings& settings,
                                                          const sale::StatusNfe& status, base::DateTime agora);

// CarregaDadosNFCe / the NF-e component's settings: model, layout, environment, issue form, CSC
// and QR-code version, the NFC-e's state addresses from the service table of the program folder,
// certificate, writer options, schema and save folders.
void carregaDadosNFCe(nfe::TNFeComponent& componente, const config::Settings& settings);
void carregaDadosNFe(nfe::TNFeComponent& componente, const config::Settings& settings);

} // namespace quillet::dfe
