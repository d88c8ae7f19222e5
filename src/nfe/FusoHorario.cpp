#include "nfe/FusoHorario.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quillet::nfe {

std::string fusoHorario(base::DateTime local) {
    const auto p = local.decode();
    if (!p) return "+00:00";
    std::tm tm{};
    tm.tm_year = p->year - 1900;
    tm.tm_mon = p->month - 1;
    tm.tm_mday = p->day;
    tm.tm_hour = p->hour;
    tm.tm_min = p->minute;
    tm.tm_sec = p->second;
    tm.tm_isdst = -1;
    const std::time_t instante = std::mktime(&tm);
    std::tm localTm{};
    localtime_r(&instante, &localTm);
    // tm_gmtoff is the offset east of UTC of the local time at that instant.
    long segundos = localTm.tm_gmtoff;
    const char sinal = segundos < 0 ? '-' : '+';
    segundos = std::labs(segundos);
    char texto[16];
    std::snprintf(texto, sizeof texto, "%c%02ld:%02ld", sinal, (segundos / 3600) % 100, (segundos % 3600) / 60);
    return texto;
}

std::string dataHoraComFuso(base::DateTime local) {
    if (local.datePart().isZero()) return {};
    const std::string iso = local.toIso();
    if (iso.empty()) return {};
    return iso + fusoHorario(local);
}

} // namespace quillet::nfe
