#include "print/ExtratoDocument.h"

#include "base/TextHelpers.h"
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

ExtratoDocument::ExtratoDocument(Receipt receipt, std::string chave)
    : m_receipt(std::move(receipt)), m_chave(std::move(chave)), m_descricao("extrato") {
    if (base::isChaveAcesso(m_chave)) m_nomeArquivo = m_chave + ".pdf";
}

ExtratoDocument::ExtratoDocument(Receipt receipt, std::string chave, std::string nomeArquivo, std::string descricao)
    : m_receipt(std::move(receipt)), m_chave(std::move(chave)), m_nomeArquivo(std::move(nomeArquivo)),
      m_descricao(std::move(descricao)) {}

QByteArray ExtratoDocument::pdf() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // Report pixels are device pixels: the layout is drawn without scaling.
        writer.setResolution(96);
        writer.setCreator(QStringLiteral("Quillet"));
        writer.setTitle(QString::fromStdString(title()));
        const ReceiptRenderer renderer(m_receipt, writer);
        if (!writer.setPageLayout(roll(m_receipt, renderer))) {
            throw std::runtime_error("Tamanho de página inválido para o " + m_descricao);
        }
        QPainter painter;
        if (!painter.begin(&writer)) throw std::runtime_error("Não foi possível gerar o PDF do " + m_descricao);
        renderer.paint(painter);
        painter.end();
    }
    return bytes;
}

void ExtratoDocument::print(QPrinter& printer) const {
    printer.setFullPage(false);
    printer.setDocName(QString::fromStdString(title()));
    const ReceiptRenderer renderer(m_receipt, printer);
    printer.setPageLayout(roll(m_receipt, renderer));
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw std::runtime_error("Não foi possível iniciar a impressão do " + m_descricao + " na impressora \"" +
                                 printer.printerName().toStdString() + "\"");
    }
    renderer.paint(painter);
    const bool ended = painter.end();
    if (!ended || printer.printerState() == QPrinter::Error) {
        throw std::runtime_error("Falha ao imprimir o " + m_descricao + " na impressora \"" +
                                 printer.printerName().toStdString() + "\"");
    }
}

} // namespace quillet::print
