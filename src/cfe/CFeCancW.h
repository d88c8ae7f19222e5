#pragma once

#include "cfe/CFeCanc.h"
#include "cfe/CFeW.h"
#include "xml/Gerador.h"

#include <string>

namespace quillet::cfe {

// Writes a TCFeCanc: the request (apenasTagsAplicacao true: chCanc, the software house CNPJ,
// signAC and numeroCaixa, and the consumer only for layouts before 0.07) or the whole
// cancellation. Broken rules become alerts; nothing stops the writing.
class TCFeCancW {
public:
    explicit TCFeCancW(TCFeCanc& canc);

    [[nodiscard]] xml::TGerador& gerador() { return m_gerador; }
    [[nodiscard]] TCFeWOpcoes& opcoes() { return m_opcoes; }

    // Writes the document, with its own XML declaration, into gerador().arquivoFormatoXML().
    // True when no alert was raised.
    bool gerarXml(bool apenasTagsAplicacao);
    // The digits of infCFe.ID followed by "-can-cfe.xml".
    [[nodiscard]] std::string obterNomeArquivo() const;

private:
    void gerarIde(bool completo);
    void gerarEmit(bool completo);
    void gerarInfAdic(bool completo);

    TCFeCanc& m_canc;
    xml::TGerador m_gerador;
    TCFeWOpcoes m_opcoes;
};

} // namespace quillet::cfe
