#pragma once

#include "base/DateTime.h"
#include "base/Fixed4.h"

#include <string>
#include <string_view>

// The number, date and document masks of the printed receipts. Every function is pure and takes
// and gives UTF-8.
namespace quillet::print {

// A number through a picture mask in the Brazilian way: "," in the mask asks for thousands
// separators ("."), "." marks the decimal separator (","), each "0" after it is a decimal that
// always prints, each "#" one that prints only when it is not a trailing zero. Text before the
// first "," "0" or "#" prints as it stands, so "-,0.00" puts a minus in front. Halves round away
// from zero on the number's shortest decimal form.
//   formatarMascara(1234.5, ",0.00")  == "1.234,50"
//   formatarMascara(1, "-,0.00")      == "-1,00"
//   formatarMascara(4.999, ",0.000")  == "4,999"
[[nodiscard]] std::string formatarMascara(double valor, std::string_view mascara);
[[nodiscard]] std::string formatarMascara(base::Money valor, std::string_view mascara);

// Money in the receipts' default mask ",0.00".
[[nodiscard]] std::string formatarValor(base::Money valor);

// How item quantities and unit prices print (the receipt component's decimal settings).
struct CasasDecimais {
    enum class Formato { Inteiro, Mascara }; // tdetInteger: fixed decimals; tdetMascara: the masks
    Formato formato = Formato::Mascara;
    int qCom = 2;   // decimals of a quantity in Inteiro format, held within 0 to 4
    int vUnCom = 2; // decimals of a unit price in Inteiro format, held within 0 to 10
    std::string maskQCom = ",0.00";
    std::string maskVUnCom = ",0.00";
};

// A quantity: a plain integer when it has no fractional part ("2"), otherwise through the mask
// or the fixed decimals of `casas`.
[[nodiscard]] std::string formatarQuantidade(base::Money quantidade, const CasasDecimais& casas);
// A unit price: three decimals for fuel, otherwise through the mask or decimals of `casas`.
[[nodiscard]] std::string formatarValorUnitario(double valor, bool combustivel, const CasasDecimais& casas);

// SAT serial number in nine digits grouped by three: 900004019 gives "900.004.019".
[[nodiscard]] std::string formatarSerieSat(int serie);
// "DD/MM/YYYY - hh:nn:ss"; empty for a date-time that is not set.
[[nodiscard]] std::string formatarDataHora(base::DateTime dataHora);
// "yyyymmddhhnnss", as the QR code carries it; empty for a date-time that is not set.
[[nodiscard]] std::string dataHoraCompacta(base::DateTime dataHora);
// The access key in groups of four separated by one blank.
[[nodiscard]] std::string formatarChave(std::string_view chave);
// 14 digits as a CNPJ (99.999.999/9999-99), 11 as a CPF (999.999.999-99); any other text comes
// back trimmed, unmasked, rather than cut into a wrong mask.
[[nodiscard]] std::string formatarCpfCnpj(std::string_view documento);
// A CEP as 99999-999 (zero-filled to eight digits).
[[nodiscard]] std::string formatarCep(int cep);

// The NF-e papers' formats.
// "DD/MM/YYYY hh:nn:ss"; empty for a date-time that is not set. formatarData: "DD/MM/YYYY";
// formatarHora: "hh:nn:ss".
[[nodiscard]] std::string formatarDataHoraNFe(base::DateTime dataHora);
[[nodiscard]] std::string formatarData(base::DateTime dataHora);
[[nodiscard]] std::string formatarHora(base::DateTime dataHora);
// A CEP of the NF-e: fewer than five digits are zero-filled on the left to five; five digits (a
// town's CEP) on the right to eight; anything else on the left to eight; printed as 99999-999.
// Empty for 0.
[[nodiscard]] std::string formatarCepNFe(int cep);
// A CNPJ as 99.999.999/9999-99, zero-filled on the left to 14 characters (letters of an
// alphanumeric CNPJ kept); a CPF as 999.999.999-99, zero-filled to 11. Masks in the text are
// dropped first; a text that is not a CNPJ (or CPF) comes back trimmed.
[[nodiscard]] std::string formatarCnpj(std::string_view cnpj);
[[nodiscard]] std::string formatarCpf(std::string_view cpf);
// A document number of up to 11 characters as a CPF, longer as a CNPJ.
[[nodiscard]] std::string formatarCnpjCpf(std::string_view documento);
// `valor` through a mask whose "9"s each take one character, filled from the right: "9"s left
// over print "0", characters of the value beyond the mask's places (on the left) are dropped,
// other mask characters print as they are. aplicarMascara("4431414900", "(99)9999-9999") gives
// "(44)3141-4900".
[[nodiscard]] std::string aplicarMascara(std::string_view valor, std::string_view mascara);
// A phone number: its digits without leading zeros, masked by their count (8 "9999-9999" up to
// 13 "+99(99)99999-9999"; 0800-style numbers "0800-123-4567"). Empty for no number or 0.
[[nodiscard]] std::string formatarTelefone(std::string_view fone);
// A state registration through the mask of the issuer's state; "ISENTO" as it stands.
[[nodiscard]] std::string formatarIE(std::string_view ie, std::string_view uf);
// A number with exactly `casas` decimals in the Brazilian way ("1.234,50").
[[nodiscard]] std::string formatarDecimais(base::Money valor, int casas);
[[nodiscard]] std::string formatarDecimais(double valor, int casas);

} // namespace quillet::print
