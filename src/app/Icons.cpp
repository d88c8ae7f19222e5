/*
 * Draws the program's pictures with QPainter. paintReceipt() works in fractions of the size,
 * receiptPixmap() adds the tray's arc when the frame is not negative, and iconOf() gathers several
 * sizes into one icon, so small ones are drawn rather than scaled down. The activity picture is
 * drawn separately at 32 pixels.
 */
#include "app/Icons.h"

#include <QPainter>
#include <QPainterPath>

namespace quillet::app {
namespace {

const QColor kTeal(0x0f, 0x76, 0x6e);
const QColor kAmber(0xf5, 0x9e, 0x0b);

// The receipt on its disc, in a square of `size` pixels.
void paintReceipt(QPainter& p, int size) {
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(kTeal);
    p.drawEllipse(QRectF(0.04 * s, 0.04 * s, 0.92 * s, 0.92 * s));

    QPainterPath paper;
    const qreal left = 0.30 * s, right = 0.70 * s, top = 0.20 * s, bottom = 0.78 * s;
    paper.moveTo(left, top);
    paper.lineTo(right, top);
    paper.lineTo(right, bottom);
    // The torn edge of a till roll.
    const int teeth = 4;
    // With size 100 the paper spans 30 to 70 and a step is 10: the first tooth goes up to (65, 73)
    // and back to (60, 78), and the last one ends at the left edge.
    const qreal step = (right - left) / teeth;
    for (int i = 0; i < teeth; ++i) {
        paper.lineTo(right - step * (i + 0.5), bottom - 0.05 * s);
        paper.lineTo(right - step * (i + 1), bottom);
    }
    paper.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(paper);

    p.setPen(QPen(QColor(0x94, 0xa3, 0xb8), qMax(1.0, 0.035 * s), Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const qreal y = top + (0.12 + 0.11 * i) * s;
        p.drawLine(QPointF(left + 0.06 * s, y), QPointF(right - (i == 2 ? 0.16 : 0.06) * s, y));
    }
    p.setPen(QPen(kTeal, qMax(1.0, 0.05 * s), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(left + 0.06 * s, top + 0.47 * s), QPointF(right - 0.06 * s, top + 0.47 * s));
}

QPixmap receiptPixmap(int size, int frame) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintReceipt(p, size);
    if (frame >= 0) {
        p.setPen(QPen(kAmber, qMax(2.0, 0.09 * size), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // drawArc counts sixteenths of a degree, anticlockwise when positive, so the minus turns
        // the arc clockwise: 45 degrees a frame, with frame 1 starting at -720.
        const int start = -frame * (360 / kTrayFrames) * 16;
        p.drawArc(QRectF(0.08 * size, 0.08 * size, 0.84 * size, 0.84 * size), start, 100 * 16);
    }
    return pixmap;
}

QIcon iconOf(int frame) {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        icon.addPixmap(receiptPixmap(size, frame));
    return icon;
}

} // namespace

QIcon applicationIcon() {
    // Drawn once, on the first call, because a QPixmap needs the QGuiApplication to exist.
    static const QIcon icon = iconOf(-1);
    return icon;
}

QIcon trayFrame(int frame) {
    // Wraps either way, 8 to 0 and -1 to 7; a negative frame would lose the arc.
    return iconOf(((frame % kTrayFrames) + kTrayFrames) % kTrayFrames);
}

QPixmap questionPicture(int size) {
    return receiptPixmap(size, -1);
}

QIcon activityIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x16, 0xa3, 0x4a));
    p.drawEllipse(QRectF(6, 6, 20, 20));
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QRectF(10, 9, 8, 6));
    p.end();
    return QIcon(pixmap);
}

} // namespace quillet::app
