#include "nfe/FusoHorario.h"

#include "base/Sistema.h"
#include "base/TextHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quillet::nfe {

namespace {

bool digitos(std::string_view t) {
    for (const char c : t) {
        if (c < '0' || c > '9') return false;
    }
    return !t.empty();
}

} // namespace

int fusoDaUf(std::string_view uf) {
    static constexpr std::pair<std::string_view, int> kFusos[] = {
        {"AC", -300}, {"AM", -240}, {"MT", -240}, {"MS", -240}, {"RO", -240}, {"RR", -240},
    };
    const std::string_view sigla = base::trim(uf);
    for (const auto& [s, minutos] : kFusos) {
        if (sigla == s) return minutos;
    }
    return -180;
}

int fusoDoCuf(int cUF) {
    switch (cUF) {
    case 12:
        return -300; // AC
    case 13:         // AM
    case 50:         // MS
    case 51:         // MT
    case 11:         // RO
    case 14:         // RR
        return -240;
    default:
        return -180;
    }
}

DataHora horaNaUf(std::chrono::system_clock::time_point agora, std::string_view uf) {
    return horaNoFuso(agora, fusoDaUf(uf));
}

DataHora horaNoFuso(std::chrono::system_clock::time_point agora, int minutos) {
    using namespace std::chrono;
    const auto local = floor<seconds>(agora) + minutes(minutos);
    const auto dia = floor<days>(local);
    const year_month_day data{dia};
    const hh_mm_ss hora{local - dia};
    const auto dataHora = base::DateTime::fromParts(
        {static_cast<int>(data.year()), static_cast<int>(static_cast<unsigned>(data.month())),
         static_cast<int>(static_cast<unsigned>(data.day())), static_cast<int>(hora.hours().count()),
         static_cast<int>(hora.minutes().count()), static_cast<int>(hora.seconds().count()), 0});
    return {dataHora.value_or(base::DateTime()), minutos};
}

std::chrono::system_clock::time_point instanteDe(const DataHora& dataHora) {
    int minutos = 0;
    if (dataHora.fuso) {
        minutos = *dataHora.fuso;
    } else {
        const std::string texto = fusoHorario(dataHora);
        minutos = (texto[0] == '-' ? -1 : 1) *
                  (std::atoi(texto.substr(1, 2).c_str()) * 60 + std::atoi(texto.substr(4, 2).c_str()));
    }
    const auto p = dataHora.decode().value_or(base::DateTime::Parts{});
    const auto dia =
        std::chrono::sys_days(std::chrono::year(p.year) / std::chrono::month(static_cast<unsigned>(p.month)) /
                              std::chrono::day(static_cast<unsigned>(p.day)));
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        dia + std::chrono::hours(p.hour) + std::chrono::minutes(p.minute - minutos) + std::chrono::seconds(p.second));
}

std::string textoDoFuso(int minutos) {
    const char sinal = minutos < 0 ? '-' : '+';
    const int absoluto = std::abs(minutos);
    char texto[16];
    std::snprintf(texto, sizeof texto, "%c%02d:%02d", sinal, (absoluto / 60) % 100, absoluto % 60);
    return texto;
}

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
    return textoDoFuso(base::so::deslocamentoLocal(instante));
}

std::string dataHoraComFuso(const DataHora& dataHora) {
    if (dataHora.datePart().isZero()) return {};
    const std::string iso = dataHora.toIso();
    if (iso.empty()) return {};
    return iso + (dataHora.fuso ? textoDoFuso(*dataHora.fuso) : fusoHorario(dataHora));
}

std::optional<DataHora> lerDataHoraComFuso(std::string_view texto) {
    texto = base::trim(texto);
    if (texto.size() < 19) return std::nullopt;
    const auto local = base::DateTime::parseIso(texto.substr(0, 19));
    if (!local) return std::nullopt;
    std::string_view resto = texto.substr(19);
    // Fractions of a second, which some authorities write, count for nothing here.
    if (!resto.empty() && resto.front() == '.') {
        std::size_t i = 1;
        while (i < resto.size() && resto[i] >= '0' && resto[i] <= '9')
            ++i;
        resto.remove_prefix(i);
    }
    if (resto.empty()) return DataHora(*local);
    if (resto == "Z") return DataHora(*local, 0);
    if (resto.size() != 6 || (resto[0] != '+' && resto[0] != '-') || resto[3] != ':' || !digitos(resto.substr(1, 2)) ||
        !digitos(resto.substr(4, 2)))
        return std::nullopt;
    const int minutos =
        std::atoi(std::string(resto.substr(1, 2)).c_str()) * 60 + std::atoi(std::string(resto.substr(4, 2)).c_str());
    if (minutos > 14 * 60) return std::nullopt;
    return DataHora(*local, resto[0] == '-' ? -minutos : minutos);
}

} // namespace quillet::nfe
