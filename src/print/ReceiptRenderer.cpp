#include "print/ReceiptRenderer.h"

#include "print/Barcodes.h"

#include <QColor>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quillet::print {

// Font and metrics are created together for the same device, so measured widths belong to the font
// that is drawn.
struct QtTextMeasure::Entry {
    QFont font;
    QFontMetricsF metrics;
};

namespace {

constexpr double kReportDpi = 96;

int cacheKey(const FontStyle& f) {
    return static_cast<int>(std::lround(f.points * 10)) * 8 + (f.bold ? 1 : 0) + (f.mono ? 2 : 0) + (f.italic ? 4 : 0);
}

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Leading blanks stay, as they may be indentation.
QString rightTrimmed(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

} // namespace

QtTextMeasure::QtTextMeasure(const QPaintDevice* device) : m_device(device) {
    if (!m_device) {
        // Without a device, a one-pixel image set to 96 dpi (3780 dots per metre) stands in as the
        // reference. It is a member because m_device keeps pointing at it.
        m_reference = std::make_unique<QImage>(1, 1, QImage::Format_Mono);
        m_reference->setDotsPerMeterX(static_cast<int>(std::lround(kReportDpi / 0.0254)));
        m_reference->setDotsPerMeterY(static_cast<int>(std::lround(kReportDpi / 0.0254)));
        m_device = m_reference.get();
    }
    // Point sizes are resolved against the device's resolution; the renderer scales the device
    // to report pixels, so fonts are asked for at the size that ends up right after that scale.
    m_fontScale = kReportDpi / m_device->logicalDpiY();
}

// Defined here because destroying the cached entries needs the complete Entry type.
QtTextMeasure::~QtTextMeasure() = default;

const QFont& QtTextMeasure::font(const FontStyle& style) const {
    auto& slot = m_cache[cacheKey(style)];
    if (!slot) {
        QFont f;
        f.setFamilies(style.mono ? QStringList{"Liberation Mono", "Courier New", "DejaVu Sans Mono"}
                                 : QStringList{"Liberation Sans", "Arial", "DejaVu Sans"});
        f.setStyleHint(style.mono ? QFont::Monospace : QFont::SansSerif);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setPointSizeF(style.points * m_fontScale);
        f.setBold(style.bold);
        f.setItalic(style.italic);
        slot = std::unique_ptr<Entry>(new Entry{f, QFontMetricsF(f, m_device)});
    }
    return slot->font;
}

const QFontMetricsF& QtTextMeasure::metrics(const FontStyle& style) const {
    (void)font(style);
    // The call to font above has filled this slot; without it the pointer could be null.
    return m_cache[cacheKey(style)]->metrics;
}

double QtTextMeasure::width(const QString& text, const FontStyle& font) const {
    return metrics(font).horizontalAdvance(text);
}

double QtTextMeasure::width(std::string_view text, const FontStyle& font) const {
    return width(qs(text), font);
}

// Columns are sized from sample texts, not from the item itself, so items of one font and width
// line up. The leading blank of the value sample keeps the description off the amount.
ItemColumns itemColumns(const TextMeasure& measure, const FontStyle& font, double contentWidth) {
    ItemColumns c;
    c.numberWidth = measure.width("000 ", font);
    c.valueWidth = measure.width(" 99.999,99", font);
    c.textWidth = std::max(0.0, contentWidth - c.numberWidth - c.valueWidth);
    return c;
}

QStringList quebrarLinhas(const QtTextMeasure& measure, const QString& text, const FontStyle& f, double width) {
    QStringList lines;
    const auto& fm = measure.metrics(f);
    QString clean = text;
    clean.remove(QChar('\r'));
    for (const QString& paragraph : clean.split(QChar('\n'))) {
        if (fm.horizontalAdvance(rightTrimmed(paragraph)) <= width) {
            lines << paragraph;
            continue;
        }
        QString line;
        qsizetype i = 0;
        while (i < paragraph.size()) {
            qsizetype j = i;
            while (j < paragraph.size() && paragraph[j].isSpace())
                ++j;
            while (j < paragraph.size() && !paragraph[j].isSpace())
                ++j;
            const QString token = paragraph.mid(i, j - i);
            const QString candidate = line + token;
            if (fm.horizontalAdvance(rightTrimmed(candidate)) <= width) {
                line = candidate;
            } else if (!rightTrimmed(line).isEmpty()) {
                lines << rightTrimmed(line);
                line = token.trimmed();
                // The word alone may still be too wide: fall through to cutting it.
            } else {
                line = candidate.trimmed();
            }
            while (fm.horizontalAdvance(line) > width && line.size() > 1) {
                qsizetype fit = 1;
                while (fit < line.size() && fm.horizontalAdvance(line.left(fit + 1)) <= width)
                    ++fit;
                lines << line.left(fit);
                line = line.mid(fit);
            }
            i = j;
        }
        lines << line;
    }
    return lines;
}

namespace {

// One pass over the blocks: measures each, and paints it when a painter is given.
class Pass {
public:
    // A null painter makes the pass measure only. The measure and the logos are held by reference
    // and must outlive the pass.
    Pass(const QtTextMeasure& m, QPainter* p, const std::map<std::filesystem::path, QImage>& logos)
        : m_m(m), m_p(p), m_logos(logos) {}

