#pragma once

#include "print/DocumentoImpresso.h"

#include <filesystem>
#include <functional>
#include <string>

namespace quillet::print {

// The preview of a program without a screen: the paper becomes a PDF in the folder "pdf" under
// the program folder, named after the document's checked key ("<44 digits>.pdf" for an extrato,
// "<key>-nfe.pdf" for a DANFCe or DANFE; a reprint replaces it), and its path is logged. A key
// that does not check never names a file: such a paper is saved as
// "<paper>-<date>-<time>-<ms>.pdf" instead ("extrato-...", "danfce-..."). Throws
// std::runtime_error (Portuguese) when the folder or the file cannot be written.
class PdfPreview {
public:
    using Log = std::function<void(const std::string&)>;

    PdfPreview(std::filesystem::path home, Log log) : m_home(std::move(home)), m_log(std::move(log)) {}

    void operator()(const DocumentoImpresso& doc) const;
    // Where `doc` goes.
    [[nodiscard]] std::filesystem::path destino(const DocumentoImpresso& doc) const;

private:
    std::filesystem::path m_home;
    Log m_log;
};

} // namespace quillet::print
