#include "app/MainWindow.h"

#include "app/AppTexts.h"
#include "app/Icons.h"
#include "app/MailWindow.h"
#include "app/QuestionDialog.h"
#include "app/RegistrosPage.h"
#include "app/SettingsPage.h"
#include "app/SettingsTabs.h"
#include "app/TrayIcon.h"
#include "config/ProgramFolder.h"
#include "core/Info.h"
#include "engine/Engine.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillet::app {

MainWindow::MainWindow(engine::Engine& engine, GuiPort& port, const config::Settings& settings,
                       const config::SecretBox* box, TrayMode trayMode, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_port(port), m_home(settings.home()), m_box(box) {
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Quillet Versão %1")
                       .arg(QString::fromUtf8(core::version().data(), static_cast<qsizetype>(core::version().size()))));
    setWindowIcon(applicationIcon());
    resize(kWidth, kHeight);
    setMinimumSize(800, 420);

    m_registros = new RegistrosPage;
    m_configuracoes = new SettingsPage(settings, box, [this](const config::Settings& saved) {
        // The engine reads its settings on its own thread, between cycles.
        m_engine.enqueue([saved](engine::Engine& e) { e.setSettings(saved); });
    });
    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->addTab(m_registros, QStringLiteral("Registros"));
    m_pages->addTab(m_configuracoes, QString::fromUtf8("Configurações"));
    m_pages->setTabVisible(1, false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildLeftPanel());
    layout->addWidget(m_pages, 1);

    m_registros->slideshow().load(QString::fromStdString(config::resolvePath(settings.home(), "imagens").string()));

    const bool trayAvailable =
        trayMode == TrayMode::Available || (trayMode == TrayMode::Auto && QSystemTrayIcon::isSystemTrayAvailable());
    if (trayAvailable) {
        m_tray = std::make_unique<TrayIcon>();
        connect(m_tray.get(), &TrayIcon::openRequested, this, &MainWindow::abreJanela);
        connect(m_tray.get(), &TrayIcon::quitRequested, this, &MainWindow::sairDoSistema);
        connect(m_tray.get(), &TrayIcon::sendXmlsRequested, this, [this] { abrirEnvioArquivos(false); });
        m_tray->show();
    }

    m_port.setDialogParent(this);
    connect(&m_port, &GuiPort::pollingSwitched, m_registros, &RegistrosPage::setPollingActive);
    connect(&m_port, &GuiPort::logPaneChanged, m_registros, &RegistrosPage::setLog);
    connect(&m_port, &GuiPort::saleShown, m_registros, &RegistrosPage::showSale);
    connect(&m_port, &GuiPort::settingChanged, m_configuracoes,
            [this](config::Key key, const QString& value) { m_configuracoes->valorGravado(key, value.toStdString()); });
    // A cycle that wants attention shows a hidden window; a shown one keeps the person's focus.
    connect(&m_port, &GuiPort::mainWindowWanted, this, [this] {
        if (isHidden() || isMinimized()) abreJanela();
    });
    // A receipt being printed raises a window the person already sees, without taking the
    // keyboard; a window hidden in the tray stays hidden.
    connect(&m_port, &GuiPort::mainWindowRaised, this, [this] {
        if (isVisible() && !isMinimized()) raise();
    });
    connect(&m_port, &GuiPort::housekeepingTicked, this, &MainWindow::onHousekeeping);
    connect(m_registros->alimentar(), &QPushButton::clicked, this, [this] { m_engine.togglePolling(); });
    connect(m_registros->imprimirCupom(), &QPushButton::clicked, this, [this] {
        if (m_reprint) m_engine.enqueueManual(m_reprint);
    });
    connect(m_configuracoes, &SettingsPage::returnRequested, this, &MainWindow::retornar);
    m_registros->setPollingActive(m_engine.pollingActive());
}

MainWindow::~MainWindow() {
    // The port outlives the window and must not give it to new dialogs as their parent while it is
    // being destroyed.
    m_port.setDialogParent(nullptr);
}

void MainWindow::setAcoesNota(const AcoesNota& acoes) {
    const std::pair<const char*, const std::function<void(engine::WorkflowContext&)>*> botoes[] = {
        {"btnCancelarNfe", &acoes.cancelarNfe},
        {"btnImprimirEvento", &acoes.imprimirEvento},
        {"btnImprimirDanfe", &acoes.imprimirDanfe},
        {"btnStatusServico", &acoes.statusServico},
    };
    for (const auto& [nome, acao] : botoes) {
        auto* botao = findChild<QPushButton*>(QString::fromLatin1(nome));
        if (!botao || !*acao) continue;
        botao->disconnect(this);
        botao->setEnabled(true);
        connect(botao, &QPushButton::clicked, this, [this, a = *acao] { m_engine.enqueueManual(a); });
    }
}

