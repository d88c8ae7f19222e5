#pragma once

#include "nfe/NFeModelo.h"

#include <nlohmann/json.hpp>

namespace quillet::tool {

// The model of an NF-e / NFC-e as JSON: groups and fields under their layout names, in layout
// order, `det` and the other repeated groups as arrays; `infNFeSupl`, `Signature`, `procNFe`
// and a cancellation `retEvento` when the document carries them. Groups the writer would leave
// out are left out here too.
[[nodiscard]] nlohmann::ordered_json nfeParaJson(nfe::TNFe& nfe);

} // namespace quillet::tool
