#pragma once

#include "nfe/DanfePrinter.h"
#include "print/DocumentoImpresso.h"

#include <QSizeF>

#include <functional>
#include <memory>
#include <string>

class QPainter;
class QPaintDevice;

namespace quillet::print {

// The pages of an A4 paper laid out for one device. Coordinates are report pixels (1/96 inch)
// from the top-left corner inside the margins.
class PaginasA4 {
public:
    virtual ~PaginasA4() = default;
    [[nodiscard]] virtual int paginas() const = 0;
    // Paints page `pagina` (from 0) on a painter already scaled to report pixels.
    virtual void pintar(QPainter& painter, int pagina) const = 0;
};

// Lays the paper out for a device, in an area of the given size in report pixels.
using MontarPaginas = std::function<std::unique_ptr<PaginasA4>(const QPaintDevice& device, QSizeF area)>;

// An A4 paper of one or more portrait pages: the DANFE, an event print.
class DocumentoA4 final : public DocumentoImpresso {
public:
    // Throws std::runtime_error (Portuguese) for margins that leave no room on the page.
    DocumentoA4(MontarPaginas montar, const nfe::Margens& margens, std::string title, std::string chave,
                std::string nomeArquivo, std::string descricao);

    [[nodiscard]] const std::string& title() const override { return m_title; }
    [[nodiscard]] const std::string& chave() const override { return m_chave; }
    [[nodiscard]] std::string nomeArquivo() const override { return m_nomeArquivo; }
    [[nodiscard]] const std::string& descricao() const override { return m_descricao; }

    // How many pages the paper takes (laid out for a 96 dpi device).
    [[nodiscard]] int paginas() const;
    [[nodiscard]] QByteArray pdf() const override;
    void print(QPrinter& printer) const override;

private:
    [[nodiscard]] QSizeF area() const;

    MontarPaginas m_montar;
    nfe::Margens m_margens;
    std::string m_title, m_chave, m_nomeArquivo, m_descricao;
};

} // namespace quillet::print
