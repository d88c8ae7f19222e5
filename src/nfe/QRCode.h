#pragma once

#include "base/Fixed4.h"
#include "base/Result.h"
#include "nfe/Certificado.h"
#include "nfe/NFeModelo.h"

#include <string>

// The text of the NFC-e QR code (infNFeSupl/qrCode), versions 1, 2 and 3.
namespace quillet::nfe {

struct ParametrosQRCode {
    int versao = 2;      // the configured version (VersaoQRCode)
    std::string idCSC;   // "Código Token": the CSC's identifier
    std::string csc;     // "Número Token": the secret code; never written anywhere
    std::string urlBase; // the state's QR address (the service table's URL-QRCode); required
};

// The version a document gets: layouts 3.10 and older use version 1; an issuer identified by its
// CPF version 3, the only one the authorities take from such issuers since September 2025;
// otherwise version 1 for a configured version below 2, else the configured one (2 or 3).
[[nodiscard]] int versaoQRCodeEfetiva(int configurada, const TNFe& nfe);

// The QR text of a keyed and signed NFC-e:
//   v1: URL?chNFe=<key>&nVersao=100&tpAmb=..[&cDest=..]&dhEmi=<hex>&vNF=..&vICMS=..&digVal=<hex>
//       &cIdToken=<id, six digits>&cHashQRCode=<SHA-1 hex of the parameters + CSC>
//   v2: URL?p=<key>|2|<tpAmb>|[<day>|<vNF>|<digest hex>|]<id>|<SHA-1 hex of the text + id + CSC>
//       (the bracketed part for an offline document, tpEmis 9)
//   v3: URL?p=<key>|3|<tpAmb>, and offline <key>|3|<tpAmb>|<day>|<vNF>|<tp_idDest>|<idDest>|<sig>
//       where <sig> is the Base64 RSA-SHA1 signature with `certificado` of the text before it.
// Versions 1 and 2 refuse an empty CSC or CSC id (an invented CSC would make an invalid hash
// that the authority rejects); version 3 offline needs the certificate; every version needs the
// base address. Errors in Portuguese.
[[nodiscard]] Result<std::string, std::string> gerarQRCode(const TNFe& nfe, const ParametrosQRCode& parametros,
                                                           const Certificado* certificado);

// Hexadecimal of the bytes of a text in the system code page (Windows-1252), two digits per byte,
// upper case unless asked otherwise.
[[nodiscard]] std::string hexadecimal(std::string_view texto, bool minusculas = false);
// Upper-case hexadecimal of raw bytes (a digest).
[[nodiscard]] std::string hexadecimalDosBytes(std::string_view bytes, bool minusculas = false);

} // namespace quillet::nfe
