#pragma once

#include "base/DateTime.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::nfe {

// A date-time as a document carries it: the local time of the place it was written for and, when
// known, its UTC offset in minutes east of UTC. The documents the program issues carry the issuing
// state's offset; a document read keeps the offset it holds. Without an offset (a model filled by
// hand) the writer takes this computer's for that time.
struct DataHora : base::DateTime {
    std::optional<int> fuso;

    constexpr DataHora() = default;
    constexpr DataHora(base::DateTime local) : base::DateTime(local) {} // NOLINT: a date-time is one
    constexpr DataHora(base::DateTime local, int minutos) : base::DateTime(local), fuso(minutos) {}
};

// The UTC offset of a state's legal time, in minutes: Brazil keeps no daylight saving time since
// 2019, so it is fixed per state. -180 for most; -240 for AM, MT, MS, RO and RR; -300 for AC. An
// unknown state gets Brasília's.
[[nodiscard]] int fusoDaUf(std::string_view uf);
// The same by the state's IBGE code (35 for SP).
[[nodiscard]] int fusoDoCuf(int cUF);

// The instant `agora` as the local time of a state, with its offset, to the second.
[[nodiscard]] DataHora horaNaUf(std::chrono::system_clock::time_point agora, std::string_view uf);
// The same at an offset of `minutos` east of UTC.
[[nodiscard]] DataHora horaNoFuso(std::chrono::system_clock::time_point agora, int minutos);

// The instant a local date-time with its offset names (the computer's offset when it has none).
[[nodiscard]] std::chrono::system_clock::time_point instanteDe(const DataHora& dataHora);

// "-03:00" for -180 minutes, "+05:30" for 330.
[[nodiscard]] std::string textoDoFuso(int minutos);

// The UTC offset of this computer's time-zone setting (daylight saving included) in effect at
// the local date-time `local`, as the documents write it: "-03:00", "+00:00", "+05:30".
// The offset is that of the instant the date-time names, not of the moment of writing, so a
// document written twice (again after signing) carries the same text. A local time that falls
// in a gap or an overlap of a daylight-saving change takes the C library's choice, which is the
// same on every call.
[[nodiscard]] std::string fusoHorario(base::DateTime local);

// "yyyy-mm-ddThh:nn:ss" of the local time followed by its offset (this computer's when the
// date-time carries none); empty for a zero date.
[[nodiscard]] std::string dataHoraComFuso(const DataHora& dataHora);

// Reads "yyyy-mm-ddThh:nn:ss" with an optional "±hh:mm" (or "Z") after it, keeping the offset;
// std::nullopt when the text is none of these.
[[nodiscard]] std::optional<DataHora> lerDataHoraComFuso(std::string_view texto);

} // namespace quillet::nfe
