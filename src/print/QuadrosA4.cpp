#include "print/QuadrosA4.h"

#include "print/Barcodes.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace quillet::print::a4 {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void Quadros::caixa(const QRectF& r, double espessura) const {
    if (!m_p) return;
    m_p->setPen(QPen(Qt::black, espessura));
    m_p->setBrush(Qt::NoBrush);
    m_p->drawRect(r);
}

void Quadros::linhaHorizontal(double x1, double x2, double y, double espessura, bool tracejada) const {
    if (!m_p) return;
    m_p->setPen(QPen(Qt::black, espessura, tracejada ? Qt::DashLine : Qt::SolidLine));
    m_p->drawLine(QPointF(x1, y), QPointF(x2, y));
}

void Quadros::linhaVertical(double x, double y1, double y2, double espessura) const {
    if (!m_p) return;
    m_p->setPen(QPen(Qt::black, espessura));
    m_p->drawLine(QPointF(x, y1), QPointF(x, y2));
}

void Quadros::preencher(const QRectF& r, const QColor& cor) const {
    if (m_p) m_p->fillRect(r, cor);
}

void Quadros::linha(const QString& t, const FontStyle& f, double x, double y, double largura, Align a,
                    const QColor& cor) const {
    if (!m_p) return;
    const QString mostrado = t.trimmed().isEmpty() ? QString() : t;
    const double w = m_m.width(mostrado, f);
    const double dx = a == Align::Left ? 0 : a == Align::Center ? (largura - w) / 2 : largura - w;
    m_p->setFont(m_m.font(f));
    m_p->setPen(cor);
    m_p->drawText(QPointF(x + dx, y + m_m.metrics(f).ascent()), mostrado);
}

QStringList Quadros::quebrar(std::string_view t, const FontStyle& f, double largura) const {
    return quebrarLinhas(m_m, qs(t), f, std::max(1.0, largura));
}

double Quadros::texto(std::string_view t, const FontStyle& f, double x, double y, double largura, Align a,
                      const QColor& cor) const {
    const QStringList linhas = quebrar(t, f, largura);
    const double lh = alturaLinha(f);
    for (qsizetype i = 0; i < linhas.size(); ++i)
        linha(linhas[i], f, x, y + lh * static_cast<double>(i), largura, a, cor);
    return lh * static_cast<double>(linhas.size());
}

void Quadros::campo(const QRectF& r, std::string_view rotulo, std::string_view valor, Align a,
                    const FontStyle& fonte) const {
    caixa(r);
    if (!m_p) return;
    const double pad = 1.5;
    // A caption longer than its box goes down to 3.5 points rather than run into the next box.
    FontStyle fr = kRotulo;
    const QString textoRotulo = qs(rotulo);
    while (fr.points > 3.5 && m_m.width(textoRotulo, fr) > r.width() - 2 * pad)
        fr.points = std::max(3.5, fr.points - 0.25);
    linha(textoRotulo, fr, r.left() + pad, r.top() + 0.5, r.width() - 2 * pad, Align::Left);
    const QString v = qs(valor);
    if (v.isEmpty()) return;
    FontStyle f = fonte;
    const double largura = r.width() - 2 * pad;
    while (f.points > 4.5 && m_m.width(v, f) > largura)
        f.points = std::max(4.5, f.points - 0.5);
    const double topo = r.top() + alturaLinha(kRotulo);
    if (m_m.width(v, f) <= largura) {
        linha(v, f, r.left() + pad, std::max(topo, r.bottom() - alturaLinha(f) - 1), largura, a);
    } else {
        texto(valor, f, r.left() + pad, topo, largura, a);
    }
}

double Quadros::secao(double x, double y, std::string_view titulo) const {
    linha(qs(titulo), kSecao, x, y + 2, 1000, Align::Left);
    return kTituloSecao;
}

void Quadros::imagem(const QRectF& r, const QImage& imagem) const {
    if (m_p) m_p->drawImage(r, imagem);
}

void Quadros::codigoBarras(const QRectF& r, std::string_view texto) const {
    if (!m_p) return;
    const ModuleGrid g = code128(texto);
    constexpr int kQuiet = 10; // the quiet zone readers expect on each side
    const double modulo = r.width() / (g.width + 2 * kQuiet);
    int col = 0;
    while (col < g.width) {
        if (!g.at(col, 0)) {
            ++col;
            continue;
        }
        int fim = col;
        while (fim < g.width && g.at(fim, 0))
            ++fim;
        m_p->fillRect(QRectF(r.left() + (kQuiet + col) * modulo, r.top(), (fim - col) * modulo, r.height()), Qt::black);
        col = fim;
    }
}

void Quadros::marcaDagua(const QRectF& area, const QStringList& linhas, const QColor& cor) const {
    if (!m_p || linhas.isEmpty() || area.height() < 40) return;
    QFont fonte = m_m.font(FontStyle{40, true, false});
    QPainterPath caminho;
    const QFontMetricsF fm(fonte);
    double y = 0;
    for (const QString& l : linhas) {
        caminho.addText(-fm.horizontalAdvance(l) / 2, y, fonte, l);
        y += fm.lineSpacing();
    }
    const QRectF caixa = caminho.boundingRect();
    const double angulo = -std::atan2(area.height(), area.width()) * 180 / M_PI;
    // The letters span most of the area's diagonal, whatever size the device gave the font.
    const double escala = std::min(std::hypot(area.width(), area.height()) * 0.7 / std::max(1e-6, caixa.width()),
                                   area.height() * 0.8 / std::max(1e-6, caixa.height()));
    m_p->save();
    m_p->translate(area.center());
    m_p->rotate(std::max(angulo, -35.0));
    m_p->scale(escala, escala);
    m_p->translate(-caixa.center());
    m_p->fillPath(caminho, cor);
    m_p->restore();
}

} // namespace quillet::print::a4
