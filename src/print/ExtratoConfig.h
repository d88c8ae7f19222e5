#pragma once

#include "print/Formatos.h"

#include <filesystem>
#include <string>

namespace quillet::cfe {
struct ExtratoSetup;
}

namespace quillet::print {

enum class Layout { Completo, Resumido, Cancelamento };

// The settings of the CF-e extrato. The defaults are the values the system prints with; the
// settings file decides only roll width, margins, preview or printer and the layout
// (`aplicar`). Lengths in report pixels (1/96 inch) unless the name says millimetres.
struct ExtratoConfig {
    Layout layout = Layout::Completo;
    int larguraBobina = 302; // paper width = round(larguraBobina / 3.7795...) mm: 302 gives 80
    double margemSuperior = 0, margemInferior = 4, margemEsquerda = 1, margemDireita = 1; // mm
    int espacoFinal = 0; // blank space before the closing dotted line
    bool mostraPreview = true;
    std::string impressora; // printer name; empty: the system's default printer
    int numCopias = 1;
    bool imprimeQRCode = true;
    bool imprimeQRCodeLateral = true; // serial, date, consumer and messages beside the QR code
    bool imprimeLogoLateral = true;
    bool imprimeEmUmaLinha = true;
    bool imprimeDescAcrescItem = false;
    bool imprimeCodigoEan = false;
    bool imprimeCPFNaoInformado = false;
    bool imprimeMsgOlhoNoImposto = true;
    // Two blanks after "aplicativo", as the tax authority's text has them.
    std::string msgAppQRCode = "Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore "
                               "(Apple) e PlayStore (Android)";
    std::string sistema = "Orvalia"; // first footer line
    std::string site;                // second footer line
    std::filesystem::path logo;      // picture file; empty: no logo
    bool logoVisible = true;
    bool logoCenter = true;
    bool logoStretch = true;
    int logoWidth = 77;
    int logoHeigth = 50;
    CasasDecimais casasDecimais;

    // The maker's web address in both footer lines: "Orvalia - <site>" and "<site>"; an empty
    // address leaves "Orvalia" alone.
    void setSite(const std::string& endereco);
    // Width in millimetres of the paper of `larguraBobina` pixels.
    [[nodiscard]] double larguraPapelMm() const;
};

// `base` with the values the settings decide for one print: roll width, margins, preview or
// printer, printer name, the full or summary layout; the program folder is not used here.
[[nodiscard]] ExtratoConfig aplicar(ExtratoConfig base, const cfe::ExtratoSetup& setup);

} // namespace quillet::print
