#pragma once

#include "base/Result.h"
#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"

#include <nlohmann/json.hpp>

#include <string>

// The CF-e models as JSON, every group and field under its model name: enumerations as their
// written texts ("cMP": "01"), money as numbers, date-times as "yyyy-mm-ddThh:nn:ss" or null.
namespace quillet::tool {

[[nodiscard]] nlohmann::ordered_json cfeParaJson(const cfe::TCFe& cfe);
[[nodiscard]] nlohmann::ordered_json cfeCancParaJson(const cfe::TCFeCanc& canc);

// Fills `cfe` (which should be freshly cleared) from the shape cfeParaJson writes. Missing
// fields keep their defaults. Fails, with a Portuguese message naming the field, on a value of
// the wrong kind, an enumeration text not in its table, a date that is not one, money beyond the
// range of the model, or a field name the model does not have.
[[nodiscard]] Result<void, std::string> jsonParaCfe(const nlohmann::ordered_json& json, cfe::TCFe& cfe);

} // namespace quillet::tool
