#pragma once

#include "base/DateTime.h"

#include <string>

namespace quillet::nfe {

// The UTC offset of this computer's time-zone setting (daylight saving included) in effect at
// the local date-time `local`, as the documents write it: "-03:00", "+00:00", "+05:30".
// The offset is that of the instant the date-time names, not of the moment of writing, so a
// document written twice (again after signing) carries the same text. A local time that falls
// in a gap or an overlap of a daylight-saving change takes the C library's choice, which is the
// same on every call.
[[nodiscard]] std::string fusoHorario(base::DateTime local);

// "yyyy-mm-ddThh:nn:ss" of `local` followed by fusoHorario(local); empty for a zero date.
[[nodiscard]] std::string dataHoraComFuso(base::DateTime local);

} // namespace quillet::nfe
