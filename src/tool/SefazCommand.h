#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace quillet::tool {

// `sefaz url|status|enviar|consultar|cancelar ...`; `args` starts after "sefaz".
//   url --uf UF --modelo 55|65 --ambiente 1|2 --servico NOME [--versao 4.00] [--home DIR]
//       the endpoint the service table gives (the built-in table, with DIR/NFeServicos.ini over
//       it when --home is given); no network
//   status --home DIR [--modelo 55|65] [--key-file ARQ]
//       the service status; without --modelo, 65 when the settings issue NFC-e (cbNFCe), else 55
//   enviar --home DIR [--key-file ARQ] ASSINADA.xml
//       authorizes one signed NFe (or an nfeProc holding it) of the model its key names and
//       writes the nfeProc beside it as <key>-nfe.xml
//   consultar --home DIR [--key-file ARQ] CHAVE
//       the key's situation at the authority
//   cancelar --home DIR [--key-file ARQ] CHAVE PROTOCOLO JUSTIFICATIVA
//       the cancellation event (110111); the procEventoNFe goes to the settings' event folder
// Everything that talks to the authority uses the settings of the program folder DIR (state,
// environment, certificate, folders, time-out, TLS), the way the workflows do, and prints its
// outcome as JSON on `out`. Returns 0 when the operation succeeded (a document authorized, a key
// found, an event registered, the service in operation), 1 when the authority refused it or the
// call failed or may not have reached it (the JSON's "desfecho" tells which; the message also
// goes to `err`), 2 on a usage error.
int sefazCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace quillet::tool
