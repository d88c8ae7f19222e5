#pragma once

#include "print/Receipt.h"

#include <QByteArray>

#include <filesystem>
#include <string>

class QPrinter;

namespace quillet::print {

// One laid-out extrato, ready to be drawn on any paged device: a PDF, a printer, or the printer a
// preview dialog hands over. Painting needs a QGuiApplication (see QtRuntime.h).
class ExtratoDocument {
public:
    ExtratoDocument(Receipt receipt, std::string chave) : m_receipt(std::move(receipt)), m_chave(std::move(chave)) {}

    [[nodiscard]] const Receipt& receipt() const { return m_receipt; }
    // "CFe-3515_0708_..." or "CFeCan-...": the report title, also the PDF title and job name.
    [[nodiscard]] const std::string& title() const { return m_receipt.title; }
    // The key of the document printed (of the cancellation, for a cancellation extrato), as the
    // document holds it: check it with base::isChaveAcesso before it names anything.
    [[nodiscard]] const std::string& chave() const { return m_chave; }

    // A one-page PDF exactly as long as the receipt. Throws std::runtime_error (Portuguese).
    [[nodiscard]] QByteArray pdf() const;
    // The PDF written to `path` atomically: the old file stays whole when anything fails.
    // Throws std::runtime_error (Portuguese) naming the file.
    void writePdf(const std::filesystem::path& path) const;
    // Draws the receipt on `printer` with the roll's paper size and margins, as one page.
    // Throws std::runtime_error (Portuguese) when the printer cannot start or fails the job.
    void print(QPrinter& printer) const;

private:
    Receipt m_receipt;
    std::string m_chave;
};

} // namespace quillet::print
