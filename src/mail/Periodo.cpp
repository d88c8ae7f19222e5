#include "mail/Periodo.h"

#include <cctype>
#include <cstdio>
#include <ctime>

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
    const std::time_t t = std::chrono::system_clock::to_time_t(instante);
    std::tm local{};
    localtime_r(&t, &local);
    return Data{std::chrono::year(local.tm_year + 1900), std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                std::chrono::day(static_cast<unsigned>(local.tm_mday))};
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
