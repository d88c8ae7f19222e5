// Fuzz target for the XML reader and the CF-e and cancellation readers: any bytes must read
// without crashing, reading out of bounds or hanging; the only exceptions allowed are the
// documented ones (xml::Error: unsupported type, conversion of an item number or a date). The
// model read is also written back, since a writer must take whatever a reader produced.
// Built as a libFuzzer target with QUILLET_BUILD_FUZZERS, otherwise as a corpus replayer.
#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"
#include "xml/Erros.h"
#include "xml/Leitor.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace quillet;

void lerComLeitor(const std::string& texto) {
    using enum xml::TTipoCampo;
    xml::TLeitor l;
    l.setArquivo(texto);
    for (const char* grupo : {"infCFe", "ide", "emit", "det", "total", "pgto", "infAdic", "CFeCanc"}) {
        l.rExtrai(1, grupo);
        (void)l.rAtributo("Id");
        (void)l.rAtributo("versao=", "<");
        for (const auto tipo : {tcStr, tcInt, tcEsp, tcDe2, tcDe10})
            (void)l.rCampo(tipo, "CNPJ");
        (void)l.rCampo(tcStr, "vCFe", "total");
        for (int i = 1; i <= 64 && !l.rExtrai(2, "MP", "", i).empty(); ++i)
            (void)l.rCampoCNPJCPF();
    }
    for (const auto tipo : {tcDat, tcDatHor, tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe}) {
        try {
            (void)l.rCampo(tipo, "dEmi");
        } catch (const xml::ConversionError&) {
        }
    }
    try {
        (void)l.rCampo(tcBoolStr, "x");
        __builtin_trap(); // must refuse the type
    } catch (const xml::UnsupportedTypeError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    lerComLeitor(bytes);
    try {
        cfe::TCFe cupom;
        cupom.setXMLString(bytes);
        if (cupom.XMLOriginal != bytes) __builtin_trap();
        cupom.XMLOriginal.clear();
        (void)cupom.gerarXML(false);
        (void)cupom.gerarXML(true);
    } catch (const xml::Error&) {
    }
    try {
        cfe::TCFeCanc canc;
        canc.setXMLString(bytes);
        if (canc.XMLOriginal != bytes) __builtin_trap();
        (void)canc.gerarXML(false);
    } catch (const xml::Error&) {
    }
    return 0;
}
