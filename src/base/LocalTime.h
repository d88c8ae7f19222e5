#pragma once

#include "base/DateTime.h"

#include <chrono>
#include <string>

namespace quillet::base {

// An instant as the local time of this machine, in a strftime layout:
// formatLocalTime(t, "%Y%m%d%H%M%S") gives "20261215101500" for 10:15 of 15 December 2026.
// The layout must produce fewer than 64 characters.
[[nodiscard]] std::string formatLocalTime(std::chrono::system_clock::time_point instant, const char* layout);

// The same instant as a mail message's Date header (RFC 5322), day and month names in English
// whatever the process's locale: "Tue, 15 Dec 2026 10:15:00 -0300".
[[nodiscard]] std::string formatRfc5322Time(std::chrono::system_clock::time_point instant);

// The same instant as a document's date-time, to the second (a leap second reads as :59).
[[nodiscard]] DateTime localDateTime(std::chrono::system_clock::time_point instant);

} // namespace quillet::base
