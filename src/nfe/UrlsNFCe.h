#pragma once

#include <optional>
#include <string>
#include <string_view>

// The NFC-e addresses of each state: the page the QR code points to and the consultation
// address printed on the receipt (infNFeSupl/urlChave). Built into the program from the table
// data/nfce-urls.tsv until the web-service endpoint table takes them over.
namespace quillet::nfe {

struct UrlsNFCe {
    std::string urlQRCode; // without "?p="
    std::string urlChave;  // as the state publishes it, some without a scheme
};

// The addresses of a state (IBGE code, 35 for SP) in an environment (1 produção, 2 homologação);
// std::nullopt for a state or environment the table does not have.
[[nodiscard]] std::optional<UrlsNFCe> urlsNFCe(int cUF, int tpAmb);

// The state abbreviation of an IBGE state code ("SP" for 35); empty for an unknown code.
[[nodiscard]] std::string_view siglaDaUF(int cUF);

} // namespace quillet::nfe
