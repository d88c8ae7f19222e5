#include "print/Formatos.h"

#include "base/TextHelpers.h"

#include <algorithm>
#include <cctype>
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

namespace quillet::print {

namespace {

std::string doisDigitos(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

bool alfanumerico(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string soAlfanumericos(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (alfanumerico(c)) out.push_back(c);
    }
    return out;
}

std::string soDigitos(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c >= '0' && c <= '9') out.push_back(c);
    }
    return out;
}

} // namespace

std::string formatarDataHoraNFe(base::DateTime dataHora) {
    const std::string data = formatarData(dataHora);
    return data.empty() ? data : data + " " + formatarHora(dataHora);
}

std::string formatarData(base::DateTime dataHora) {
    const auto p = dataHora.isZero() ? std::nullopt : dataHora.decode();
    if (!p) return {};
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p->day, p->month, p->year);
    return buf;
}

std::string formatarHora(base::DateTime dataHora) {
    const auto p = dataHora.isZero() ? std::nullopt : dataHora.decode();
    if (!p) return {};
    return doisDigitos(p->hour) + ":" + doisDigitos(p->minute) + ":" + doisDigitos(p->second);
}

std::string formatarCepNFe(int cep) {
    if (cep <= 0) return {};
    std::string d = std::to_string(cep);
    // A number shorter than five digits is a town's CEP that lost its leading zeros.
    if (d.size() < 5) d = zeros(d, 5);
    if (d.size() == 5) d.append(3, '0');
    d = zeros(d, 8);
    return d.substr(0, 5) + "-" + d.substr(5);
}

std::string formatarCnpj(std::string_view cnpj) {
    const std::string d = soAlfanumericos(cnpj);
    if (d.empty() || d.size() > 14) return std::string(base::trim(cnpj));
    const std::string z = zeros(d, 14);
    return z.substr(0, 2) + "." + z.substr(2, 3) + "." + z.substr(5, 3) + "/" + z.substr(8, 4) + "-" + z.substr(12);
}

std::string formatarCpf(std::string_view cpf) {
    const std::string d = soDigitos(cpf);
    if (d.empty() || d.size() > 11 || d.size() != soAlfanumericos(cpf).size()) return std::string(base::trim(cpf));
    const std::string z = zeros(d, 11);
    return z.substr(0, 3) + "." + z.substr(3, 3) + "." + z.substr(6, 3) + "-" + z.substr(9);
}

std::string formatarCnpjCpf(std::string_view documento) {
    return soAlfanumericos(documento).size() < 12 ? formatarCpf(documento) : formatarCnpj(documento);
}

std::string aplicarMascara(std::string_view valor, std::string_view mascara) {
    std::string out(mascara);
    std::size_t restante = valor.size();
    for (std::size_t i = out.size(); i-- > 0;) {
        if (out[i] != '9') continue;
        out[i] = restante > 0 ? valor[--restante] : '0';
    }
    return out;
}

std::string formatarTelefone(std::string_view fone) {
    std::string d = soDigitos(fone);
    const std::size_t primeiro = d.find_first_not_of('0');
    if (primeiro == std::string::npos) return {};
    const bool comZero = primeiro > 0;
    d.erase(0, primeiro);
    if (d.size() > 12) {
        // A country code, then the zeros of a trunk prefix: "55 0 44 ..." keeps "55 44 ...".
        const std::size_t fimZeros = d.find_first_not_of('0', 2);
        d.erase(2, (fimZeros == std::string::npos ? d.size() : fimZeros) - 2);
    }
    switch (d.size()) {
    case 9:
        return aplicarMascara(d, "99999-9999");
    case 10:
        if (comZero && d.substr(1, 2) == "00") return aplicarMascara(d, "9999-999-9999");
        return aplicarMascara(d, "(99)9999-9999");
    case 11:
        return aplicarMascara(d, "(99)99999-9999");
    case 12:
        return aplicarMascara(d, "+99(99)9999-9999");
    default:
        return d.size() < 9 ? aplicarMascara(d, "9999-9999") : aplicarMascara(d, "+99(99)99999-9999");
    }
}

std::string formatarIE(std::string_view ie, std::string_view uf) {
    const std::string_view t = base::trim(ie);
    std::string maiusculo(t);
    for (char& c : maiusculo)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (t.empty() || maiusculo == "ISENTO") return std::string(t);
    const std::string v = soAlfanumericos(t);
    const std::size_t n = t.size();
    const std::string u(uf);
    std::string m;
    if (u == "AC")
        m = "99.999.999/999-99";
    else if (u == "AL" || u == "AP" || u == "ES" || u == "MA" || u == "PI")
        m = "999999999";
    else if (u == "AM" || u == "GO" || u == "MS" || u == "SE")
        m = "99.999.999-9";
    else if (u == "BA")
        m = "9999999-99";
    else if (u == "CE" || u == "PB" || u == "RR")
        m = "99999999-9";
    else if (u == "DF")
        m = "99999999999-99";
    else if (u == "MG")
        m = "999.999.999/9999";
    else if (u == "MT")
        m = "9999999999-9";
    else if (u == "PA")
        m = "99-999999-9";
    else if (u == "PE")
        m = n < 10 ? "9999999-99" : "99.9.999.9999999-9";
    else if (u == "PR")
        m = "999.99999-99";
    else if (u == "RJ")
        m = "99.999.99-9";
    else if (u == "RN")
        m = n < 10 ? "99.999.999-9" : "99.9.999.999-9";
    else if (u == "RO")
        m = n < 14 ? "999.99999-9" : "9999999999999-9";
    else if (u == "RS")
        m = "999/9999999";
    else if (u == "SC")
        m = "999.999.999";
    else if (u == "SP")
        m = (!v.empty() && (v[0] == 'P' || v[0] == 'p') && v.size() >= 2) ? "9-99999999.9/999" : "999.999.999.999";
    else if (u == "TO")
        m = n == 11 ? "99.99.999999-9" : "99.999.999-9";
    else
        m = std::string(v.size(), '9');
    return aplicarMascara(v, m);
}

std::string formatarDecimais(base::Money valor, int casas) {
    return formatarDecimais(valor.toDouble(), casas);
}

std::string formatarDecimais(double valor, int casas) {
    const auto n = static_cast<std::size_t>(std::clamp(casas, 0, 10));
    return formatarMascara(valor, n == 0 ? ",0" : ",0." + std::string(n, '0'));
}

} // namespace quillet::print
