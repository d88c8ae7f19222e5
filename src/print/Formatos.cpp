/*
 * Turns numbers, dates and document codes into the text of the printed receipts. The amount,
 * quantity and unit price functions build or pick a mask and end in the double overload of
 * formatarMascara, which splits the mask, rounds through base::formatFixed and puts the digits
 * back together with Brazilian separators. Serial numbers and CEPs skip the masks and use the
 * zero-filling and grouping helpers directly. Nothing is kept between calls.
 */
#include "print/Formatos.h"

#include "base/TextHelpers.h"

#include <algorithm>
#include <cstdio>

namespace quillet::print {

namespace {

bool maskDigit(char c) {
    return c == ',' || c == '0' || c == '#' || c == '.';
}

// Counts the digits still to come, so groups form from the right: "1234567" by 3 gets a separator
// with 6 and with 3 digits left, giving "1.234.567". `grupo` must not be zero, as it divides.
std::string agrupar(std::string_view digitos, char separador, std::size_t grupo) {
    std::string out;
    for (std::size_t i = 0; i < digitos.size(); ++i) {
        if (i > 0 && (digitos.size() - i) % grupo == 0) out.push_back(separador);
        out.push_back(digitos[i]);
    }
    return out;
}

// Only ever lengthens: digits already wider than `width` come back whole.
std::string zeros(std::string_view digits, std::size_t width) {
    std::string out(digits);
    if (out.size() < width) out.insert(0, width - out.size(), '0');
    return out;
}

} // namespace

std::string formatarMascara(double valor, std::string_view mascara) {
    std::size_t inicio = 0;
    // A "." may continue the number part but not open it, so it is missing from this test although
    // maskDigit accepts it.
    while (inicio < mascara.size() && !(mascara[inicio] == ',' || mascara[inicio] == '0' || mascara[inicio] == '#')) {
        ++inicio;
    }
    std::size_t fim = inicio;
    while (fim < mascara.size() && maskDigit(mascara[fim]))
        ++fim;
    const std::string_view prefixo = mascara.substr(0, inicio);
    const std::string_view numero = mascara.substr(inicio, fim - inicio);
    const std::string_view sufixo = mascara.substr(fim);

    const bool milhares = numero.find(',') != std::string_view::npos;
    const std::size_t ponto = numero.find('.');
    const std::string_view inteira = numero.substr(0, ponto);
    const std::string_view decimal = ponto == std::string_view::npos ? std::string_view{} : numero.substr(ponto + 1);
    const auto minInteiros = static_cast<std::size_t>(std::count(inteira.begin(), inteira.end(), '0'));
    const auto obrigatorias = static_cast<std::size_t>(std::count(decimal.begin(), decimal.end(), '0'));
    // "0.0##" gives one mandatory decimal and three in all: the value is rounded to three, then
    // loses trailing zeros down to one.
    const std::size_t casas = obrigatorias + static_cast<std::size_t>(std::count(decimal.begin(), decimal.end(), '#'));

    // Only the magnitude is formatted; the sign is decided further down, once the rounded digits
    // are known.
    const auto fixo = base::formatFixed(valor < 0 ? -valor : valor, static_cast<int>(casas));
    if (!fixo) return std::string(prefixo) + "?" + std::string(sufixo);
    const std::size_t sep = fixo->find('.');
    std::string parteInteira = fixo->substr(0, sep);
    std::string parteDecimal = sep == std::string::npos ? std::string() : fixo->substr(sep + 1);
    while (parteDecimal.size() > obrigatorias && parteDecimal.back() == '0')
        parteDecimal.pop_back();
    // For an all-zero integer part the search gives npos, which min turns into the full length, so
    // everything is erased. The mask's "0" count then decides what prints: 0.5 gives "0,50" with
    // "0.00" but ",50" with "#.00".
    parteInteira.erase(0, std::min(parteInteira.find_first_not_of('0'), parteInteira.size()));
    parteInteira = zeros(parteInteira, minInteiros);

    // Judged on the rounded digits, so -0.001 in ",0.00" prints "0,00" without a minus.
    const bool zero = parteInteira.find_first_not_of('0') == std::string::npos &&
                      parteDecimal.find_first_not_of('0') == std::string::npos;
    std::string out(prefixo);
    if (valor < 0 && !zero) out.push_back('-');
    out += milhares ? agrupar(parteInteira, '.', 3) : parteInteira;
    if (!parteDecimal.empty()) out += "," + parteDecimal;
    out += sufixo;
    return out;
}

std::string formatarMascara(base::Money valor, std::string_view mascara) {
    return formatarMascara(valor.toDouble(), mascara);
}

std::string formatarValor(base::Money valor) {
    return formatarMascara(valor, ",0.00");
}

// Whole quantities bypass the mask and get no thousands separator: 1000 prints "1000", while
// 1000.5 in the mask ",0.00" prints "1.000,50".
std::string formatarQuantidade(base::Money quantidade, const CasasDecimais& casas) {
    if (quantidade.raw() % base::Money::kScale == 0) return std::to_string(quantidade.raw() / base::Money::kScale);
    if (casas.formato == CasasDecimais::Formato::Mascara) return formatarMascara(quantidade, casas.maskQCom);
    return formatarMascara(quantidade,
                           ",0." + std::string(static_cast<std::size_t>(std::clamp(casas.qCom, 0, 4)), '0'));
}

std::string formatarValorUnitario(double valor, bool combustivel, const CasasDecimais& casas) {
    // Fuel is tested first, so its three decimals win over whatever `casas` says.
    if (combustivel) return formatarMascara(valor, ",0.000");
    if (casas.formato == CasasDecimais::Formato::Mascara) return formatarMascara(valor, casas.maskVUnCom);
    return formatarMascara(valor, ",0." + std::string(static_cast<std::size_t>(std::clamp(casas.vUnCom, 0, 10)), '0'));
}

std::string formatarSerieSat(int serie) {
    return agrupar(zeros(std::to_string(serie < 0 ? -serie : serie), 9), '.', 3);
}

std::string formatarDataHora(base::DateTime dataHora) {
    // An unset date-time and one that does not decode both end as an empty text.
    const auto p = dataHora.isZero() ? std::nullopt : dataHora.decode();
    if (!p) return {};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d - %02d:%02d:%02d", p->day, p->month, p->year, p->hour, p->minute,
                  p->second);
    return buf;
}

