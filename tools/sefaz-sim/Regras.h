#pragma once

// The simulated authority's rules on what one document says, read from its XML with the
// simulator's own helpers: the program's readers and builders never judge their own output here.

#include <libxml/tree.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::sefazsim {

// One document refused: its status and the reason as the authority writes it.
struct Recusa {
    int cStat = 0;
    std::string xMotivo;
};

struct ContextoRegras {
    std::chrono::system_clock::time_point agora; // the authority's clock when the lot arrived
    bool conferirHorario = true;                 // 703 and 704
};

// The first rule the document (its infNFe) breaks, in the order of the document's groups (ide,
// dest, det, total, pag); std::nullopt when it keeps them all:
//   ide    703 issued in the future, 704 NFC-e issued late, 897 forbidden cNF, 716 NFC-e not to a
//          final consumer, 726 NFC-e outside the state; an NF-e other than a complement (finNFe 2),
//          a return (4) or the tax reform's credit and debit notes (5, 6) that references a coupon:
//          924 an ECF coupon (refECF), 679 an NFC-e or a CF-e by its key (refNFe of model 65 or
//          59), the first such reference in the document's order deciding;
//   dest   208 CNPJ and 237 CPF with wrong check digits, 598 the homologation name, 773 / 772 /
//          771 the destination against the customer's state;
//   det    373 the homologation description of the first item, 778 NCM, 521 / 523 / 520 CFOP
//          against the destination, 375 CFOP 5929 / 6929 (an entry of a sale an ECF coupon already
//          holds) in an NF-e that references an NFC-e, whatever its purpose, 697 / 698 the
//          interstate ICMS rate, 694 ICMSUFDest missing;
//   total  531 vBC, 532 vICMS, 564 vProd, 535 vDesc, 610 vNF against the items and the totals;
//   pag    865 / 866 / 869 payments, change and total, 391 an NFC-e card payment without its group.
// Amounts are compared in cents, rates in ten-thousandths of a percent, read from their texts.
[[nodiscard]] std::optional<Recusa> julgarRegras(const xmlNode* infNFe, const ContextoRegras& contexto);

// The state's own rule on number voiding (inutNFe): AC, BA and SP (cUF 12, 29, 35) ended it on 11
// November 2026 (Brasília time), and answer 998 since; std::nullopt where the state still voids.
[[nodiscard]] std::optional<Recusa> julgarServicoInutilizacao(int cUF, const ContextoRegras& contexto);

// A decimal text of the layout ("12.50", "7", "0.1000") as an integer of `casas` decimal places:
// "12.5" with 2 is 1250. std::nullopt when it is no such text, or needs more places than that.
[[nodiscard]] std::optional<long long> decimal(std::string_view texto, int casas);

// "2027-01-02T16:20:00-03:00" as an instant; std::nullopt for any other shape or a date that
// does not exist.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> instanteDe(std::string_view dataHora);

// The check digits of a CPF (11 digits, not all equal) and of a CNPJ (12 letters or digits, then
// 2 digits; each character counts its ASCII code minus 48; not all zeros).
[[nodiscard]] bool cpfValido(std::string_view cpf);
[[nodiscard]] bool cnpjValido(std::string_view cnpj);

} // namespace quillet::sefazsim
