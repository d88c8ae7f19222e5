// Fuzz target for what the NF-e half reads from outside: an NF-e or NFC-e file the staff open
// (one or several documents, nfeProc, an appended retEvento), its signatures, and the answer
// message inside what the tax authority sends back. Any bytes must read without crashing, reading
// out of bounds or hanging; every failure is a returned error. A document that was read is also
// written back, since the writer must take whatever the reader produced.
// Built as a libFuzzer target with QUILLET_BUILD_FUZZERS, otherwise as a corpus replayer.
#include "nfe/Assinador.h"
#include "nfe/NFeModelo.h"
#include "nfe/NotaFiscal.h"
#include "nfe/NotasFiscais.h"
#include "sefaz/Envelope.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillet;
    const std::string texto(reinterpret_cast<const char*>(data), size);

    nfe::TNFeComponent componente;
    if (const auto lidas = componente.NotasFiscais.LoadFromString(texto); lidas && *lidas) {
        for (std::size_t i = 0; i < componente.NotasFiscais.Count(); ++i) {
            nfe::NotaFiscal& nota = componente.NotasFiscais.Items(i);
            (void)nota.NomeArquivo();
            (void)nota.GerarXML();
        }
    }
    (void)nfe::verificarAssinaturas(texto);
    (void)nfe::lerValoresAssinatura(texto);
    for (const char* raiz : {"retEnviNFe", "retConsSitNFe", "retEnvEvento", "retConsStatServ"})
        (void)sefaz::lerResposta(texto, raiz);
    return 0;
}
