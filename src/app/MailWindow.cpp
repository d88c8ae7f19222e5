#include "app/MailWindow.h"

#include "app/CommonDialogs.h"
#include "config/ProgramFolder.h"
#include "config/SecretBox.h"
#include "mail/ArquivoXml.h"
#include "mail/ContaEmail.h"
#include "mail/MailTexts.h"
#include "mail/Mensagem.h"
#include "mail/SmtpSender.h"
#include "net/TrustStore.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace quillet::app {

using config::Key;

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QGroupBox* group(const QString& title, QLayout* content) {
    auto* box = new QGroupBox(title);
    box->setLayout(content);
    return box;
}

// A date field "dd/mm/aaaa" that may be left empty, with a calendar beside it.
QWidget* dateField(QLineEdit* edit) {
    edit->setInputMask(QStringLiteral("00/00/0000;_"));
    edit->setFixedWidth(100);
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("btnCalendario") + edit->objectName().mid(3));
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Escolher no calendário"));
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    auto* calendar = new QCalendarWidget;
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(calendar);
    menu->addAction(action);
    button->setMenu(menu);
    QObject::connect(menu, &QMenu::aboutToShow, calendar, [edit, calendar] {
        if (const auto day = mail::lerDataBr(edit->text().toStdString()))
            calendar->setSelectedDate(QDate(static_cast<int>(day->year()), static_cast<int>(unsigned(day->month())),
                                            static_cast<int>(unsigned(day->day()))));
    });
    QObject::connect(calendar, &QCalendarWidget::clicked, edit, [edit, menu](QDate date) {
        edit->setText(date.toString(QStringLiteral("dd/MM/yyyy")));
        menu->close();
    });
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(edit);
    h->addWidget(button);
    h->addStretch(1);
    return row;
}

