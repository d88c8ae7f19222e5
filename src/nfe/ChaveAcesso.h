#pragma once

#include "base/DateTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::nfe {

// The 44-character access key of an NF-e or NFC-e:
//   cUF(2) YYMM(4) CNPJ(14) mod(2) serie(3) nNF(9) tpEmis(1) cNF(8) cDV(1).
// The CNPJ positions may hold capital letters (alphanumeric CNPJ); every other position is a
// digit. A ChaveAcesso exists only after its characters and its check digit were checked, so it
// is the only form in which a key may name a file.
class ChaveAcesso {
public:
    // The key of `texto` (an "NFe" prefix is accepted and dropped); std::nullopt when it is not
    // 44 characters of the shape above with a matching check digit.
    [[nodiscard]] static std::optional<ChaveAcesso> ler(std::string_view texto);

    [[nodiscard]] const std::string& texto() const { return m_texto; }
    [[nodiscard]] int cUF() const;
    [[nodiscard]] int modelo() const;
    [[nodiscard]] int tpEmis() const;
    [[nodiscard]] int cNF() const;
    [[nodiscard]] int cDV() const;
    [[nodiscard]] std::string cnpj() const { return m_texto.substr(6, 14); }

    friend bool operator==(const ChaveAcesso&, const ChaveAcesso&) = default;

private:
    explicit ChaveAcesso(std::string texto) : m_texto(std::move(texto)) {}
    std::string m_texto;
};

// The check digit of the first 43 characters of a key: modulo 11 with weights 2 to 9 repeating
// from the rightmost character, each character valued at its ASCII code minus 48; 0 when the
// remainder is 0 or 1, else 11 minus the remainder. -1 when `base` is not 43 characters.
[[nodiscard]] int calcularDigitoChave(std::string_view base43);

// The 43 characters before the check digit. The CNPJ (or CPF) is cleaned of its mask and
// left-padded with "0" to 14 characters; numbers are zero-filled. The date gives "YYMM".
[[nodiscard]] std::string montarBaseChave(int cUF, base::DateTime dhEmi, std::string_view cnpjCpf, int modelo,
                                          int serie, int nNF, int tpEmis, int cNF);

// Draws the numeric code of a key: eight digits that differ from `nNF` and from the codes the
// layout forbids (00000000, 11111111 ... 99999999, the ascending runs 12345678, 23456789 ...
// 01234567, and 87654321). `sortear` gives a uniform number in [0, limite]; by default the
// system's cryptographic source.
[[nodiscard]] int sortearCodigoNumerico(int nNF,
                                        const std::function<std::uint32_t(std::uint32_t limite)>& sortear = {});

// True when the layout forbids `cNF` as the numeric code of a key with number `nNF`.
[[nodiscard]] bool codigoNumericoProibido(int cNF, int nNF);

} // namespace quillet::nfe
