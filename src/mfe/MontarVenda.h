#pragma once

#include "base/Fixed4.h"
#include "xml/Conversao.h"

#include <string>

namespace quillet::cfe {
class TCFe;
}
namespace quillet::config {
class Settings;
}
namespace quillet::sale {
struct SaleTables;
}

namespace quillet::mfe {

// What the SAT component copies into every CF-e it starts.
struct SatConfig {
    std::string ide_CNPJ; // the software house
    int ide_numeroCaixa = 1;
    xml::TTipoAmbiente ide_tpAmb = xml::TTipoAmbiente::taProducao;
    std::string emit_CNPJ, emit_IE, emit_IM;
    xml::TRegTrib emit_cRegTrib = xml::TRegTrib::RTSimplesNacional;
    xml::TRegTribISSQN emit_cRegTribISSQN = xml::TRegTribISSQN::RTISSMicroempresaMunicipal;
    xml::TindRatISSQN emit_indRatISSQN = xml::TindRatISSQN::irSim;
    base::Money infCFe_versaoDadosEnt = base::Money::fromRaw(700); // 0.07
};

// The configuration of an issue, from the settings: CnpjSoft, the environment, the taxpayer's
// CNPJ and IE, the regime.
[[nodiscard]] SatConfig satConfigFrom(const config::Settings& settings);

// TSat.InicializaCFe: clears the document and sets ide and emit from the configuration; signAC
// is left empty, modelo 59.
void inicializaCFe(cfe::TCFe& cfe, const SatConfig& config);

// Fills the CF-e of the current sale and returns its sale-data XML (UTF-8, starting with the
// declaration): the items with their tax situation by the regime, the sale's discount as
// vDescSubtot, the card payments (or one cash payment) and the closing note.
[[nodiscard]] std::string montarVenda(cfe::TCFe& cfe, const sale::SaleTables& tables, const config::Settings& settings);

} // namespace quillet::mfe
