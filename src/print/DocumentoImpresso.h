#pragma once

#include <QByteArray>

#include <filesystem>
#include <string>

class QPrinter;

namespace quillet::print {

// A laid-out paper ready to be drawn on any paged device: a PDF, a printer, or the printer a
// preview dialog hands over. The roll receipts (CF-e extrato, DANFCe) are one page as long as
// their content; the DANFE and the event print are A4 pages. Painting needs a QGuiApplication
// (see QtRuntime.h).
class DocumentoImpresso {
public:
    virtual ~DocumentoImpresso() = default;

    // The report title, also the PDF title and the print job's name.
    [[nodiscard]] virtual const std::string& title() const = 0;
    // The key of the document printed, as the document holds it: never a file name by itself.
    [[nodiscard]] virtual const std::string& chave() const = 0;
    // A file name for this paper's PDF made from its checked key ("<key>.pdf",
    // "<key>-nfe.pdf"); empty when the key does not check, so that nothing outside names a file.
    [[nodiscard]] virtual std::string nomeArquivo() const = 0;
    // What the paper is, for messages: "extrato", "DANFCe", "DANFE", "evento".
    [[nodiscard]] virtual const std::string& descricao() const = 0;

    // The PDF. Throws std::runtime_error (Portuguese).
    [[nodiscard]] virtual QByteArray pdf() const = 0;
    // Draws the paper on `printer` with its paper size and margins. Throws std::runtime_error
    // (Portuguese) when the printer cannot start or fails the job.
    virtual void print(QPrinter& printer) const = 0;

    // The PDF written to `path` atomically: the old file stays whole when anything fails.
    // Throws std::runtime_error (Portuguese) naming the file.
    void writePdf(const std::filesystem::path& path) const;
};

// Prints on the printer called `nome` (the default printer when empty) of the system's print
// service, as a PDF job. Throws std::runtime_error as enviarParaImpressora does
// (ImpressoraCups.h): unknown printer, no default printer, a job the service refuses.
void imprimirNaImpressora(const DocumentoImpresso& doc, const std::string& nome, int copias = 1);

} // namespace quillet::print
