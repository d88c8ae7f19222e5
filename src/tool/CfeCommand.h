#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace quillet::tool {

// `cfe read FILE`, `cfe read-canc FILE`, `cfe write [--full] FILE.json` and
// `cfe cancel-request AUTHORIZED.xml`; `args` starts after "cfe".
//   read, read-canc: the loaded document as JSON on `out`.
//   write: the XML of the model described by the JSON (sale data, or the whole coupon with
//     --full) on `out`, exactly as the document bytes; each alert on its own line on `err`.
//   cancel-request: the sale-data cancellation request of the authorized coupon on `out`; its
//     alerts on `err` (the request is sent regardless, so they do not change the status).
// Returns 0 on success, 3 when write raised alerts, 2 on a conversion error of the document
// (its message on `err`), 1 on any other failure (bad arguments, unreadable file, bad JSON).
int cfeCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace quillet::tool