QWidget* MainWindow::buildLeftPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnlEsquerdo"));
    panel->setFixedWidth(140);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(6, 8, 6, 8);

    m_configuracao = new QPushButton(QString::fromUtf8("Configuração"));
    m_configuracao->setObjectName(QStringLiteral("btnConfiguracao"));
    m_configuracao->setToolTip(QString::fromUtf8("Configuração do Sistema"));
    m_minimizar = new QPushButton(QStringLiteral("Minimizar Sistema"));
    m_minimizar->setObjectName(QStringLiteral("btnMinimizar"));
    m_enviarArquivos = new QPushButton(QStringLiteral("Enviar Arquivos"));
    m_enviarArquivos->setObjectName(QStringLiteral("btnEnviarArquivos"));
    m_enviarArquivos->setToolTip(QStringLiteral("Enviar Emails"));
    auto* sair = new QPushButton(QStringLiteral("Sair do Sistema"));
    sair->setObjectName(QStringLiteral("btnSair"));
    for (QPushButton* b : {m_configuracao, m_minimizar, m_enviarArquivos, sair}) {
        b->setMinimumHeight(36);
        v->addWidget(b);
    }
    v->addStretch(1);
    m_ativo = new QToolButton;
    m_ativo->setObjectName(QStringLiteral("sbAtivo"));
    m_ativo->setToolTip(QStringLiteral("Processo"));
    m_ativo->setIcon(activityIcon());
    m_ativo->setIconSize(QSize(32, 32));
    m_ativo->setAutoRaise(true);
    m_ativo->setEnabled(false);
    v->addWidget(m_ativo, 0, Qt::AlignHCenter);

    connect(m_configuracao, &QPushButton::clicked, this, &MainWindow::abrirConfiguracao);
    connect(m_minimizar, &QPushButton::clicked, this, &MainWindow::minimizar);
    connect(m_enviarArquivos, &QPushButton::clicked, this, [this] { abrirEnvioArquivos(true); });
    connect(sair, &QPushButton::clicked, this, &MainWindow::sairDoSistema);
    return panel;
}

bool MainWindow::editingSettings() const {
    return m_pages->isTabVisible(1);
}

void MainWindow::abreJanela() {
    // show() alone leaves a minimized window minimized.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void MainWindow::minimizar() {
    // Hiding is kept for the tray case, since without the icon the person would have no means to
    // bring the window back.
    if (m_tray)
        hide();
    else
        showMinimized();
}

void MainWindow::sairDoSistema() {
    // Set before close(), because closeEvent() would otherwise ignore the event and hide the
    // window or ask again.
    m_quitting = true;
    if (m_tray) m_tray->hide();
    close();
    emit quitRequested();
}

void MainWindow::abrirConfiguracao() {
    *m_editing = true;
    m_engine.suspendPollingTimer();
    // A cycle running now re-arms the timer when it ends; stopping it again after that cycle
    // keeps polling paused for as long as the page is open.
    m_engine.enqueue([editing = m_editing](engine::Engine& e) {
        // Tested when the task runs, not when it is queued: if the page was closed meanwhile,
        // polling is left alone. The shared flag stays valid even if the window is gone by then.
        if (*editing) e.suspendPollingTimer();
    });
    m_pages->setTabVisible(1, true);
    m_pages->setCurrentIndex(1);
    // Hidden after the switch, so the tab widget does not have to pick another current page
    // itself.
    m_pages->setTabVisible(0, false);
    m_configuracao->setEnabled(false);
    m_minimizar->setEnabled(false);
}

// Clears the flag before resuming the timer: a suspend task that starts after this does nothing,
// whereas in the reverse order it could still see the flag and stop the timer just resumed.
void MainWindow::retornar() {
    *m_editing = false;
    m_engine.resumePollingTimer();
    m_configuracao->setEnabled(true);
    m_minimizar->setEnabled(true);
    m_pages->setTabVisible(0, true);
    m_pages->setCurrentIndex(0);
    m_pages->setTabVisible(1, false);
}

MailWindow* MainWindow::mailWindow() const {
    return m_mail.data();
}

void MainWindow::abrirEnvioArquivos(bool fromButton) {
    if (m_mail) {
        m_mail->raise();
        m_mail->activateWindow();
        return;
    }
    const bool editing = editingSettings();
    if (fromButton) {
        *m_editing = true;
        m_engine.suspendPollingTimer();
        // As for the settings page: a cycle running now re-arms the timer when it ends.
        m_engine.enqueue([editing = m_editing](engine::Engine& e) {
            if (*editing) e.suspendPollingTimer();
        });
        m_configuracao->setEnabled(false);
        m_minimizar->setEnabled(false);
        m_enviarArquivos->setEnabled(false);
    }
    m_mail = new MailWindow(m_home, m_box, mail::hojeLocal(), this);
    m_mail->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_mail, &QDialog::finished, this, [this, fromButton, editing] {
        m_mail->deleteLater();
        if (!fromButton) return;
        m_enviarArquivos->setEnabled(true);
        // Opened over the settings page, the page keeps its own pause and its disabled buttons.
        if (editing) return;
        *m_editing = false;
        m_engine.resumePollingTimer();
        m_configuracao->setEnabled(true);
        m_minimizar->setEnabled(true);
    });
    m_mail->open();
}

void MainWindow::onHousekeeping(bool active) {
    m_ativo->setEnabled(active);
    if (m_tray) m_tray->setAnimating(active);
    // The slideshow advances on every call, whether active or not.
    m_registros->slideshow().tick();
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown from hidden by the program (start-up, the tray, a cycle that wants attention), not
    // restored by the window manager: polling becomes active.
    if (!event->spontaneous()) m_engine.windowShown();
}

// Accepts when quitting, hides when there is a tray, and otherwise asks. The event is ignored
// before the question, so an answer other than "Sim" leaves the window open.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_quitting) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_tray) {
        hide();
        return;
    }
    if (pergunta(this, QString::fromUtf8(kPerguntaEncerrar), QString::fromUtf8(kApplicationTitle), false) ==
        QLatin1String("Sim"))
        sairDoSistema();
}

} // namespace quillet::app
