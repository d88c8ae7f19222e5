#pragma once

#include "base/Result.h"

#include <string>

namespace quillet::cfe {
class TCFe;
class TCFeCanc;
} // namespace quillet::cfe

// The documents a request carries, read by the simulator itself with libxml2: the sale data of
// EnviarDadosVenda and the cancellation data of CancelarUltimaVenda. It does not use the
// program's CF-e readers, so a fault they share with the writers cannot pass the flow tests.
namespace quillet::sim {

// Fills `cfe` (cleared first) from sale data; the error says why the text is not sale data.
[[nodiscard]] Result<void, std::string> lerDadosVenda(const std::string& xml, cfe::TCFe& cfe);
// Fills `canc` (cleared first) from cancellation data.
[[nodiscard]] Result<void, std::string> lerDadosCancelamento(const std::string& xml, cfe::TCFeCanc& canc);

} // namespace quillet::sim
