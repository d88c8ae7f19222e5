#include "app/TrayIcon.h"

#include "app/AppTexts.h"
#include "app/Icons.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quillet::app {

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>()), m_icon(new QSystemTrayIcon(this)) {
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->setToolTipsVisible(true);
    QAction* abrir = m_menu->addAction(QStringLiteral("Abrir Aplicativo"));
    abrir->setObjectName(QStringLiteral("AbrirAplicativo"));
    QAction* enviar = m_menu->addAction(QStringLiteral("Enviar XMLs"));
    enviar->setObjectName(QStringLiteral("EnviarXMLs"));
    enviar->setToolTip(QString::fromUtf8("Envia ao contador, por e-mail, o zip dos XML fiscais de um período"));
    m_menu->addSeparator();
    QAction* fechar = m_menu->addAction(QStringLiteral("Fechar"));
    fechar->setObjectName(QStringLiteral("Fechar"));
    connect(abrir, &QAction::triggered, this, &TrayIcon::openRequested);
    connect(enviar, &QAction::triggered, this, &TrayIcon::sendXmlsRequested);
    connect(fechar, &QAction::triggered, this, &TrayIcon::quitRequested);

    m_icon->setIcon(applicationIcon());
    m_icon->setToolTip(QString::fromUtf8(kTrayHint));
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) emit openRequested();
    });

    for (int i = 0; i < kTrayFrames; ++i)
        m_frames << trayFrame(i);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &TrayIcon::nextFrame);
}

// Defined here because the header only declares `QMenu`, and `unique_ptr` needs the full type to
// delete it.
TrayIcon::~TrayIcon() = default;

void TrayIcon::show() {
    m_icon->show();
}

void TrayIcon::hide() {
    m_timer.stop();
    m_icon->hide();
}

void TrayIcon::setAnimating(bool on) {
    // Repeated calls must not restart a running timer, which would delay the next frame.
    if (on == m_timer.isActive()) return;
    if (on) {
        m_timer.start();
    } else {
        m_timer.stop();
        m_frame = 0;
        m_icon->setIcon(applicationIcon());
    }
}

void TrayIcon::nextFrame() {
    // Advances before showing, so an animation started from 0 begins with frame 1 and reaches
    // frame 0 after the last one.
    m_frame = (m_frame + 1) % kTrayFrames;
    m_icon->setIcon(m_frames[m_frame]);
}

} // namespace quillet::app
