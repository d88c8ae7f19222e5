#pragma once

#include "base/Fixed4.h"
#include "base/Result.h"
#include "nfe/NFeW.h"
#include "nfe/Validador.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quillet::nfe {

// Which date names the dated sub-folder of saved documents.
enum class TSepararPorData { sdNenhum, sdAno, sdMes, sdDia };

// The state addresses of the NFC-e, by their names in the service table: the page the QR code
// points to, and the consultation address written as infNFeSupl/urlChave and printed on the
// DANFCe.
inline constexpr std::string_view kUrlQRCode = "URL-QRCode";
inline constexpr std::string_view kUrlConsultaNFCe = "URL-ConsultaNFCe";

// Gives the address `entrada` (kUrlQRCode, kUrlConsultaNFCe) of a state (IBGE code) in an
// environment (tpAmb) for a QR-code version (1, 2, 3); an error in Portuguese when the table has
// none. The service table is the web-service layer's, so that layer (or whoever configures the
// component) supplies it.
using FonteEnderecosNFCe =
    std::function<Result<std::string, std::string>(std::string_view entrada, int cUF, int tpAmb, int versaoQRCode)>;

// The configuration of one document component (NFC-e or NF-e), filled from the settings by the
// workflows. Secrets (Senha, CSC) stay in memory only: nothing here writes or logs them.
struct TConfiguracoesNFe {
    // Document.
    int ModeloDF = 55;                                  // 55 NF-e, 65 NFC-e
    base::Money VersaoDF = base::Money::fromRaw(40000); // layout version, 4.00
    int Ambiente = 2;                                   // tpAmb: 1 produção, 2 homologação
    int FormaEmissao = 1;                               // tpEmis
    int tpImp = 1;                                      // from the receipt component: 4 for the DANFE NFC-e

    // Writer.
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;

    // NFC-e QR code.
    int VersaoQRCode = 2;
    std::string IdCSC;
    std::string CSC;
    // The QR-code and consultation addresses; unset, an NFC-e cannot be signed.
    FonteEnderecosNFCe EnderecosNFCe;

    // Certificate.
    std::filesystem::path ArquivoPFX;
    std::string Senha;
    bool ValidarValidadeCertificado = true;

    // Schemas: the schema folder setting, and the shipped package used when it lacks a file.
    std::filesystem::path PathSchemas;
    std::string PacoteSchemas = std::string(kPacotePadrao);

    // Saving.
    bool Salvar = true;                      // save signed documents
    bool SalvarApenasNFeProcessadas = false; // only authorized ones
    std::filesystem::path PathSalvar;        // the save folder
    std::filesystem::path PathNFe;           // the documents folder; wins over PathSalvar when set
    bool SepararPorCNPJ = false;
    bool SepararPorIE = false;
    bool SepararPorModelo = false;
    TSepararPorData SepararPorData = TSepararPorData::sdNenhum;
    bool EmissaoPathNFe = false;   // the dated folder follows the issue date instead of today
    bool AdicionarLiteral = false; // a last folder "NFe" or "NFCe"
};

} // namespace quillet::nfe
