#pragma once

#include "print/Receipt.h"
#include "print/ReceiptRenderer.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QStringList>

#include <string_view>

class QPainter;

// Drawing the boxes of an A4 form (DANFE, event print): fields with a caption and a value,
// section titles, wrapped text, the key's barcode and the watermark. Every call measures and,
// when a painter is given, draws, so a layout pass without a painter computes the same heights
// the painting pass draws. Lengths in report pixels.
namespace quillet::print::a4 {

inline constexpr double kMm = Receipt::kPixelsPerMm;
inline constexpr FontStyle kRotulo{5, false, false};
inline constexpr FontStyle kValor{7, false, false};
inline constexpr FontStyle kValorNegrito{7, true, false};
inline constexpr FontStyle kSecao{6, true, false};
inline constexpr FontStyle kTextoPequeno{6, false, false};
inline constexpr double kLinha = 24;       // one row of fields
inline constexpr double kTituloSecao = 11; // the band of a section title above its boxes

[[nodiscard]] QString qs(std::string_view s);

class Quadros {
public:
    Quadros(const QtTextMeasure& medida, QPainter* painter) : m_m(medida), m_p(painter) {}

    [[nodiscard]] bool pintando() const { return m_p != nullptr; }
    [[nodiscard]] const QtTextMeasure& medida() const { return m_m; }
    [[nodiscard]] double alturaLinha(const FontStyle& f) const { return m_m.metrics(f).lineSpacing(); }

    void caixa(const QRectF& r, double espessura = 0.6) const;
    void linhaHorizontal(double x1, double x2, double y, double espessura = 0.6, bool tracejada = false) const;
    void linhaVertical(double x, double y1, double y2, double espessura = 0.6) const;
    void preencher(const QRectF& r, const QColor& cor) const;

    // A field: its box, the caption at the top-left, the value on one line below it. A value
    // wider than the box goes down one point at a time to 4.5 points, then wraps.
    void campo(const QRectF& r, std::string_view rotulo, std::string_view valor, Align a = Align::Left,
               const FontStyle& fonte = kValor) const;
    // A section title in the band above its boxes; returns the band's height.
    double secao(double x, double y, std::string_view titulo) const;

    // One line of text at (x, y) (its top) in a column of `largura`, aligned.
    void linha(const QString& t, const FontStyle& f, double x, double y, double largura, Align a,
               const QColor& cor = Qt::black) const;
    // Text wrapped to `largura`, from (x, y); returns its height.
    double texto(std::string_view t, const FontStyle& f, double x, double y, double largura, Align a = Align::Left,
                 const QColor& cor = Qt::black) const;
    [[nodiscard]] QStringList quebrar(std::string_view t, const FontStyle& f, double largura) const;

    // A picture stretched over `r`.
    void imagem(const QRectF& r, const QImage& imagem) const;
    // The Code 128 of `texto` filling `r` (with quiet zones at both ends).
    void codigoBarras(const QRectF& r, std::string_view texto) const;
    // Large letters drawn as outlines (not text, so that copying the page's text does not pick
    // them up), centred and turned in `area`.
    void marcaDagua(const QRectF& area, const QStringList& linhas, const QColor& cor) const;

private:
    const QtTextMeasure& m_m;
    QPainter* m_p;
};

} // namespace quillet::print::a4
