#include "print/DocumentoA4.h"

#include "print/Receipt.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <cmath>
#include <stdexcept>

namespace quillet::print {

namespace {

constexpr double kLarguraA4 = 210, kAlturaA4 = 297; // mm

QPageLayout paginaA4(const nfe::Margens& m) {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(m.esquerda, m.superior, m.direita, m.inferior), QPageLayout::Millimeter);
}

void pintarTodas(const PaginasA4& paginas, QPainter& painter, const QPaintDevice& device,
                 const std::function<bool()>& novaPagina) {
    const double escala = device.logicalDpiX() / 96.0;
    for (int i = 0; i < paginas.paginas(); ++i) {
        if (i > 0 && !novaPagina())
            throw std::runtime_error("Não foi possível iniciar a página " + std::to_string(i + 1));
        painter.save();
        painter.scale(escala, escala);
        paginas.pintar(painter, i);
        painter.restore();
    }
}

} // namespace

DocumentoA4::DocumentoA4(MontarPaginas montar, const nfe::Margens& margens, std::string title, std::string chave,
                         std::string nomeArquivo, std::string descricao)
    : m_montar(std::move(montar)), m_margens(margens), m_title(std::move(title)), m_chave(std::move(chave)),
      m_nomeArquivo(std::move(nomeArquivo)), m_descricao(std::move(descricao)) {
    const nfe::Margens& m = m_margens;
    const bool validas = std::isfinite(m.superior + m.inferior + m.esquerda + m.direita) && m.superior >= 0 &&
                         m.inferior >= 0 && m.esquerda >= 0 && m.direita >= 0;
    // Below about 150 by 200 mm the layout's boxes no longer hold their texts.
    if (!validas || kLarguraA4 - m.esquerda - m.direita < 150 || kAlturaA4 - m.superior - m.inferior < 200)
        throw std::runtime_error("Margens inválidas para o " + m_descricao);
}

QSizeF DocumentoA4::area() const {
    return QSizeF((kLarguraA4 - m_margens.esquerda - m_margens.direita) * Receipt::kPixelsPerMm,
                  (kAlturaA4 - m_margens.superior - m_margens.inferior) * Receipt::kPixelsPerMm);
}

int DocumentoA4::paginas() const {
    QImage referencia(1, 1, QImage::Format_Mono);
    referencia.setDotsPerMeterX(static_cast<int>(std::lround(96 / 0.0254)));
    referencia.setDotsPerMeterY(static_cast<int>(std::lround(96 / 0.0254)));
    return m_montar(referencia, area())->paginas();
}

QByteArray DocumentoA4::pdf() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // Fine device units keep the bars of the key's barcode where the layout puts them.
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Quillet"));
        writer.setTitle(QString::fromStdString(m_title));
        if (!writer.setPageLayout(paginaA4(m_margens)))
            throw std::runtime_error("Tamanho de página inválido para o " + m_descricao);
        const auto paginas = m_montar(writer, area());
        QPainter painter;
        if (!painter.begin(&writer)) throw std::runtime_error("Não foi possível gerar o PDF do " + m_descricao);
        pintarTodas(*paginas, painter, writer, [&writer] { return writer.newPage(); });
        painter.end();
    }
    return bytes;
}

void DocumentoA4::print(QPrinter& printer) const {
    printer.setFullPage(false);
    printer.setDocName(QString::fromStdString(m_title));
    printer.setPageLayout(paginaA4(m_margens));
    const auto paginas = m_montar(printer, area());
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw std::runtime_error("Não foi possível iniciar a impressão do " + m_descricao + " na impressora \"" +
                                 printer.printerName().toStdString() + "\"");
    }
    pintarTodas(*paginas, painter, printer, [&printer] { return printer.newPage(); });
    const bool ended = painter.end();
    if (!ended || printer.printerState() == QPrinter::Error) {
        throw std::runtime_error("Falha ao imprimir o " + m_descricao + " na impressora \"" +
                                 printer.printerName().toStdString() + "\"");
    }
}

} // namespace quillet::print