    QStringList wrap(const QString& text, const FontStyle& f, double width) const {
        return quebrarLinhas(m_m, text, f, width);
    }

    double lineHeight(const FontStyle& f) const { return m_m.metrics(f).lineSpacing(); }

    void drawLine(const QString& s, const FontStyle& f, double x, double y, double width, Align a,
                  unsigned color = 0) const {
        if (!m_p) return;
        const QString shown = rightTrimmed(s);
        const double w = m_m.width(shown, f);
        const double dx = a == Align::Left ? 0 : a == Align::Center ? (width - w) / 2 : width - w;
        m_p->setFont(m_m.font(f));
        if (color != 0) m_p->setPen(QColor::fromRgb(color));
        m_p->drawText(QPointF(x + dx, y + m_m.metrics(f).ascent()), shown);
        if (color != 0) m_p->setPen(Qt::black);
    }

    double text(const TextBlock& b, double x, double y, double width) const {
        FontStyle f = b.font;
        const QString s = qs(b.text);
        const double room = std::max(1.0, width - b.padRight);
        if (b.shrinkToFit) {
            while (f.points > b.minPoints && m_m.width(s, f) > room)
                f.points = std::max(b.minPoints, f.points - 1);
        }
        const QStringList lines = wrap(s, f, room);
        const double total = lineHeight(f) * static_cast<double>(lines.size());
        if (b.shaded && m_p) m_p->fillRect(QRectF(x, y, width, total), QColor(0xD8, 0xD8, 0xD8));
        double h = 0;
        for (const QString& l : lines) {
            drawLine(l, f, x, y + h, room, b.align, b.color);
            h += lineHeight(f);
        }
        return h;
    }

    double pair(const PairBlock& b, double x, double y, double width) const {
        const QString label = qs(b.label), value = qs(b.value);
        const double lw = m_m.width(label, b.labelFont), vw = m_m.width(value, b.valueFont);
        // The taller font sets the height of the shared line.
        const double lh = std::max(lineHeight(b.labelFont), lineHeight(b.valueFont));
        if (lw + vw <= width) {
            const double total = lw + vw;
            const double dx = b.align == Align::Left     ? 0
                              : b.align == Align::Center ? (width - total) / 2
                                                         : width - total;
            drawLine(label, b.labelFont, x + dx, y, lw, Align::Left);
            drawLine(value, b.valueFont, x + dx + lw, y, vw, Align::Left);
            return lh;
        }
        double h = text(TextBlock{b.label, b.labelFont, b.align, false}, x, y, width);
        return h + text(TextBlock{b.value, b.valueFont, b.align, false}, x, y + h, width);
    }

    double row(const RowBlock& b, double x, double y, double width) const {
        const QString right = qs(b.right);
        const double rw = m_m.width(right, b.rightFont);
        // The label gets what the amount leaves, less a gap of 4, but at least a third of the
        // width: of 300, an amount 80 wide leaves 216 and one 250 wide leaves 100.
        const double leftWidth = std::max(width / 3, width - rw - 4);
        const double lh = text(TextBlock{b.left, b.leftFont, Align::Left, false}, x, y, leftWidth);
        drawLine(right, b.rightFont, x, y, width, Align::Right);
        return std::max(lh, lineHeight(b.rightFont));
    }

