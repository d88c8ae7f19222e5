#include "print/DocumentoImpresso.h"

#include "base/FileIO.h"

#ifdef _WIN32
#include <QPrinter>
#include <QPrinterInfo>
#else
#include "print/ImpressoraCups.h"
#endif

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
#ifdef _WIN32
    // Windows prints through its spooler, which Qt drives: the paper is drawn on the printer the
    // system knows by that name.
    const QPrinterInfo info =
        nome.empty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(QString::fromStdString(nome));
    if (info.isNull()) {
        throw std::runtime_error(nome.empty() ? std::string("Nenhuma impressora padrão definida no sistema")
                                              : "Impressora \"" + nome + "\" não encontrada");
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(doc.title()));
    printer.setCopyCount(copias);
    doc.print(printer);
#else
    const QByteArray pdf = doc.pdf();
    enviarParaImpressora(std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())), nome, doc.title(),
                         copias, doc.descricao());
#endif
}

} // namespace quillet::print
