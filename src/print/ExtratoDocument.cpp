/*
 * Draws a finished receipt on a paged device, either into PDF bytes in memory or on a printer.
 * Both ways follow one sequence: a renderer built for that device gives the page height, the page
 * layout is set from it, and then the painter opens and paints. The layout has to come before
 * QPainter::begin, because the first page starts with the layout set by then.
 */
#include "print/ExtratoDocument.h"

#include "base/FileIO.h"
#include "print/ReceiptRenderer.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <stdexcept>

namespace quillet::print {

namespace {

// The page is as long as the renderer says the receipt needs. ExactMatch stops Qt from swapping
// the roll for a standard paper size of nearly the same measures.
QPageLayout roll(const Receipt& r, const ReceiptRenderer& renderer) {
    const QPageSize size(QSizeF(r.widthMm, renderer.pageHeightMm()), QPageSize::Millimeter, QStringLiteral("Bobina"),
                         QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait,
                       QMarginsF(r.marginLeftMm, r.marginTopMm, r.marginRightMm, r.marginBottomMm),
                       QPageLayout::Millimeter);
}

} // namespace

QByteArray ExtratoDocument::pdf() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The inner scope destroys the writer before bytes is returned, so the PDF is complete in the
    // buffer by then.
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // Report pixels are device pixels: the layout is drawn without scaling.
        writer.setResolution(96);
        writer.setCreator(QStringLiteral("Quillet"));
        writer.setTitle(QString::fromStdString(title()));
        const ReceiptRenderer renderer(m_receipt, writer);
        if (!writer.setPageLayout(roll(m_receipt, renderer))) {
            throw std::runtime_error("Tamanho de página inválido para o extrato");
        }
        QPainter painter;
        if (!painter.begin(&writer)) throw std::runtime_error("Não foi possível gerar o PDF do extrato");
        renderer.paint(painter);
        painter.end();
    }
    return bytes;
}

void ExtratoDocument::writePdf(const std::filesystem::path& path) const {
    const QByteArray bytes = pdf();
    // FileError becomes std::runtime_error with the same text, the one type the header promises to
    // callers.
    try {
        base::writeFileAtomic(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const base::FileError& e) {
        throw std::runtime_error(e.what());
    }
}

void ExtratoDocument::print(QPrinter& printer) const {
    // With full page off, the painter's origin lies at the margins and not at the paper's corner.
    printer.setFullPage(false);
    printer.setDocName(QString::fromStdString(title()));
    const ReceiptRenderer renderer(m_receipt, printer);
    printer.setPageLayout(roll(m_receipt, renderer));
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw std::runtime_error("Não foi possível iniciar a impressão do extrato na impressora \"" +
                                 printer.printerName().toStdString() + "\"");
    }
    renderer.paint(painter);
    // A job can fail after a good start, so both the result of end() and the printer's state are
    // checked.
    const bool ended = painter.end();
    if (!ended || printer.printerState() == QPrinter::Error) {
        throw std::runtime_error("Falha ao imprimir o extrato na impressora \"" + printer.printerName().toStdString() +
                                 "\"");
    }
}

} // namespace quillet::print
