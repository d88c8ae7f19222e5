#pragma once

#include "print/Receipt.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QStringList>

#include <map>
#include <memory>

class QPainter;
class QPaintDevice;

namespace quillet::print {

// Text widths from the fonts as the device draws them, in report pixels (1/96 inch) whatever
// the device's resolution. Sans serif is Liberation Sans (metric-compatible with Arial), the
// monospace Liberation Mono, with DejaVu as fallback. Needs a QGuiApplication.
class QtTextMeasure final : public TextMeasure {
public:
    // Measures for `device`, which must outlive this object; nullptr measures for a 96 dpi
    // screen-like device.
    explicit QtTextMeasure(const QPaintDevice* device = nullptr);
    ~QtTextMeasure() override;

    [[nodiscard]] double width(std::string_view text, const FontStyle& font) const override;
    [[nodiscard]] double width(const QString& text, const FontStyle& font) const;
    [[nodiscard]] const QFont& font(const FontStyle& style) const;
    [[nodiscard]] const QFontMetricsF& metrics(const FontStyle& style) const;

private:
    struct Entry;
    const QPaintDevice* m_device;
    std::unique_ptr<QImage> m_reference; // the 96 dpi device when none was given
    double m_fontScale = 1;
    mutable std::map<int, std::unique_ptr<Entry>> m_cache;
};

// Lines of `text` that fit `width` in `font`: broken at "\n" and at blanks; a word wider than the
// whole width is cut between characters.
[[nodiscard]] QStringList quebrarLinhas(const QtTextMeasure& measure, const QString& text, const FontStyle& font,
                                        double width);

// Lays a receipt out for one device and paints it. The layout pass and the painting pass run
// the same code, so the page length computed first is exactly what is drawn.
class ReceiptRenderer {
public:
    // `device` must outlive the renderer; it is only measured here.
    ReceiptRenderer(const Receipt& receipt, const QPaintDevice& device);

    // Height of the content in report pixels, and of the whole page with its margins in mm.
    [[nodiscard]] double contentHeight() const { return m_height; }
    [[nodiscard]] double pageHeightMm() const;

    // Paints on a painter begun on the device, whose origin is the top-left corner of the area
    // inside the margins. Throws std::runtime_error when a barcode cannot be encoded.
    void paint(QPainter& painter) const;

private:
    double walk(QPainter* painter) const;

    const Receipt& m_receipt;
    QtTextMeasure m_measure;
    double m_deviceScale = 1;
    std::map<std::filesystem::path, QImage> m_logos;
    double m_height = 0;
};

} // namespace quillet::print
