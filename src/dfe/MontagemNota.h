#pragma once

#include "base/Result.h"
#include "nfe/FusoHorario.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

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
// issuer, the items and their taxes (ICMS by CST/CSOSN, the tax reform's IBS/CBS, the approximate
// taxes of the IBPT table), the totals and the payments; each adds what only it carries.
//
// The builders also hold the sale to the rules of the authority that the program can judge by
// itself (totals from the items, the payments against the total, the consumer's document, NCM,
// the CST an NFC-e may carry, the interstate rates, the number of items). A sale that breaks one
// is refused here, with the rule and the field named: nothing is signed, sent or numbered.
namespace quillet::dfe {

// The moment and the circumstances of one building.
struct OpcoesMontagem {
    // The moment of issue: the document's date-times are the issuer's state's legal time at it,
    // with that state's UTC offset, whatever this computer's time zone.
    std::chrono::system_clock::time_point agora;
    // When the shop went offline (dhCont of an NFC-e issued offline); empty: `agora`.
    std::optional<nfe::DataHora> inicioContingencia;
    // Out: what the shop should know and that stops nothing (no IBPT table, an NCM it lacks).
    std::vector<std::string> avisos;
};

// ProcessaNFCe: empties the NFC-e component's list and adds the sale's NFC-e, numbered from
// `edtSeqNfce` + 1 in the series of `SerieNFCe`. On failure the list is left empty and the error
// is "Erro na Emissão do Documento NFC-e" + CR + the reason.
[[nodiscard]] Result<void, std::string> processaNFCe(nfe::TNFeComponent& componente, const sale::SaleTables& tabelas,
                                                     const config::Settings& settings, OpcoesMontagem& opcoes);

// DadosdaNotaFiscal: the same for the NF-e of a sale with an NF-e status, numbered from
// `edtSeqNfe` + 1 in the series of `SerieNFe`; it references no coupon (the authority refuses
// that since December 2026: the workflow cancels the coupon an NF-e of status "1" replaces). The
// error is the reason alone; the caller shows "Erro ao montar dados na Nota em " + CR + it.
[[nodiscard]] Result<void, std::string> dadosdaNotaFiscal(nfe::TNFeComponent& componente,
                                                          const sale::SaleTables& tabelas,
                                                          const config::Settings& settings,
                                                          const sale::StatusNfe& status, OpcoesMontagem& opcoes);

// CarregaDadosNFCe / the NF-e component's settings: model, layout, environment, issue form, CSC
// and QR-code version, the NFC-e's state addresses from the service table of the program folder,
// certificate, writer options, schema and save folders.
void carregaDadosNFCe(nfe::TNFeComponent& componente, const config::Settings& settings);
void carregaDadosNFe(nfe::TNFeComponent& componente, const config::Settings& settings);

// The interstate ICMS rate (%) from a state to another for goods of ICMS origin `orig`: 4 for
// imported goods (origin 1, 2, 3 or 8); 7 from the South and Southeast, Espírito Santo aside, to
// the North, Northeast, Centre-West and Espírito Santo; 12 otherwise.
[[nodiscard]] int aliquotaInterestadual(std::string_view ufOrigem, std::string_view ufDestino, int orig);

} // namespace quillet::dfe