bool isEmptyDate(const QLineEdit* edit) {
    const QString text = edit->text();
    return !std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

MailWindow::MailWindow(std::filesystem::path home, const config::SecretBox* box, mail::Data hoje, QWidget* parent)
    : QDialog(parent), m_home(std::move(home)), m_box(box), m_shown(config::Settings::defaults(m_home)) {
    setObjectName(QStringLiteral("FConteudoEmail"));
    setWindowTitle(QStringLiteral("Envio de Emais"));
    setModal(true);
    resize(640, 560);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_tabs->addTab(buildEnvioTab(), QStringLiteral("Envio de Email"));
    m_tabs->addTab(buildConfiguracoesTab(), QString::fromUtf8("Configurações"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);

    const mail::Periodo periodo = mail::periodoAnterior(hoje);
    m_dataInicial->setText(qs(mail::formatarDataBr(periodo.inicio)));
    m_dataFinal->setText(qs(mail::formatarDataBr(periodo.fim)));
    loadSettings();
    m_para->setText(QString::fromStdString(m_shown.text(Key::edtContador)));
}

MailWindow::~MailWindow() {
    m_cancel = true;
    if (m_worker.joinable()) m_worker.join();
}

QWidget* MailWindow::buildEnvioTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsEnvio"));

    m_dataInicial = new QLineEdit;
    m_dataInicial->setObjectName(QStringLiteral("edtDataInicial"));
    m_dataFinal = new QLineEdit;
    m_dataFinal->setObjectName(QStringLiteral("edtDataFinal"));
    m_capturar = new QPushButton(QStringLiteral("Capturar Arquivos"));
    m_capturar->setObjectName(QStringLiteral("btnCapturar"));
    m_capturar->setToolTip(QString::fromUtf8("Junta num zip os XML de CF-e, NFC-e, NF-e e eventos do período"));
    auto* periodo = new QHBoxLayout;
    auto* datas = new QFormLayout;
    datas->addRow(QStringLiteral("Data Inicial"), dateField(m_dataInicial));
    datas->addRow(QStringLiteral("Data Final"), dateField(m_dataFinal));
    periodo->addLayout(datas, 1);
    periodo->addWidget(m_capturar, 0, Qt::AlignBottom);

    m_para = new QLineEdit;
    m_para->setObjectName(QStringLiteral("edtPara"));
    m_para->setToolTip(QString::fromUtf8("Um ou mais endereços, separados por \";\""));
    m_assunto = new QLineEdit;
    m_assunto->setObjectName(QStringLiteral("edtAssunto"));
    m_assunto->setPlaceholderText(QString::fromUtf8("Em branco: \"Arquivo XML Ref.: \" e o período do arquivo"));
    auto* para = new QVBoxLayout;
    para->addWidget(m_para);
    auto* assunto = new QVBoxLayout;
    assunto->addWidget(m_assunto);

    m_anexos = new QListWidget;
    m_anexos->setObjectName(QStringLiteral("lstAnexo"));
    m_anexos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_anexos->setMaximumHeight(80);
    m_anexar = new QPushButton(QStringLiteral("Anexar Arquivo"));
    m_anexar->setObjectName(QStringLiteral("btnAnexar"));
    m_excluir = new QPushButton(QStringLiteral("Excluir Arquivo"));
    m_excluir->setObjectName(QStringLiteral("btnExcluir"));
    auto* anexoButtons = new QVBoxLayout;
    anexoButtons->addWidget(m_anexar);
    anexoButtons->addWidget(m_excluir);
    anexoButtons->addStretch(1);
    auto* anexo = new QHBoxLayout;
    anexo->addWidget(m_anexos, 1);
    anexo->addLayout(anexoButtons);

    m_texto = new QPlainTextEdit;
    m_texto->setObjectName(QStringLiteral("mmTexto"));
    m_texto->setPlainText(qs(mail::kTextoPadrao));
    auto* texto = new QVBoxLayout;
    texto->addWidget(m_texto);

    m_progresso = new QProgressBar;
    m_progresso->setObjectName(QStringLiteral("ProgressBar1"));
    m_progresso->setRange(0, kEtapas);
    m_progresso->setValue(0);
    m_progresso->setTextVisible(false);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);
    m_enviar = new QPushButton(QStringLiteral("Enviar"));
    m_enviar->setObjectName(QStringLiteral("btnEnviar"));
    m_sair = new QPushButton(QStringLiteral("Sair"));
    m_sair->setObjectName(QStringLiteral("btnSair"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_enviar);
    bottom->addWidget(m_sair);

    auto* v = new QVBoxLayout(page);
    v->addWidget(group(QString::fromUtf8("{ Período }"), periodo));
    v->addWidget(group(QStringLiteral("{ Para }"), para));
    v->addWidget(group(QStringLiteral("{ Assunto }"), assunto));
    v->addWidget(group(QStringLiteral("{ Anexo }"), anexo));
    v->addWidget(group(QStringLiteral("{ Texto }"), texto), 1);
    v->addWidget(m_progresso);
    v->addLayout(bottom);

    connect(m_capturar, &QPushButton::clicked, this, [this] { capturarArquivos(); });
    connect(m_anexar, &QPushButton::clicked, this, [this] {
        const auto chosen = chooseFile(
            this, QStringLiteral("Selecione o Arquivo"),
            QString::fromStdString(config::resolvePath(m_home, "tmp").string()),
            QStringLiteral("Arquivos ZIP (*.zip)|*.zip|Arquivos XML (*.xml)|*.xml|Todos os Arquivos (*.*)|*.*"),
            QString());
        if (chosen) anexar(*chosen);
    });
    connect(m_excluir, &QPushButton::clicked, this, [this] { qDeleteAll(m_anexos->selectedItems()); });
    connect(m_enviar, &QPushButton::clicked, this, [this] { enviar(); });
    connect(m_sair, &QPushButton::clicked, this, &QDialog::close);
    return page;
}

QWidget* MailWindow::buildConfiguracoesTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsConfiguracoes"));
    m_servidor = new QComboBox;
    m_servidor->setObjectName(QStringLiteral("edtServidor"));
    m_servidor->setEditable(true);
    m_servidor->setInsertPolicy(QComboBox::NoInsert);
    for (std::string_view host : mail::kServidoresSmtp)
        m_servidor->addItem(qs(host));
    m_servidor->setToolTip(QString::fromUtf8("Escolha um servidor da lista ou digite o do seu provedor"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Servidor / Host"), m_servidor);
    m_form.addRow(form, Key::edtUserName);
    QLineEdit* senha = m_form.edit(Key::edtPassword);
    auto* visualizar = new QCheckBox(QStringLiteral("Visualizar Password"));
    visualizar->setObjectName(QStringLiteral("cbVisualizar"));
    connect(visualizar, &QCheckBox::toggled, senha,
            [senha](bool on) { senha->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    m_form.addRow(form, Key::edtPassword);
    form->addRow(QString(), visualizar);
    m_form.addRow(form, Key::edtEmial);
    m_form.addRow(form, Key::edtPorta);
    m_form.edit(Key::edtPorta)->setPlaceholderText(QStringLiteral("Ex: [ 465, 587, 25 ]"));
    m_form.edit(Key::edtPorta)->setToolTip(QStringLiteral("Ex: [ 465, 587, 25 ]"));
    m_form.addRow(form, Key::edtContador);
    m_form.edit(Key::edtContador)->setToolTip(QString::fromUtf8("Um ou mais endereços, separados por \";\""));
    m_form.addRow(form, Key::edtRemetente);
    for (Key k : {Key::cbFechar, Key::cbConfirmacao, Key::cbAutentic, Key::cbSSL})
        m_form.addRow(form, k);

    m_salvar = new QPushButton(QString::fromUtf8("Salvar Configurações"));
    m_salvar->setObjectName(QStringLiteral("btnSalvarConfiguracoes"));
    connect(m_salvar, &QPushButton::clicked, this, [this] { salvarConfiguracoes(); });
    auto* v = new QVBoxLayout(page);
    v->addLayout(form);
    v->addStretch(1);
    v->addWidget(m_salvar, 0, Qt::AlignRight);
    return page;
}

void MailWindow::loadSettings() {
    m_shown = config::Settings::load(m_home, m_box);
    m_form.load(m_shown);
    const QString servidor = QString::fromStdString(m_shown.text(Key::edtServidor)).trimmed();
    if (const auto index = config::parseSettingInteger(servidor.toStdString())) {
        m_servidor->setCurrentIndex(*index >= 0 && *index < m_servidor->count() ? *index : -1);
    } else {
        m_servidor->setCurrentIndex(-1);
        m_servidor->setEditText(servidor);
    }
}

QString MailWindow::servidorValue() const {
    const QString text = m_servidor->currentText().trimmed();
    const int index = m_servidor->findText(text, Qt::MatchFixedString);
    return index >= 0 ? QString::number(index) : text;
}

config::Settings MailWindow::settingsFromScreen() const {
    config::Settings next = config::Settings::load(m_home, m_box);
    m_form.storeChanges(m_shown, next);
    const std::string servidor = servidorValue().toStdString();
    if (servidor != m_shown.text(Key::edtServidor)) next.set(Key::edtServidor, servidor);
    return next;
}

bool MailWindow::salvarConfiguracoes() {
    if (!m_box) {
        mostraMensagem(this, QString::fromUtf8("As configurações de e-mail não foram gravadas: a chave que protege as "
                                               "senhas desta máquina não pôde ser aberta (%1).")
                                 .arg(QString::fromStdString(config::SecretBox::defaultKeyFile().string())));
        return false;
    }
    const config::Settings next = settingsFromScreen();
    if (const auto saved = next.saveMail(*m_box); !saved) {
        mostraMensagem(this, QString::fromUtf8("As configurações de e-mail não foram gravadas em CFe.ini:\n%1")
                                 .arg(QString::fromStdString(saved.error())));
        return false;
    }
    loadSettings();
    m_para->setText(QString::fromStdString(m_shown.text(Key::edtContador)));
    m_status->setText(QString::fromUtf8("Configurações gravadas às %1")
                          .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    return true;
}

QStringList MailWindow::anexos() const {
    QStringList out;
    for (int i = 0; i < m_anexos->count(); ++i)
        out << m_anexos->item(i)->text();
    return out;
}

void MailWindow::anexar(const QString& path) {
    // The same file twice would reach the accountant twice in one message.
    if (!anexos().contains(path)) m_anexos->addItem(path);
}

void MailWindow::setBusy(bool on) {
    m_busy = on;
    for (QWidget* w : std::initializer_list<QWidget*>{m_capturar, m_enviar, m_anexar, m_excluir, m_salvar})
        w->setEnabled(!on);
}

void MailWindow::runInBackground(std::function<void()> work, std::function<void()> done) {
    if (m_worker.joinable()) m_worker.join();
    m_cancel = false;
    setBusy(true);
    m_worker = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        // Queued to this window: dropped if the window is gone (its destructor joins this thread
        // first, so `this` is alive for the whole run).
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(done)] {
                setBusy(false);
                done();
                emit workFinished();
                if (m_closeWhenDone) close();
            },
            Qt::QueuedConnection);
    });
}

bool MailWindow::capturarArquivos() {
    if (m_busy) return false;
    if (isEmptyDate(m_dataInicial)) {
        mostraMensagem(this, qs(mail::kInformeDataInicial));
        return false;
    }
    if (isEmptyDate(m_dataFinal)) {
        mostraMensagem(this, qs(mail::kInformeDataFinal));
        return false;
    }
    const auto inicio = mail::lerDataBr(m_dataInicial->text().toStdString());
    const auto fim = mail::lerDataBr(m_dataFinal->text().toStdString());
    if (!inicio || !fim) {
        mostraMensagem(this, QString::fromUtf8("Data %1 inválida: %2")
                                 .arg(inicio ? QStringLiteral("Final") : QStringLiteral("Inicial"),
                                      inicio ? m_dataFinal->text() : m_dataInicial->text()));
        return false;
    }
    if (std::chrono::sys_days(*inicio) > std::chrono::sys_days(*fim)) {
        mostraMensagem(this, qs(mail::kDataInicialPosterior));
        return false;
    }
    const mail::Periodo periodo{*inicio, *fim};
    const config::Settings settings = config::Settings::load(m_home, m_box);
    m_status->setText(QString::fromUtf8("Capturando os arquivos do período..."));
    m_progresso->setRange(0, 0);
    auto result = std::make_shared<Result<mail::ArquivoPeriodo, std::string>>(fail(std::string()));
    runInBackground(
        [settings, periodo, result] { *result = mail::gerarArquivoPeriodo(settings, periodo, mail::hojeLocal()); },
        [this, result, periodo] {
            if (!*result) {
                onCaptured(result->error(), std::nullopt, 0, periodo);
                return;
            }
            onCaptured({}, (*result)->zip, (*result)->coleta.documentos.size(), periodo);
        });
    return true;
}

void MailWindow::onCaptured(const std::string& error, const std::optional<std::filesystem::path>& zip,
                            std::size_t documentos, const mail::Periodo& periodo) {
    m_progresso->setRange(0, kEtapas);
    m_progresso->setValue(0);
    if (!error.empty()) {
        m_status->clear();
        mostraMensagem(this, QString::fromStdString(error));
        return;
    }
    // Today's archive was replaced (or removed when the period had nothing): a listed copy of it
    // now names the new content, or nothing.
    const QString path = QString::fromStdString(mail::caminhoDoArquivo(m_home, mail::hojeLocal()).string());
    if (!zip) {
        for (auto* item : m_anexos->findItems(path, Qt::MatchExactly))
            delete item;
        m_periodos.erase(path);
        m_status->setText(QString::fromUtf8("Nenhum arquivo XML no período."));
        return;
    }
    const QString made = QString::fromStdString(zip->string());
    m_periodos[made] = periodo;
    anexar(made);
    m_status->setText(QString::fromUtf8("%1 arquivo(s) XML do período em %2")
                          .arg(documentos)
                          .arg(QString::fromStdString(zip->filename().string())));
}

namespace {

// Carries the sender's events to the window's thread. Each event holds its own copy of the
// handler, so it may run after the sending (and this observer) is gone.
class WindowObserver final : public mail::ObservadorEnvio {
public:
    using Status = std::function<void(const QString&)>;
    using Progress = std::function<void(int)>;
    using After = std::function<void(const std::string&, const mail::ResultadoEnvio&)>;

    WindowObserver(QObject* window, Status status, Progress progress, After after)
        : m_window(window), m_status(std::move(status)), m_progress(std::move(progress)), m_after(std::move(after)) {}

    void antesDaMensagem(const std::string&, const std::string& assunto) override {
        post([status = m_status, text = qs(mail::kAntesDeEnviar) + QString::fromStdString(assunto)] { status(text); });
    }
    void etapa(mail::Etapa etapa) override {
        post([status = m_status, progress = m_progress, etapa] {
            progress(etapa == mail::Etapa::Erro ? 0 : static_cast<int>(etapa));
            if (const auto text = mail::textoDaEtapa(etapa); !text.empty()) status(qs(text));
        });
    }
    void depoisDaMensagem(const std::string& destinatario, const mail::ResultadoEnvio& r) override {
        post([after = m_after, destinatario, r] { after(destinatario, r); });
    }

private:
    void post(std::function<void()> f) { QMetaObject::invokeMethod(m_window, std::move(f), Qt::QueuedConnection); }

    QObject* m_window;
    Status m_status;
    Progress m_progress;
    After m_after;
};

} // namespace

bool MailWindow::enviar() {
    if (m_busy) return false;
    m_progresso->setValue(1);
    m_status->clear();
    const auto destinatarios = mail::lerDestinatarios(m_para->text().toStdString());
    if (!destinatarios) {
        mostraMensagem(this, QString::fromStdString(destinatarios.error()));
        return false;
    }
    // The subject names the period of the archive attached, as it was captured.
    std::optional<mail::Periodo> periodo;
    for (const QString& a : anexos()) {
        if (const auto it = m_periodos.find(a); it != m_periodos.end()) {
            periodo = it->second;
            break;
        }
    }
    const auto assunto = mail::assuntoDoEnvio(m_assunto->text().toStdString(), periodo);
    if (!assunto) {
        mostraMensagem(this, QString::fromStdString(assunto.error()));
        return false;
    }
    const config::Settings settings = settingsFromScreen();
    const auto& unreadable = settings.unreadableSecrets();
    if (std::find(unreadable.begin(), unreadable.end(), Key::edtPassword) != unreadable.end()) {
        m_tabs->setCurrentIndex(1);
        mostraMensagem(this, QString::fromUtf8("A senha do e-mail foi gravada com a chave de outra máquina: digite-a "
                                               "de novo na aba Configurações."));
        return false;
    }
    const auto conta = mail::contaDaConfiguracao(settings);
    if (!conta) {
        m_tabs->setCurrentIndex(1);
        mostraMensagem(this, QString::fromStdString(conta.error()));
        return false;
    }
    mail::Lote lote;
    lote.destinatarios = *destinatarios;
    lote.nomeDestinatario = conta->remetente;
    lote.assunto = *assunto;
    lote.html = mail::corpoHtml(m_texto->toPlainText().toStdString());
    for (const QString& a : anexos()) {
        std::error_code ec;
        const std::filesystem::path file(a.toStdString());
        if (!std::filesystem::is_regular_file(file, ec)) {
            mostraMensagem(this, QString::fromUtf8("Anexo não encontrado: %1\nExclua-o da lista ou capture os arquivos "
                                                   "de novo.")
                                     .arg(a));
            return false;
        }
        lote.anexos.push_back(file);
    }

    m_status->setText(qs(mail::kEnviandoEmail));
    auto observer = std::make_shared<WindowObserver>(
        this, [this](const QString& text) { m_status->setText(text); },
        [this](int value) { m_progresso->setValue(std::min(value, kEtapas)); },
        [this, subject = QString::fromStdString(*assunto)](const std::string&, const mail::ResultadoEnvio& r) {
            if (!r.enviado) m_status->setText(qs(mail::kErroAoEnviar) + subject);
        });
    const net::TrustStore trust = net::TrustStore::load(m_home);
    const auto total = lote.destinatarios.size();
    auto results = std::make_shared<std::vector<mail::ResultadoDestinatario>>();
    runInBackground(
        [this, observer, results, lote = std::move(lote), sender = mail::SmtpSender(*conta, trust)] {
            *results = mail::enviarLote(sender, lote, *observer, &m_cancel);
        },
        [this, results, total, problems = trust.problems()] {
            m_progresso->setValue(0);
            // What the batch returns decides the outcome: a message counts as sent only when the
            // server accepted it, whatever the stages shown on the way.
            QStringList failures;
            std::size_t sent = 0;
            for (const auto& r : *results) {
                if (r.resultado.enviado)
                    ++sent;
                else
                    failures << QString::fromStdString(r.destinatario + ": " + r.resultado.erro);
            }
            if (sent == total) {
                m_status->setText(qs(mail::kProcessoConcluido));
                return;
            }
            m_status->setText(QString::fromUtf8("%1: %2 de %3 mensagens não foram enviadas")
                                  .arg(qs(mail::kProcessoConcluido))
                                  .arg(total - std::min(sent, total))
                                  .arg(total));
            QString text = qs(mail::kErroNoEnvio) + QStringLiteral("\n\n") + failures.join(u'\n');
            // A certificate file the shop added but that could not be read may be why.
            for (const auto& problem : problems)
                text += QString::fromUtf8("\n\nCertificado confiável ignorado: ") + QString::fromStdString(problem);
            if (!m_closeWhenDone) mostraMensagem(this, text);
        });
    return true;
}

void MailWindow::closeEvent(QCloseEvent* event) {
    if (!m_busy) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    stopAndCloseWhenDone();
}

void MailWindow::reject() {
    if (m_busy) {
        stopAndCloseWhenDone();
        return;
    }
    QDialog::reject();
}

void MailWindow::stopAndCloseWhenDone() {
    // A sending stops at once; a capture ends by itself. The window closes when the worker is done.
    m_cancel = true;
    m_closeWhenDone = true;
    m_status->setText(QString::fromUtf8("Interrompendo... a janela fecha ao final."));
}

} // namespace quillet::app
