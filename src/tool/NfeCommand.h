#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace quillet::tool {

// `nfe key|read|sign|verify|validate|qrcode ...`; `args` starts after "nfe".
//   key UF AAMM CNPJ MOD SERIE NNF TPEMIS CNF   the 44-character access key
//   read FILE                                   the document(s) as JSON
//   sign --pfx FILE [--senha TEXT] IN.xml       the signed document (NFe: infNFe; envEvento or
//                                               evento: every infEvento); without --senha the
//                                               password comes from QUILLET_SENHA_PFX
//   verify FILE                                 every signature checked, listed as JSON
//   validate [--schemas DIR] FILE               schema validation by the root element
//   qrcode FILE --versao 1|2|3 [--csc-id N --csc TEXT] [--pfx FILE --senha TEXT]
// Returns 0 on success, 1 on a reported failure (its Portuguese message on `err`), 2 on a usage
// error.
int nfeCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

// `bench sign|verify|validate|sign-validate|parse FILE N [--pfx FILE --senha TEXT]
// [--schemas DIR]`: runs the operation N times in this process after the set-up (certificate
// loaded, schema compiled, file read) and prints `per_doc_ms=<median> docs_per_s=<n>
// setup_ms=<ms>`. Same exit codes.
int benchCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace quillet::tool
