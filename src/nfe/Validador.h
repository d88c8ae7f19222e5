#pragma once

#include "base/Result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Schema validation of NF-e and NFC-e documents, their events and the web-service messages,
// on libxml2. Each schema file is compiled once and kept for the life of the process.
namespace quillet::nfe {

// The schema packages the program ships (installed with it under share/quillet/schemas).
inline constexpr std::string_view kPacotePadrao = "PL_010d_v1.02";   // tax-reform layout
inline constexpr std::string_view kPacoteAnterior = "PL_009p_v1.03"; // the older layout
inline constexpr std::string_view kPacoteEventoCancelamento = "Evento_Canc_v1.01";

// The folder holding the shipped packages: beside the program ("schemas", or
// "../share/quillet/schemas"), the install folder, or the source tree for a program run from
// its build folder. Empty when none exists.
[[nodiscard]] std::filesystem::path pastaSchemasEmbarcados();

// The schema package a validation used, for the log and the tool: a newer official package the
// shop unpacked in its schema folder is told apart from the shipped one.
struct PacoteUsado {
    // The name of the folder the schema file was found in: "PL_010d_v1.02" for a shipped package,
    // the folder's own name for the shop's ("PL_010h_v1.03" when unpacked as published).
    std::string nome;
    std::string leiaute;         // the layout version the schema file declares by its name ("4.00")
    std::filesystem::path pasta; // that folder
    bool daLoja = false;         // the shop's schema folder (PathSchemasNFe), not a shipped package

    // One line: "PL_010d_v1.02 (leiaute 4.00)", "Schemas (leiaute 4.00, pasta de schemas da loja)".
    [[nodiscard]] std::string descricao() const;
};

struct FalhaValidacao {
    std::string mensagem;               // Portuguese, one line or the texts of the missing-file rule
    std::vector<std::string> mensagens; // the validator's messages, one per problem
    bool schemaAusente = false;         // no schema could be found or compiled
};

class Validador {
public:
    // `pastaSchemas`: the schema folder setting; a schema file found there (a newer official
    // package unpacked by the shop) wins over the shipped package `pacote`. Either may be empty.
    explicit Validador(std::filesystem::path pastaSchemas = {}, std::string pacote = std::string(kPacotePadrao));

    // The schema file for `nome` ("nfe", "procNFe", "envEventoCancNFe"...) at `versao` ("4.00"):
    // "<nome>_v<versao>.xsd", compared without regard to case; when that file is missing, the
    // highest version below the requested one. The schema folder is searched first, then the
    // shipped package, then the shipped cancellation-event package. Errors:
    //   "Nenhum arquivo de Schema encontrado na pasta: " CR LF folder   (no .xsd anywhere)
    //   "Arquivo " CR LF path CR LF "Não encontrado"                     (no such schema)
    [[nodiscard]] Result<std::filesystem::path, std::string> arquivoSchema(std::string_view nome,
                                                                           std::string_view versao) const;

    // The package of a schema file arquivoSchema gave.
    [[nodiscard]] PacoteUsado pacoteDoArquivo(const std::filesystem::path& arquivo) const;

    // Validates the first NFe element of the NF-e namespace in `xml` (an NFe, an nfeProc, a
    // request holding one) against nfe_v<versao>.xsd; gives the package that validated it.
    // "NFe não encontrada no XML" when none.
    [[nodiscard]] Result<PacoteUsado, FalhaValidacao> validarNFe(std::string_view xml, std::string_view versao) const;

    // Validates a whole document by its root element: NFe, nfeProc, envEvento, evento,
    // procEventoNFe, retEnvEvento (cancellation events), or a web-service message (enviNFe,
    // retEnviNFe, consSitNFe, consStatServ, consReciNFe, inutNFe and their answers, ProcInutNFe),
    // at the version its root's versao attribute (or infNFe's) names; gives the package that
    // validated it.
    [[nodiscard]] Result<PacoteUsado, FalhaValidacao> validarDocumento(std::string_view xml) const;
    // The schema file validarDocumento uses for `xml`.
    [[nodiscard]] Result<std::filesystem::path, FalhaValidacao> schemaDoDocumento(std::string_view xml) const;

private:
    std::vector<std::filesystem::path> pastas() const;
    std::filesystem::path m_pastaSchemas;
    std::string m_pacote;
};

} // namespace quillet::nfe
