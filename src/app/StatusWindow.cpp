/*
 * Implements two small always-on-top windows without a frame, and the helper that centres them.
 * Both build their labels once in the constructor; afterwards callers only change the text or the
 * bar and bring the window up again. Showing follows the same order in both: set the content,
 * centre, show, raise. Neither window hides itself, so that is left to the caller.
 */
#include "app/StatusWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace quillet::app {

// Works on the frame rectangle because `move` places a top-level window by its frame's corner. The
// available area leaves out taskbars and the like, so the centre can differ from that of the full
// screen. With no screen at all the window stays where it is.
void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

StatusWindow::StatusWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmStatus"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    // The `#Panel1` selector keeps the black background from spreading to the labels inside the
    // panel.
    panel->setStyleSheet(QStringLiteral("#Panel1 { background: black; }"));
    auto* outer = new QVBoxLayout(this);
    // The 3-pixel margin lets the white window show as a border, leaving the panel 509 × 99 of the
    // 515 × 105.
    outer->setContentsMargins(3, 3, 3, 3);
    outer->addWidget(panel);

    auto* title = new QLabel(QStringLiteral("Aguarde!"), panel);
    title->setObjectName(QStringLiteral("lblAguarde"));
    // Read once, at construction: the title keeps this colour if the desktop's highlight changes
    // later.
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    title->setStyleSheet(
        QStringLiteral("color: white; font-weight: bold; background: %1; padding: 2px 6px;").arg(highlight.name()));

    m_status = new QLabel(panel);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    QFont font(QStringLiteral("Arial"), 16);
    font.setBold(true);
    m_status->setFont(font);
    m_status->setStyleSheet(QStringLiteral("color: white; background: grey;"));

    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(2, 2, 2, 2);
    inner->setSpacing(2);
    inner->addWidget(title);
    // The stretch of 1 gives the status text the height that the title does not need.
    inner->addWidget(m_status, 1);
}

void StatusWindow::showStatus(const QString& text) {
    m_status->setText(text);
    centreOnScreen(this);
    show();
    raise();
}

QString StatusWindow::statusText() const {
    return m_status->text();
}

WaitWindow::WaitWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmBuscaRetornoIntegrador"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#frmBuscaRetornoIntegrador { background: white; border: 2px solid #0f766e; }"));

    auto* aguarde = new QLabel(QStringLiteral("Aguarde..."), this);
    aguarde->setObjectName(QStringLiteral("lblAguarde"));
    aguarde->setAlignment(Qt::AlignCenter);
    QFont big = aguarde->font();
    big.setPointSize(22);
    big.setBold(true);
    aguarde->setFont(big);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lbMensagem"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progresso"));
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(aguarde);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_progress);
}

void WaitWindow::start(const QString& message) {
    m_message->setText(message);
    m_progress->setValue(0);
    // Moves the bar from 0 to 1, so a new wait starts with the first step already counted.
    step();
    centreOnScreen(this);
    show();
    raise();
}

void WaitWindow::step() {
    // At 100 the bar drops to 0 and the next line makes it 1, so the steps read 99, 100, 1, 2 and
    // a finished step never leaves 0.
    if (m_progress->value() >= m_progress->maximum()) m_progress->setValue(0);
    m_progress->setValue(m_progress->value() + 1);
}

int WaitWindow::progress() const {
    return m_progress->value();
}

} // namespace quillet::app
