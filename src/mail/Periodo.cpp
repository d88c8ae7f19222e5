#include "mail/Periodo.h"

#include "base/LocalTime.h"

#include <cctype>
#include <cstdio>

namespace quillet::mail {
namespace {

std::optional<int> digits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<Data> fromParts(std::string_view y, std::string_view m, std::string_view d) {
    const auto year = digits(y), month = digits(m), day = digits(d);
    if (!year || !month || !day || *year < 1) return std::nullopt;
    const Data date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                    std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok()) return std::nullopt;
    return date;
}

} // namespace

Periodo periodoAnterior(Data hoje) {
    const std::chrono::year_month anterior =
        std::chrono::year_month(hoje.year(), hoje.month()) - std::chrono::months(1);
    return Periodo{anterior / std::chrono::day(1), Data(anterior / std::chrono::last)};
}

Data diaLocal(std::chrono::system_clock::time_point instante) {
    if (const auto local = base::localDateTime(instante).decode())
        return Data{std::chrono::year(local->year), std::chrono::month(static_cast<unsigned>(local->month)),
                    std::chrono::day(static_cast<unsigned>(local->day))};
    return Data{std::chrono::floor<std::chrono::days>(instante)}; // outside years 1 to 9999
}

Data hojeLocal() {
    return diaLocal(std::chrono::system_clock::now());
}

std::optional<Data> lerDataIso(std::string_view texto) {
    if (texto.size() < 10 || texto[4] != '-' || texto[7] != '-') return std::nullopt;
    if (texto.size() > 10 && texto[10] != 'T' && texto[10] != ' ') return std::nullopt;
    return fromParts(texto.substr(0, 4), texto.substr(5, 2), texto.substr(8, 2));
}

std::optional<Data> lerDataCompacta(std::string_view texto) {
    if (texto.size() != 8) return std::nullopt;
    return fromParts(texto.substr(0, 4), texto.substr(4, 2), texto.substr(6, 2));
}

std::optional<Data> lerDataBr(std::string_view texto) {
    if (texto.size() != 10 || texto[2] != '/' || texto[5] != '/') return std::nullopt;
    return fromParts(texto.substr(6, 4), texto.substr(3, 2), texto.substr(0, 2));
}

std::string formatarDataBr(Data dia) {
    char out[16];
    std::snprintf(out, sizeof out, "%02u/%02u/%04d", static_cast<unsigned>(dia.day()),
                  static_cast<unsigned>(dia.month()), static_cast<int>(dia.year()));
    return out;
}

std::string formatarDataIso(Data dia) {
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(dia.year()), static_cast<unsigned>(dia.month()),
                  static_cast<unsigned>(dia.day()));
    return out;
}

} // namespace quillet::mail
