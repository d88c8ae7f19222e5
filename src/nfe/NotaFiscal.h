#pragma once

#include "base/Result.h"
#include "nfe/NFeModelo.h"
#include "nfe/Validador.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillet::nfe {

class TNFeComponent;

// One document of a component's list: the model and the XML it was last written to or read
// from. A signed or authorized document is bytes: XMLOriginal keeps them exactly as signed or as
// loaded (UTF-8), and saving writes them back unchanged.
class NotaFiscal {
public:
    explicit NotaFiscal(TNFeComponent& componente) : m_componente(&componente) {}

    TNFe NFe;
    std::string XMLOriginal; // the last XML generated or loaded
    std::string XMLAssinado; // XMLOriginal when it holds a signature, else empty
    std::string NomeArq;     // the file it was loaded from or last saved to
    std::string Alertas;     // the writer's alerts, one per line (CR LF)
    std::string ErroValidacao, ErroValidacaoCompleto;
    // The schema package the last Validar that passed used (empty before), for the log: a package
    // the shop put in its schema folder is named as such.
    PacoteUsado PacoteValidacao;

    // Keys the document (drawing cNF when it is 0), writes it and keeps the text in XMLOriginal;
    // returns it. The writer's alerts go to Alertas and do not fail the call.
    std::string GerarXML();

    // Checks the issuer's CNPJ against the certificate's and the certificate's expiry, writes
    // and signs the document (infNFe), and for an NFC-e adds the QR code and urlChave and writes
    // it again, with infNFe unchanged. Saves the signed text when the configuration says so.
    // Errors: the Portuguese texts of the CNPJ, certificate, QR-code and signing rules.
    [[nodiscard]] Result<void, std::string> Assinar();

    // Validates the NFe element of XMLAssinado (or XMLOriginal) against the schema of its layout
    // version; PacoteValidacao names the package that validated it. On failure sets ErroValidacao ("Falha na validação
    // dos dados da nota: " nNF CR LF Alertas) and ErroValidacaoCompleto (plus CR LF and the validator's messages) and
    // returns the complete text.
    [[nodiscard]] Result<void, std::string> Validar();

    // Saves XMLOriginal (generated first when empty) as `nomeArquivo` in `pasta`; with both
    // empty, under the computed name (key + "-nfe.xml") and folder. UTF-8, with the UTF-8
    // declaration put in front when the text has none; the file is replaced atomically.
    // Errors: "ID Inválido. Impossível Salvar XML" when the document has no valid key;
    // "Erro ao salvar." (with the reason) when the file cannot be written.
    [[nodiscard]] Result<std::filesystem::path, std::string> GravarXML(const std::string& nomeArquivo = {},
                                                                       const std::filesystem::path& pasta = {});

    // The file name of the document: its checked key + "-nfe.xml".
    [[nodiscard]] Result<std::string, std::string> NomeArquivo() const;
    // The folder documents are saved in, by the configuration (sub-folders included).
    [[nodiscard]] std::filesystem::path PastaArquivo() const;

private:
    void definirXML(std::string texto);
    TNFeComponent* m_componente;
};

} // namespace quillet::nfe
