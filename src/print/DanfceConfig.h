#pragma once

#include "base/Fixed4.h"
#include "nfe/QRCode.h"
#include "print/Formatos.h"
#include "print/Receipt.h"

#include <filesystem>
#include <string>

namespace quillet::nfe {
struct DanfeSetup;
}

namespace quillet::print {

// The tax-transparency line of the DANFCe: none, the document's vTotTrib, or the federal, state
// and municipal amounts given here.
enum class ImprimeTributos { Nenhum, Normal, Separadamente };

// The settings of the DANFCe. The defaults are the values the system prints with; the settings
// file and the workflow decide roll width, margins, preview or printer, layout, logo and the
// cancelled mark (`aplicar`). Lengths in report pixels (1/96 inch) unless the name says mm.
struct DanfceConfig {
    bool resumido = false; // summary layout: no item lines
    int larguraBobina = 290;
    double margemSuperior = 1, margemInferior = 1.5, margemEsquerda = 0.01, margemDireita = 0.05; // mm
    int espacoFinal = 38; // blank space at the very end, before the cut
    bool mostraPreview = true;
    std::string impressora; // empty: the system's default printer
    int numCopias = 1;
    std::string nomeDocumento; // report title; empty: "<key>[-cancelado]-nfe.xml"

    std::filesystem::path logo;      // picture file; empty or unreadable: no logo
    bool expandeLogoMarca = false;   // the picture keeps its own size (within the box)
    int tamanhoLogoWidth = 0;        // logo box; 0 by 0 lets the picture size itself, at
    int tamanhoLogoHeight = 0;       // most a third of the width and 60 pixels high
    bool imprimeLogoLateral = false; // logo left of the heading instead of above it

    bool imprimeQRCodeLateral = false; // consumer, number and protocol beside the QR code
    bool imprimeNomeFantasia = true;
    bool imprimeItens = true; // false always prints the summary layout
    bool imprimeEmUmaLinha = false;
    bool imprimeEmDuasLinhas = false;
    bool imprimeDescAcrescItem = false;
    bool imprimeCodigoEan = false;
    bool exibeInforAdicProduto = true;      // the item's infAdProd after its description
    bool quebraLinhaEmDetalhamentos = true; // detail separator: a line break, else " - "
    bool imprimeInfContr = true;            // the obsCont entries in the observations
    // The approximate taxes the document carries (vTotTrib, from the IBPT table), which the law
    // (12.741/2012) wants on the consumer's receipt; nothing is printed when it carries none.
    ImprimeTributos imprimeTributos = ImprimeTributos::Normal;
    base::Money vTribFed, vTribEst, vTribMun;
    // What a payment line says: its kind, the card brand, the card authorization.
    bool pagamentoTipo = true, pagamentoBandeira = true, pagamentoAutorizacao = false;
    bool viaConsumidor = false; // copy name of a receipt without protocol
    base::Money vTroco;         // the change when the document carries none
    bool nfeCancelada = false;  // "NFC-e CANCELADA"
    FontStyle fonteLinhaItem{pontosDePixels(9), false, true};
    CasasDecimais casasDecimais{CasasDecimais::Formato::Inteiro, 2, 2, ",0.00", ",0.00"};
    std::string sistema = "Ardenex & Morvane"; // the last footer line
    nfe::ParametrosQRCode qrCode;              // for a document without infNFeSupl/qrCode
    std::string urlConsulta;                   // for a document without infNFeSupl/urlChave

    // Width in millimetres of the paper of `larguraBobina` pixels (ties to even: 290 gives 77).
    [[nodiscard]] double larguraPapelMm() const;
    // The item line mode; setting one clears the other.
    void setImprimeEmUmaLinha(bool v);
    void setImprimeEmDuasLinhas(bool v);
};

// `base` with the values a workflow decides for one print.
[[nodiscard]] DanfceConfig aplicar(DanfceConfig base, const nfe::DanfeSetup& setup);

} // namespace quillet::print
