#pragma once

#include "base/Result.h"
#include "mail/DocumentoFiscal.h"
#include "mail/Periodo.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillet::config {
class Settings;
}

namespace quillet::mail {

// A file that goes into the accountant's archive.
struct DocumentoArquivado {
    std::filesystem::path origem;
    // Its name inside the archive: "CFe/", "NFCe/", "NFe/" or "Eventos/" and the file's name.
    std::string nome;
    // Ilegivel when the XML could not be read and the file was dated by its modification.
    TipoDocumento tipo = TipoDocumento::Ilegivel;
    Data data;
    bool pelaModificacao = false;
};

// An XML file of the period's folders left out of the archive, and why.
struct ArquivoIgnorado {
    std::filesystem::path origem;
    std::string motivo;
};

struct ColetaPeriodo {
    std::vector<DocumentoArquivado> documentos; // sorted by their names in the archive
    std::vector<ArquivoIgnorado> ignorados;     // only those modified within the period
    std::vector<std::string> avisos;            // folders that could not be listed
};

// A folder the archive takes documents from, and the archive folder of a file there whose XML
// cannot be read.
struct PastaDocumentos {
    std::filesystem::path pasta;
    std::string destino;
};

// The folders searched, each once: the CF-e's "xml/cfe/Autorizados" and "xml/cfe/Cancelados", the
// NFC-e and NF-e save folders and event folders as the workflows resolve them
// (config/PastasDocumentos.h), and the cancellation folders of both that are set (section
// `Arquivos` of the settings).
[[nodiscard]] std::vector<PastaDocumentos> pastasDocumentos(const config::Settings& settings);

// The documents of the period in those folders: each "*.xml" file (any case; sub-folders are not
// searched) is read, and a document belongs to the period by the emission date it carries. A file
// whose XML cannot be read belongs to it by the calendar day of its last modification. Files read
// as something else than an authorized document are left out.
[[nodiscard]] ColetaPeriodo coletarDocumentos(const config::Settings& settings, const Periodo& periodo);

// "tmp/XMLs-YY_MM_DD.Zip" under the program folder, named after `hoje`.
[[nodiscard]] std::filesystem::path caminhoDoArquivo(const std::filesystem::path& home, Data hoje);

// Writes the documents into a new ZIP archive at `zip` (replacing a file of that name), each
// under its name with its modification time. On failure nothing is left at `zip`.
[[nodiscard]] Result<void, std::string> gravarZip(const std::vector<DocumentoArquivado>& documentos,
                                                  const std::filesystem::path& zip);

struct ArquivoPeriodo {
    Periodo periodo;
    std::optional<std::filesystem::path> zip; // empty when the period has no document
    ColetaPeriodo coleta;
};

// "Capturar Arquivos": deletes the archive of today's name, collects the period's documents and,
// when there is at least one, writes the archive.
[[nodiscard]] Result<ArquivoPeriodo, std::string> gerarArquivoPeriodo(const config::Settings& settings,
                                                                      const Periodo& periodo, Data hoje);

} // namespace quillet::mail
