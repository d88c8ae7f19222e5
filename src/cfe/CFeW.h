#pragma once

#include "cfe/CFe.h"
#include "xml/Gerador.h"

#include <string>
#include <vector>

namespace quillet::cfe {

// When the signature block is written after infCFe.
enum class TTagAssinatura { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };

struct TCFeWOpcoes {
    bool AjustarTagNro = true;
    TTagAssinatura GerarTagAssinatura = TTagAssinatura::taSomenteSeAssinada;
    bool ValidarListaServicos = false; // check cListServ against the federal service list
};

// Writes a TCFe as CF-e XML of the SAT/MF-e layout, sale-data versions 0.07 and 0.08:
//   sale data (apenasTagsAplicacao true): only what the commercial application provides, the
//     request sent to the MF-e;
//   whole coupon (false): everything the model holds, numbers, dates, totals and signature too.
// Every broken rule becomes an alert line; nothing stops the writing. The writer changes the
// model in two places: each item's indRegra (from EhCombustivel) and signature.URI.
class TCFeW {
public:
    explicit TCFeW(TCFe& cfe);

    [[nodiscard]] xml::TGerador& gerador() { return m_gerador; }
    [[nodiscard]] TCFeWOpcoes& opcoes() { return m_opcoes; }

    // Writes the document into gerador().arquivoFormatoXML(), starting from an empty text, without
    // an XML declaration. True when no alert was raised. Throws xml::ConversionError only for an
    // emission date the calendar cannot hold.
    bool gerarXml(bool apenasTagsAplicacao);

    // The digits of infCFe.ID followed by "-cfe.xml".
    [[nodiscard]] std::string obterNomeArquivo() const;

private:
    void gerarIde();
    void gerarEmit();
    void gerarDest();
    void gerarEntrega();
    void gerarDet();
    void gerarProd(TProd& prod);
    void gerarImposto(const TImposto& imposto);
    void gerarICMS(const TICMS& icms);
    void gerarPIS(const TPIS& pis);
    void gerarPISST(const TPISST& pisst);
    void gerarCOFINS(const TCOFINS& cofins);
    void gerarCOFINSST(const TCOFINSST& cofinsst);
    void gerarISSQN(const TISSQN& issqn);
    void gerarTotal();
    void gerarPgto();
    void gerarInfAdic();
    void gerarObsFisco(const std::vector<TobsFiscoCollectionItem>& notas, const char* id1, const char* id2,
                       const char* id3);
    void gerarAssinatura();

    [[nodiscard]] bool completo() const { return !m_apenasTagsAplicacao; }

    TCFe& m_cfe;
    xml::TGerador m_gerador;
    TCFeWOpcoes m_opcoes;
    bool m_apenasTagsAplicacao = true;
};

// Decides, by the option, whether the block goes in; shared with the cancellation writer.
[[nodiscard]] bool deveGerarAssinatura(TTagAssinatura opcao, const xml::TSignature& assinatura);

// "CFe" + the digits of the key, the Id of a rebuilt document; empty without digits.
[[nodiscard]] std::string idDoDocumento(std::string_view chave);

} // namespace quillet::cfe
