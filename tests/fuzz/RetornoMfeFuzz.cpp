// Fuzz target for what comes back from the Integrador: a response file's XML and the MF-e's
// answer line with the Base64 document in it. Nothing may crash; documented errors are
// exceptions.
#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"
#include "integrador/RespostaIntegrador.h"
#include "mfe/SatResposta.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillet;
    const std::string texto(reinterpret_cast<const char*>(data), size);
    if (const auto resposta = integrador::RespostaIntegrador::deTexto(texto)) {
        (void)resposta->identificador();
        (void)resposta->texto("Resposta/retorno");
    }
    mfe::TSATResposta r;
    r.setRetornoStr(texto);
    // Read the line as a 6000 and as a 7000 answer whatever its code says.
    for (const char* codigo : {"06000", "07000"}) {
        if (r.RetornoLst.size() < 2) break;
        auto linha = r.RetornoLst;
        linha[1] = codigo;
        std::string junta;
        for (std::size_t i = 0; i < linha.size(); ++i)
            junta += (i ? "|" : "") + linha[i];
        mfe::TSATResposta outra;
        outra.setRetornoStr(junta);
        try {
            cfe::TCFe cupom;
            cfe::TCFeCanc canc;
            mfe::decodificaRetorno6000(outra, cupom);
            mfe::decodificaRetorno7000(outra, canc);
        } catch (const std::exception&) {
            // not Base64, or a document the readers reject: documented errors
        }
    }
    return 0;
}
