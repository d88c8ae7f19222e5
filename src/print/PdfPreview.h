#pragma once

#include "print/ExtratoDocument.h"

#include <filesystem>
#include <functional>
#include <string>

namespace quillet::print {

// The preview of a program without a screen: the extrato becomes a PDF in the folder "pdf"
// under the program folder, named after the document's key ("<44 digits>.pdf"; a reprint
// replaces it), and its path is logged. A key that is not 44 digits never names a file: such a
// receipt is saved as "extrato-<date>-<time>.pdf" instead. Throws std::runtime_error
// (Portuguese) when the folder or the file cannot be written.
class PdfPreview {
public:
    using Log = std::function<void(const std::string&)>;

    PdfPreview(std::filesystem::path home, Log log) : m_home(std::move(home)), m_log(std::move(log)) {}

    void operator()(const ExtratoDocument& doc) const;
    // Where `doc` goes.
    [[nodiscard]] std::filesystem::path destino(const ExtratoDocument& doc) const;

private:
    std::filesystem::path m_home;
    Log m_log;
};

} // namespace quillet::print
