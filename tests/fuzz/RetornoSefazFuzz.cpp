// Fuzz target for what comes back from the tax authority: the bytes of an HTTP answer are handed
// to the web-service layer as the answer to a status query, a lot of one NFC-e, a receipt query
// and a query by key. Any bytes must end in a returned outcome, never a crash, a read out of
// bounds or a hang.
// Built as a libFuzzer target with QUILLET_BUILD_FUZZERS, otherwise as a corpus replayer.
#include "nfe/NotasFiscais.h"
#include "sefaz/Transporte.h"
#include "sefaz/WebServices.h"
#include "support/FakeClock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace quillet;

// The NFC-e of the corpus' answers (their key), signed only as far as the lot needs: the layer
// reads the key and the digest, the authority checks the signature.
constexpr const char* kChave = "43211105730928000145650010000002401717268129";
const std::string kNfe =
    std::string("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe") + kChave +
    "\"><ide><cUF>43</cUF><mod>65</mod><nNF>240</nNF><dhEmi>2022-01-06T17:07:30-03:00</dhEmi>"
    "</ide><emit><CNPJ>05730928000145</CNPJ></emit><total><ICMSTot><vNF>10.00</vNF></ICMSTot>"
    "</total></infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<Reference URI=\"#NFe" +
    kChave +
    "\"><DigestValue>aWpBMlDjIlWUn2ALNSdwzLi2ntE=</DigestValue></Reference></SignedInfo>"
    "</Signature></NFe>";

class Resposta final : public sefaz::Transporte {
public:
    std::string corpo;
    sefaz::Envio enviar(const sefaz::Chamada&) override {
        sefaz::Envio e;
        e.estado = sefaz::EstadoEnvio::Respondido;
        e.statusHttp = 200;
        e.resposta = corpo;
        return e;
    }
};

// Where the layer saves documents and events: one folder for the process, removed at its end
// (test::TempDir would bring GoogleTest into the fuzzer).
struct Pasta {
    std::filesystem::path caminho;
    Pasta() {
        // create_directory fails on a name that exists, so a clash draws again.
        std::random_device origem;
        for (int tentativa = 0; tentativa < 100; ++tentativa) {
            const auto candidata =
                std::filesystem::temp_directory_path() / ("fuzz-retorno-sefaz-" + std::to_string(origem()));
            std::error_code ec;
            if (std::filesystem::create_directory(candidata, ec)) {
                caminho = candidata;
                return;
            }
        }
        std::abort();
    }
    ~Pasta() {
        std::error_code ec;
        std::filesystem::remove_all(caminho, ec);
    }
};

const std::filesystem::path& pasta() {
    static const Pasta p;
    return p.caminho;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nfe::TNFeComponent componente;
    componente.Configuracoes.ModeloDF = 65;
    componente.Configuracoes.PathSalvar = pasta();
    sefaz::TConfiguracoesWebServices cfg;
    cfg.UF = "RS";
    cfg.SalvarMensagens = false;
    cfg.PastaPrograma = pasta();
    cfg.PathEvento = pasta();
    cfg.Tentativas = 1;
    cfg.IntervaloTentativas = 0;
    // The pauses between receipt queries pass at once.
    test::FakeClock relogio;
    sefaz::TWebServices ws(componente, cfg, sefaz::semObservador(), relogio);
    auto transporte = std::make_unique<Resposta>();
    transporte->corpo.assign(reinterpret_cast<const char*>(data), size);
    ws.definirTransporte(std::move(transporte));

    (void)ws.StatusServico();
    (void)ws.autorizar(kNfe);
    (void)ws.ConsultarRecibo("431000000000001");
    (void)ws.consultarProtocolo(kChave);
    return 0;
}
