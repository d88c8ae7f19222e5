#pragma once

#include "mail/Periodo.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::mail {

// What a file kept by the program turned out to be, for the accountant's archive.
enum class TipoDocumento {
    CFe,          // authorized CF-e (root CFe)
    CFeCanc,      // CF-e cancellation (root CFeCanc, or CFe with a chCanc)
    NFCe,         // authorized NFC-e: nfeProc of model 65
    NFe,          // authorized NF-e: nfeProc of model 55
    Evento,       // registered event of an NF-e or NFC-e (procEventoNFe): cancellation, correction
    NaoDocumento, // well-formed XML that is none of the above (a request, an answer, an unsigned draft)
    Ilegivel,     // not well-formed XML, or a document without its emission date
};

struct LeituraDocumento {
    TipoDocumento tipo = TipoDocumento::Ilegivel;
    // The emission date written in the document (the issuer's calendar day); set for the
    // document kinds, empty for the other two.
    std::optional<Data> emissao;
    // Why a file is NaoDocumento or Ilegivel, in Portuguese.
    std::string motivo;
};

// Reads a fiscal XML file's kind and emission date: the CF-e's ide/dEmi, the NF-e's ide/dhEmi (or
// dEmi of the older layouts), the event's dhEvento. An nfeProc counts only when its protocol
// says the document was processed (100, 120, 150, 110, 301, 302, 303); an event only when its answer
// registered it (135, 136, 155). Never throws; no external entity or DTD is loaded.
[[nodiscard]] LeituraDocumento lerDocumento(std::string_view bytes);
[[nodiscard]] LeituraDocumento lerDocumentoArquivo(const std::filesystem::path& arquivo);

} // namespace quillet::mail