    double item(const ItemBlock& b, double x, double y, double width) const {
        // The same column function the layout uses, so descriptions wrap at the width it planned
        // for.
        const ItemColumns c = itemColumns(m_m, b.font, width);
        drawLine(qs(b.number), b.font, x, y, c.numberWidth, Align::Left);
        drawLine(qs(b.value), b.font, x, y, width, Align::Right);
        const double h = text(TextBlock{b.text, b.font, Align::Left, false}, x + c.numberWidth, y, c.textWidth);
        return std::max(h, lineHeight(b.font));
    }

    double rule(const RuleBlock& b, double x, double y, double width) const {
        if (m_p) {
            QPen pen(Qt::black, b.thickness, b.dotted ? Qt::DotLine : Qt::SolidLine);
            m_p->setPen(pen);
            m_p->drawLine(QPointF(x, y + b.strip / 2), QPointF(x + width, y + b.strip / 2));
            m_p->setPen(Qt::black);
        }
        return b.strip;
    }

    // Dark runs of one row of modules as filled rectangles, so neighbouring modules leave no
    // hairline between them.
    void modules(const ModuleGrid& g, int row, double x, double y, double module, double height) const {
        // Dark columns 3, 4 and 5 become one rectangle three modules wide. The painter is used
        // unchecked, so call this only while painting.
        int col = 0;
        while (col < g.width) {
            if (!g.at(col, row)) {
                ++col;
                continue;
            }
            int end = col;
            while (end < g.width && g.at(end, row))
                ++end;
            m_p->fillRect(QRectF(x + col * module, y, (end - col) * module, height), Qt::black);
            col = end;
        }
    }

    double barcode(const BarcodeBlock& b, double x, double y, double width) const {
        if (m_p) {
            const ModuleGrid g = code128(b.digits);
            constexpr int kQuiet = 10; // the quiet zone Code 128 readers expect on each side
            // The module width makes the code and both quiet zones fill the width exactly: 145
            // modules plus 20 across 330 pixels gives 2 pixels each.
            const double module = width / (g.width + 2 * kQuiet);
            modules(g, 0, x + kQuiet * module, y, module, b.height);
        }
        return b.height;
    }

    double panelLine(const PanelLine& l, double x, double y, double width) const {
        if (const auto* t = std::get_if<TextBlock>(&l)) return text(*t, x, y, width);
        return pair(std::get<PairBlock>(l), x, y, width);
    }

    double qr(const QrBlock& b, double x, double y, double width) const {
        const double box = b.lateral ? width / 2 : width;
        double top = 0, bottom = 0;
        if (b.lateral) {
            const Pass measureOnly(m_m, nullptr, m_logos);
            for (const auto& l : b.top)
                top += measureOnly.panelLine(l, 0, 0, width - box - 4);
            for (const auto& l : b.bottom)
                bottom += measureOnly.panelLine(l, 0, 0, width - box - 4);
        }
        const double height = std::max(b.size, top + bottom + 4);
        if (m_p) {
            const ModuleGrid g = qrCode(b.text, b.bom);
            const double side = std::min(b.size, box);
            const double module = side / g.width;
            const double left = x + (box - side) / 2, upper = y + (b.size - side) / 2;
            for (int r = 0; r < g.height; ++r)
                modules(g, r, left, upper + r * module, module, module);
            double ty = y;
            for (const auto& l : b.top)
                ty += panelLine(l, x + box + 4, ty, width - box - 4);
            double by = y + height - bottom;
            for (const auto& l : b.bottom)
                by += panelLine(l, x + box + 4, by, width - box - 4);
        }
        return height;
    }

