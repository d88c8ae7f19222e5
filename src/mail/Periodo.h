#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::mail {

using Data = std::chrono::year_month_day;

// The days whose documents go to the accountant, both ends included.
struct Periodo {
    Data inicio;
    Data fim;

    [[nodiscard]] bool contem(Data dia) const {
        return std::chrono::sys_days(dia) >= std::chrono::sys_days(inicio) &&
               std::chrono::sys_days(dia) <= std::chrono::sys_days(fim);
    }
};

// The calendar month before the one `hoje` lies in: 14 December gives 1 to 30 November, 10 January
// gives 1 to 31 December of the year before.
[[nodiscard]] Periodo periodoAnterior(Data hoje);

// Today on this machine's calendar.
[[nodiscard]] Data hojeLocal();
// The local calendar day of an instant (a file's modification time).
[[nodiscard]] Data diaLocal(std::chrono::system_clock::time_point instante);

// "yyyy-mm-dd" (the command line, and the dates inside fiscal XML: "2017-07-12T09:45:50-03:00"
// reads as its first ten characters); std::nullopt for anything else or a day that does not exist.
[[nodiscard]] std::optional<Data> lerDataIso(std::string_view texto);
// "yyyymmdd", as the CF-e writes its dates.
[[nodiscard]] std::optional<Data> lerDataCompacta(std::string_view texto);
// "dd/mm/yyyy", as the window's date fields show them.
[[nodiscard]] std::optional<Data> lerDataBr(std::string_view texto);

[[nodiscard]] std::string formatarDataBr(Data dia);  // "dd/mm/yyyy"
[[nodiscard]] std::string formatarDataIso(Data dia); // "yyyy-mm-dd"

} // namespace quillet::mail
