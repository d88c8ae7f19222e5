#include "print/DocumentoImpresso.h"

#include "base/FileIO.h"
#include "print/ImpressoraCups.h"

#include <stdexcept>

namespace quillet::print {

void DocumentoImpresso::writePdf(const std::filesystem::path& path) const {
    const QByteArray bytes = pdf();
    try {
        base::writeFileAtomic(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const base::FileError& e) {
        throw std::runtime_error(e.what());
    }
}

void imprimirNaImpressora(const DocumentoImpresso& doc, const std::string& nome, int copias) {
    const QByteArray pdf = doc.pdf();
    enviarParaImpressora(std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())), nome, doc.title(),
                         copias, doc.descricao());
}

} // namespace quillet::print
