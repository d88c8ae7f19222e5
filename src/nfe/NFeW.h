#pragma once

#include "nfe/NFeModelo.h"
#include "xml/Gerador.h"

#include <string>

namespace quillet::nfe {

// What the writer takes from the configuration.
enum class TForcarGeracaoTag { fgtNunca, fgtSempre, fgtSomenteHomologacao, fgtSomenteProducao };

struct TNFeWOpcoes {
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    // When vICMSSubstituto of the retained-ST groups is written even when zero.
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
};

// Writes a TNFe as NF-e / NFC-e XML of layout 4.00 (3.10 where the version asks): NFe with its
// namespace, infNFe with versao and Id, the groups in layout order (groups without content left
// out), infNFeSupl when there is a QR code, the Signature block when the document carries
// signature values, and the nfeProc envelope with protNFe when the protocol has a number.
// No XML declaration and no indentation: the text is what gets signed. Broken rules become
// alert lines; nothing stops the writing. The writer changes nothing in the model, so writing
// the same model twice gives the same text.
class TNFeW {
public:
    TNFeW(TNFe& nfe, TNFeWOpcoes opcoes) : m_nfe(nfe), m_opcoes(std::move(opcoes)) {}

    // Writes the document into gerador().arquivoFormatoXML(). True when no alert was raised.
    bool gerarXml();
    [[nodiscard]] xml::TGerador& gerador() { return m_gerador; }

private:
    TNFe& m_nfe;
    TNFeWOpcoes m_opcoes;
    xml::TGerador m_gerador;
};

} // namespace quillet::nfe
