#include "nfe/ChaveAcesso.h"

#include "nfe/Cnpj.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace quillet::nfe {
namespace {

bool ehDigito(char c) {
    return c >= '0' && c <= '9';
}

int numero(std::string_view s) {
    int v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

} // namespace

std::optional<ChaveAcesso> ChaveAcesso::ler(std::string_view texto) {
    if (texto.starts_with("NFe")) texto.remove_prefix(3);
    if (texto.size() != 44) return std::nullopt;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        const bool posicaoCnpj = i >= 6 && i < 20;
        if (!(ehDigito(c) || (posicaoCnpj && c >= 'A' && c <= 'Z'))) return std::nullopt;
    }
    if (calcularDigitoChave(texto.substr(0, 43)) != texto[43] - '0') return std::nullopt;
    return ChaveAcesso(std::string(texto));
}

int ChaveAcesso::cUF() const {
    return numero(std::string_view(m_texto).substr(0, 2));
}
int ChaveAcesso::modelo() const {
    return numero(std::string_view(m_texto).substr(20, 2));
}
int ChaveAcesso::tpEmis() const {
    return m_texto[34] - '0';
}
int ChaveAcesso::cNF() const {
    return numero(std::string_view(m_texto).substr(35, 8));
}
int ChaveAcesso::cDV() const {
    return m_texto[43] - '0';
}

int calcularDigitoChave(std::string_view base43) {
    if (base43.size() != 43) return -1;
    int soma = 0;
    int peso = 2;
    for (auto it = base43.rbegin(); it != base43.rend(); ++it) {
        soma += valorDoCaractere(*it) * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

std::string montarBaseChave(int cUF, base::DateTime dhEmi, std::string_view cnpjCpf, int modelo, int serie, int nNF,
                            int tpEmis, int cNF) {
    int ano = 0;
    int mes = 0;
    if (const auto p = dhEmi.decode()) {
        ano = p->year % 100;
        mes = p->month;
    }
    std::string doc = limparCnpjCpf(cnpjCpf);
    if (doc.size() > 14) doc = doc.substr(doc.size() - 14);
    doc.insert(0, 14 - doc.size(), '0');
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", cUF % 100, ano, mes);
    std::string base = buf;
    base += doc;
    std::snprintf(buf, sizeof buf, "%02d%03d%09d%01d%08d", modelo % 100, serie % 1000, nNF % 1000000000, tpEmis % 10,
                  cNF % 100000000);
    base += buf;
    return base;
}

bool codigoNumericoProibido(int cNF, int nNF) {
    if (cNF == nNF) return true;
    char texto[16];
    std::snprintf(texto, sizeof texto, "%08d", cNF);
    const std::string_view t(texto);
    if (std::all_of(t.begin(), t.end(), [&](char c) { return c == t[0]; })) return true;
    // The ten ascending runs (12345678, 23456789, ... 01234567) and the descending 87654321.
    for (int inicio = 0; inicio < 10; ++inicio) {
        bool igual = true;
        for (int i = 0; i < 8 && igual; ++i)
            igual = t[static_cast<std::size_t>(i)] - '0' == (inicio + i) % 10;
        if (igual) return true;
    }
    return t == "87654321";
}

int sortearCodigoNumerico(int nNF, const std::function<std::uint32_t(std::uint32_t limite)>& sortear) {
    // From the system's cryptographic source: the code is what keeps the next keys of a shop from
    // being guessed from the last one. 4 294 967 296 is not a multiple of 100 000 000, so draws
    // from the last partial block are thrown away to keep every code equally likely.
    auto sorteio = [&]() -> int {
        if (sortear) return static_cast<int>(sortear(99999998) % 99999999);
        constexpr std::uint32_t kLimite = 4200000000u; // 42 whole blocks of 100 000 000
        for (;;) {
            std::uint32_t v = 0;
            if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1)
                throw std::runtime_error("gerador de números aleatórios do sistema indisponível");
            if (v < kLimite) return static_cast<int>(v % 100000000u);
        }
    };
    for (;;) {
        const int cNF = sorteio();
        if (!codigoNumericoProibido(cNF, nNF)) return cNF;
    }
}

} // namespace quillet::nfe
