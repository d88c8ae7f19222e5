#pragma once

#include <string>
#include <vector>

namespace quillet::cfe {
class TCFe;
class TCFeCanc;
} // namespace quillet::cfe

namespace quillet::mfe {

// The MF-e's answer line: fields separated by "|", no quoting. In the answer to a sale or a
// cancellation, field 6 holds the document in Base64.
struct TSATResposta {
    std::string RetornoStr;
    std::vector<std::string> RetornoLst;
    int numeroSessao = 0;
    int codigoDeRetorno = 0;
    int codigoDeErro = 0;
    std::string mensagemRetorno;
    int codigoSEFAZ = 0;
    std::string mensagemSEFAZ;

    // Splits a line into the fields above, after clearing them. An empty or malformed line
    // leaves codigoDeRetorno 0 and the whole line as the message.
    void setRetornoStr(const std::string& valor);
};

// On code 6000: the authorized CF-e of field 6 (Base64, UTF-8) loaded into `cfe`, with the UTF-8
// declaration put in front when it has none; `cfe` keeps the bytes given. Any other code: nothing.
// Throws std::runtime_error when field 6 is not Base64, and what the reader throws.
void decodificaRetorno6000(const TSATResposta& resposta, cfe::TCFe& cfe);
// The same for code 7000 and the cancellation document, without adding a declaration.
void decodificaRetorno7000(const TSATResposta& resposta, cfe::TCFeCanc& canc);

// Base64 (standard alphabet, padding required, line breaks ignored); throws std::runtime_error.
[[nodiscard]] std::string decodificaBase64(const std::string& texto);

} // namespace quillet::mfe