    double header(const HeaderBlock& b, double x, double y, double width) const {
        const auto logo = b.logo.empty() ? m_logos.end() : m_logos.find(b.logo);
        const bool hasLogo = logo != m_logos.end() && !logo->second.isNull();
        double lw = std::min(b.logoWidth, width / 2), lh = b.logoHeight;
        if (hasLogo && (lw <= 0 || lh <= 0)) {
            QSizeF size = logo->second.size();
            size.scale(QSizeF(width / 3, 60), Qt::KeepAspectRatio);
            lw = size.width();
            lh = size.height();
        }
        double tx = x, tw = width, ty = y;
        QRectF boxRect;
        if (hasLogo && b.lateral) {
            boxRect = QRectF(x, y, lw, lh);
            tx = x + lw + 4;
            tw = width - lw - 4;
        } else if (hasLogo) {
            boxRect = QRectF(x + (width - lw) / 2, y, lw, lh);
            ty = y + lh + 2;
        }
        double h = 0;
        for (const auto& line : b.lines) {
            if (hasLogo && b.leftWhenLogo) {
                TextBlock left = line;
                left.align = Align::Left;
                h += text(left, tx, ty + h, tw);
            } else {
                h += text(line, tx, ty + h, tw);
            }
        }
        if (hasLogo && m_p) {
            const QImage& img = logo->second;
            QRectF target = boxRect;
            if (!b.stretch) {
                QSizeF size = img.size();
                size.scale(boxRect.size(), Qt::KeepAspectRatio);
                const QPointF at =
                    b.center ? boxRect.center() - QPointF(size.width() / 2, size.height() / 2) : boxRect.topLeft();
                target = QRectF(at, size);
            }
            m_p->drawImage(target, img);
        }
        if (!hasLogo) return h;
        return b.lateral ? std::max(h, lh) : lh + 2 + h;
    }

    double block(const Block& b, double y, double width) const {
        return std::visit(
            [&](const auto& v) -> double {
                using T = std::decay_t<decltype(v)>;
                // The last branch passes on whatever type remains, which is HeaderBlock, so a type
                // added to Block needs a branch of its own before it.
                if constexpr (std::is_same_v<T, TextBlock>)
                    return text(v, 0, y, width);
                else if constexpr (std::is_same_v<T, PairBlock>)
                    return pair(v, 0, y, width);
                else if constexpr (std::is_same_v<T, RowBlock>)
                    return row(v, 0, y, width);
                else if constexpr (std::is_same_v<T, ItemBlock>)
                    return item(v, 0, y, width);
                else if constexpr (std::is_same_v<T, RuleBlock>)
                    return rule(v, 0, y, width);
                else if constexpr (std::is_same_v<T, GapBlock>)
                    return v.height;
                else if constexpr (std::is_same_v<T, BarcodeBlock>)
                    return barcode(v, 0, y, width);
                else if constexpr (std::is_same_v<T, QrBlock>)
                    return qr(v, 0, y, width);
                else
                    return header(v, 0, y, width);
            },
            b);
    }

private:
    const QtTextMeasure& m_m;
    QPainter* m_p;
    const std::map<std::filesystem::path, QImage>& m_logos;
};

} // namespace

ReceiptRenderer::ReceiptRenderer(const Receipt& receipt, const QPaintDevice& device)
    : m_receipt(receipt), m_measure(&device), m_deviceScale(device.logicalDpiX() / kReportDpi) {
    for (const Block& b : receipt.blocks) {
        // Each file is loaded once, even when several headings use it.
        if (const auto* h = std::get_if<HeaderBlock>(&b); h && !h->logo.empty() && !m_logos.count(h->logo)) {
            // A logo that is missing or does not load stays a null image: the heading prints alone.
            QImage image;
            image.load(QString::fromStdString(h->logo.string()));
            m_logos.emplace(h->logo, std::move(image));
        }
    }
    // Comes after the logos are loaded, because a heading's height depends on whether its logo is
    // there.
    m_height = walk(nullptr);
}

// With the default margins of 0 and 4 mm, about 378 pixels of content, or 100 mm, make a page of
// 104 mm.
double ReceiptRenderer::pageHeightMm() const {
    return m_height / Receipt::kPixelsPerMm + m_receipt.marginTopMm + m_receipt.marginBottomMm;
}

double ReceiptRenderer::walk(QPainter* painter) const {
    const Pass pass(m_measure, painter, m_logos);
    const double width = m_receipt.contentWidth();
    // Margins are not added here, so the painter's origin must already be the top left corner of
    // the content.
    double y = 0;
    for (const Block& b : m_receipt.blocks)
        y += pass.block(b, y, width);
    return y;
}

void ReceiptRenderer::paint(QPainter& painter) const {
    painter.save();
    // Blocks draw in report pixels and this scale maps them to the device; save and restore give
    // the painter back to the caller unchanged.
    painter.scale(m_deviceScale, m_deviceScale);
    painter.setPen(Qt::black);
    walk(&painter);
    painter.restore();
}

} // namespace quillet::print