std::string dataHoraCompacta(base::DateTime dataHora) {
    const auto p = dataHora.isZero() ? std::nullopt : dataHora.decode();
    if (!p) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", p->year, p->month, p->day, p->hour, p->minute,
                  p->second);
    return buf;
}

// Groups are counted from the left, unlike agrupar, so a short last group stays at the end.
std::string formatarChave(std::string_view chave) {
    std::string out;
    for (std::size_t i = 0; i < chave.size(); ++i) {
        if (i > 0 && i % 4 == 0) out.push_back(' ');
        out.push_back(chave[i]);
    }
    return out;
}

// The mask is rebuilt from bare digits, so masked and unmasked input print alike: "12345678901234"
// gives "12.345.678/9012-34". The fallback returns the caller's own punctuation, not the stripped
// text.
std::string formatarCpfCnpj(std::string_view documento) {
    const std::string d = base::retiraMascara(base::trim(documento));
    const bool digitos = !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digitos && d.size() == 14) {
        return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" + d.substr(12);
    }
    if (digitos && d.size() == 11)
        return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9);
    return std::string(base::trim(documento));
}

std::string formatarCep(int cep) {
    // Filling to eight digits first also guarantees the three that are split off: 1234567 becomes
    // "01234567", then "01234-567".
    const std::string d = zeros(std::to_string(cep < 0 ? -cep : cep), 8);
    return d.substr(0, d.size() - 3) + "-" + d.substr(d.size() - 3);
}

} // namespace quillet::print
