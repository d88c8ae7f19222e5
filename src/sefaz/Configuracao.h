#pragma once

#include "base/Result.h"
#include "sefaz/Servicos.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace quillet::config {
class Settings;
}
namespace quillet::nfe {
class TNFeComponent;
}

namespace quillet::sefaz {

// The TLS versions of the SSLType setting, by index: LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1,
// LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2.
enum class TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

// The lowest TLS version a connection may use for a setting: the authorities refuse anything below
// TLS 1.2, so every choice below it (the default LT_TLSv1_1 among them) and the choices that name
// no TLS version are raised to 1.2; LT_TLSv1_3 keeps 1.3. Returns 12 or 13.
[[nodiscard]] int versaoTlsMinima(TSSLType tipo);

// The security libraries this program's component works with, as entries of the lists of the
// settings SSLLib, CryptLib, HttpLib and XmlSignLib: OpenSSL for the certificate and its keys
// (libOpenSSL, cryOpenSSL), libcurl over OpenSSL for HTTPS (httpOpenSSL) and libxml2 with
// OpenSSL for the XML signature (xsLibXml2). They are the only ones it has, whatever the
// settings name: a choice of another entry is adjusted to them.
struct BibliotecasSeguranca {
    int ssl = 1;
    int crypt = 1;
    int http = 3;
    int xmlSign = 4;
};
[[nodiscard]] BibliotecasSeguranca bibliotecasSeguranca();

// The web-service settings of a component. The document settings (model, layout version,
// environment, issue form, certificate, schema folder, save folder) are the component's
// nfe::TConfiguracoesNFe; these are the rest.
struct TConfiguracoesWebServices {
    std::string UF;                 // the state whose authority is called, or an authority ("SVRS")
    int TimeOut = 60000;            // HTTP time-out, ms
    int Tentativas = 10;            // receipt queries after the first
    int IntervaloTentativas = 3000; // ms between receipt queries (at least 1000 is used)
    int AguardarConsultaRet = 0;    // ms before the first receipt query
    bool AjustaAguardaConsultaRet = false;
    bool SalvarEnvelope = false; // every SOAP envelope sent and received
    bool SalvarMensagens = true; // every request message and answer
    bool AtualizarXMLCancelado = true;
    bool SalvarEvento = true;         // registered events (procEventoNFe)
    std::filesystem::path PathEvento; // where they go; PathSalvar of the component when empty
    TSSLType SSLType = TSSLType::LT_TLSv1_2;
    // The program folder: the shop's NFeServicos.ini and its trusted certificates
    // (Certificados/confiaveis) are looked for there.
    std::filesystem::path PastaPrograma;

    // The route through the Integrador's folders instead of HTTPS (NFC-e only, off by default).
    bool UsarIntegrador = false;
    std::filesystem::path PastaInputIntegrador;
    std::filesystem::path PastaOutputIntegrador;
    int TimeoutIntegrador = 30; // seconds; never less than 25
};

// Whoever shows what the layer is doing: the main window's status text, the wait window of the
// Integrador route, a log. Every method may be called from the thread that runs the call.
class Observador {
public:
    virtual ~Observador() = default;
    // The stage changed (stIdle at the end of every call).
    virtual void statusMudou(TStatusNFe status) = 0;
    // A pause of the receipt query is about to begin: `consulta` of at most `maximo` queries.
    virtual void aguardando(std::chrono::milliseconds pausa, int consulta, int maximo) {
        (void)pausa;
        (void)consulta;
        (void)maximo;
    }
    // A line for the log: errors begin with "ERRO: ".
    virtual void registro(const std::string& linha) { (void)linha; }
    // The wait of the Integrador route: begins with a text, steps at each look, ends either way.
    virtual void inicioEspera(const std::string& texto) { (void)texto; }
    virtual void passoEspera() {}
    virtual void fimEspera() {}
};

// An observer that ignores everything.
[[nodiscard]] Observador& semObservador();

// Fills the component's document settings and `ws` from CFe.ini the way the workflows configure
// the instance of `modelo` (65 NFC-e, 55 NF-e): state, environment, layout version, issue form
// (normal for the NF-e), certificate file and password, schema folder, the model's save and event
// folders, time-out, tries, interval, first wait and its adjustment, TLS version, envelope saving
// (the NFC-e's setting; never for the NF-e), the Integrador route (NFC-e, when NFCePeloIntegrador
// is on) and the program folder.
void configurarDeSettings(const config::Settings& settings, int modelo, nfe::TNFeComponent& componente,
                          TConfiguracoesWebServices& ws);

} // namespace quillet::sefaz
