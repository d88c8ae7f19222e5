// The mailing window over the running engine: opened from "Enviar Arquivos" (polling paused) and
// from the tray (polling goes on), the period of the previous month, "Capturar Arquivos", the
// subject and recipient rules, sending to a real SMTP server on loopback, and its settings tab.
#include "app/MailWindow.h"
#include "app/TrayIcon.h"
#include "config/IniFile.h"
#include "config/SecretBox.h"
#include "mail/MailTexts.h"
#include "mail/Periodo.h"

#include "WindowFixture.h"
#include "support/MailFixtures.h"
#include "support/SmtpTestServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include <set>

using namespace quillet;
using test::WindowFixture;

namespace {

const std::string kUsuario = "loja@padaria.com.br";
const std::string kSenha = "senha-do-email";

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Answers the next message box. It is looked for on a timer rather than in a nested wait: a box
// shown at the end of a sending runs its own loop inside whatever loop the test is waiting in.
// (The mailing window itself is modal too, so only a QMessageBox counts.)
void answerMessageBox(QString* text) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text();
            timer->stop();
            timer->deleteLater();
            box->accept();
        }
    });
    timer->start(20);
}

struct MailWindowTest : WindowFixture {
    // Section Email of CFe.ini pointing at the test server, the password sealed with the machine
    // key the window will open, and the server's CA trusted by the program folder.
    void configureMail(const test::SmtpTestServer& server, const std::string& contador) {
        auto opened = config::SecretBox::open(home() / "machine.key");
        ASSERT_TRUE(opened) << opened.error();
        auto s = config::Settings::load(home(), &*opened);
        using config::Key;
        s.set(Key::edtServidor, "127.0.0.1");
        s.set(Key::edtPorta, std::to_string(server.port()));
        s.set(Key::edtUserName, kUsuario);
        s.set(Key::edtPassword, kSenha);
        s.set(Key::edtRemetente, "Padaria");
        s.set(Key::edtContador, contador);
        s.setFlag(Key::cbAutentic, true);
        ASSERT_TRUE(s.saveMail(*opened));
        std::filesystem::create_directories(home() / "Certificados/confiaveis");
        std::filesystem::copy_file(server.caFile(), home() / "Certificados/confiaveis/ca.pem");
    }

    app::MailWindow* openFromButton() {
        test::click(find<QPushButton>("btnEnviarArquivos"));
        return window->mailWindow();
    }
    template <class T> T* in(app::MailWindow* w, const char* name) { return test::child<T>(w, name); }

    // Runs a button that starts the worker and waits for it to end.
    bool runAndWait(app::MailWindow* w, const char* button) {
        QSignalSpy done(w, &app::MailWindow::workFinished);
        test::click(in<QPushButton>(w, button));
        return done.wait(20000);
    }

    mail::Periodo periodo = mail::periodoAnterior(mail::hojeLocal());
};

} // namespace

TEST_F(MailWindowTest, EnviarArquivosPausesPollingAndMailsThePeriodsArchiveToEachAddress) {
    test::SmtpTestServer server(home() / "smtp", {"--mode", "starttls", "--user", kUsuario, "--password", kSenha});
    configureMail(server, "contador@escritorio.com.br; fiscal@escritorio.com.br;;");
    const auto autorizados = config::resolvePath(home(), "xml/cfe/Autorizados");
    const std::string last = test::isoDay(periodo.fim), after = test::isoDay(periodo.fim, 1);
    const std::string key1(44, '1'), key2(44, '2'), key3(44, '3');
    test::putFile(autorizados / (key1 + ".xml"), test::cfeXml(last, key1), after);
    test::putFile(autorizados / (key2 + ".xml"), test::cfeXml(after, key2), after);
    test::putFile(settings.folder(config::Key::PathSalvarNFe) / (key3 + "-nfe.xml"),
                  test::nfeProcXml(test::isoDay(periodo.inicio), "55", "100", key3), after);
    start();

    app::MailWindow* w = openFromButton();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Envio de Emais"));
    EXPECT_FALSE(engine->timer1Enabled());
    for (const char* b : {"btnConfiguracao", "btnMinimizar", "btnEnviarArquivos"})
        EXPECT_FALSE(find<QPushButton>(b)->isEnabled()) << b;
    EXPECT_EQ(in<QLineEdit>(w, "edtDataInicial")->text(), qs(mail::formatarDataBr(periodo.inicio)));
    EXPECT_EQ(in<QLineEdit>(w, "edtDataFinal")->text(), qs(mail::formatarDataBr(periodo.fim)));
    EXPECT_EQ(in<QLineEdit>(w, "edtPara")->text(),
              QStringLiteral("contador@escritorio.com.br; fiscal@escritorio.com.br;;"));
    EXPECT_EQ(in<QPlainTextEdit>(w, "mmTexto")->toPlainText(), qs(mail::kTextoPadrao));
    EXPECT_EQ(in<QProgressBar>(w, "ProgressBar1")->maximum(), 11);

    ASSERT_TRUE(runAndWait(w, "btnCapturar"));
    // Capturing twice lists the archive once.
    ASSERT_TRUE(runAndWait(w, "btnCapturar"));
    ASSERT_EQ(w->anexos().size(), 1);
    EXPECT_TRUE(w->anexos()[0].endsWith(".Zip"));

    auto* progresso = in<QProgressBar>(w, "ProgressBar1");
    QList<int> shown;
    QObject::connect(progresso, &QProgressBar::valueChanged, [&shown](int v) { shown << v; });
    ASSERT_TRUE(runAndWait(w, "btnEnviar"));
    EXPECT_EQ(in<QLabel>(w, "lblStatus")->text(), qs(mail::kProcessoConcluido));
    // Full when each message is done ("Terminando e limpando."), back to 0 once all are.
    EXPECT_EQ(shown.count(11), 2) << shown.size();
    EXPECT_EQ(progresso->value(), 0);
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]["rcpt_tos"], nlohmann::json::array({"contador@escritorio.com.br"}));
    EXPECT_EQ(messages[1]["rcpt_tos"], nlohmann::json::array({"fiscal@escritorio.com.br"}));
    const std::set<std::string> expected{"CFe/" + key1 + ".xml", "NFe/" + key3 + "-nfe.xml"};
    for (const auto& m : messages) {
        EXPECT_EQ(m["headers"]["Subject"], "Arquivo XML Ref.: " + mail::formatarDataBr(periodo.inicio) + " a " +
                                               mail::formatarDataBr(periodo.fim));
        ASSERT_EQ(m["attachments"].size(), 1u);
        std::set<std::string> names;
        for (const auto& [n, _] : test::readZip(m["attachments"][0]["file"].get<std::string>()))
            names.insert(n);
        EXPECT_EQ(names, expected);
    }

    test::click(in<QPushButton>(w, "btnSair"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->mailWindow() == nullptr; }, 3000));
    for (const char* b : {"btnConfiguracao", "btnMinimizar", "btnEnviarArquivos"})
        EXPECT_TRUE(find<QPushButton>(b)->isEnabled()) << b;
    EXPECT_TRUE(engine->timer1Enabled());
}

TEST_F(MailWindowTest, ChecksBeforeSendingAndAnEmptyPeriodSendsTheTypedSubjectAlone) {
    test::SmtpTestServer server(home() / "smtp", {"--mode", "starttls", "--user", kUsuario, "--password", kSenha});
    configureMail(server, "contador@escritorio.com.br");
    start();
    app::MailWindow* w = openFromButton();
    ASSERT_NE(w, nullptr);

    ASSERT_TRUE(runAndWait(w, "btnCapturar"));
    EXPECT_TRUE(w->anexos().isEmpty());
    EXPECT_EQ(in<QLabel>(w, "lblStatus")->text(), QString::fromUtf8("Nenhum arquivo XML no período."));

    struct Case {
        const char* para;
        const char* assunto;
        std::string_view message;
    } refused[] = {
        {"", "XML", mail::kInformeDestinatario},
        {"contador.escritorio.com.br", "XML", mail::kEmailInvalido},
        {"contador@escritorio.com.br", "", mail::kInformeAssunto}, // no archive to name the subject
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.para);
        in<QLineEdit>(w, "edtPara")->setText(QString::fromUtf8(c.para));
        in<QLineEdit>(w, "edtAssunto")->setText(QString::fromUtf8(c.assunto));
        QString shown;
        answerMessageBox(&shown);
        test::click(in<QPushButton>(w, "btnEnviar"));
        EXPECT_EQ(shown, qs(c.message));
        EXPECT_FALSE(w->busy());
    }
    EXPECT_TRUE(server.messages().empty());

    in<QLineEdit>(w, "edtAssunto")->setText(QString::fromUtf8("XML do mês, sem movimento"));
    ASSERT_TRUE(runAndWait(w, "btnEnviar"));
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["headers"]["Subject"], "XML do mês, sem movimento");
    EXPECT_TRUE(messages[0]["attachments"].empty());
}

TEST_F(MailWindowTest, CapturarArquivosChecksThePeriodFirst) {
    start();
    app::MailWindow* w = openFromButton();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* inicial;
        const char* final;
        std::string message;
    } refused[] = {
        {"", "30/11/2025", std::string(mail::kInformeDataInicial)},
        {"", "", std::string(mail::kInformeDataInicial)},
        {"01/11/2025", "", std::string(mail::kInformeDataFinal)},
        {"31/02/2025", "30/11/2025", "Data Inicial inválida: 31/02/2025"},
        {"01/11/2025", "31/11/2025", "Data Final inválida: 31/11/2025"},
        {"30/11/2025", "01/11/2025", std::string(mail::kDataInicialPosterior)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.inicial) + " a " + c.final);
        in<QLineEdit>(w, "edtDataInicial")->setText(QString::fromUtf8(c.inicial));
        in<QLineEdit>(w, "edtDataFinal")->setText(QString::fromUtf8(c.final));
        QString shown;
        answerMessageBox(&shown);
        EXPECT_FALSE(w->capturarArquivos());
        EXPECT_EQ(shown, qs(c.message));
        EXPECT_FALSE(w->busy());
    }
    EXPECT_TRUE(w->anexos().isEmpty());
}

TEST_F(MailWindowTest, APasswordSealedByAnotherMachineIsAskedForAndTheTypedOneIsSent) {
    test::SmtpTestServer server(home() / "smtp", {"--mode", "starttls", "--user", kUsuario, "--password", kSenha});
    configureMail(server, "contador@escritorio.com.br");
    auto other = config::SecretBox::open(home() / "outra.key");
    ASSERT_TRUE(other) << other.error();
    auto ini = config::IniFile::load(home() / "CFe.ini");
    ASSERT_TRUE(ini) << ini.error();
    const std::string sealed = other->seal(kSenha);
    ini->write("Email", "edtPassword", sealed);
    ASSERT_TRUE(ini->save(home() / "CFe.ini"));
    start();
    app::MailWindow* w = openFromButton();
    ASSERT_NE(w, nullptr);
    in<QLineEdit>(w, "edtAssunto")->setText(QStringLiteral("XML"));

    QString shown;
    answerMessageBox(&shown);
    test::click(in<QPushButton>(w, "btnEnviar"));
    EXPECT_TRUE(shown.contains(QString::fromUtf8("chave de outra máquina"))) << shown.toStdString();
    EXPECT_EQ(in<QTabWidget>(w, "PageControl1")->currentIndex(), 1);
    EXPECT_FALSE(w->busy());

    // Typed anew, it is the one used; nothing was saved, so the stored one is still as it was.
    // (Should the window refuse again, its box is answered and the refusal reported.)
    in<QLineEdit>(w, "edtPassword")->setText(QString::fromStdString(kSenha));
    auto refusedAgain = std::make_shared<QString>();
    auto* answering = new QTimer(w);
    QObject::connect(answering, &QTimer::timeout, [refusedAgain] {
        if (auto* refusal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *refusedAgain = refusal->text();
            refusal->accept();
        }
    });
    answering->start(20);
    QSignalSpy done(w, &app::MailWindow::workFinished);
    test::click(in<QPushButton>(w, "btnEnviar"));
    ASSERT_TRUE(w->busy()) << refusedAgain->toStdString();
    ASSERT_TRUE(done.wait(20000));
    answering->stop();
    EXPECT_EQ(in<QLabel>(w, "lblStatus")->text(), qs(mail::kProcessoConcluido));
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["login"], kUsuario);
    EXPECT_EQ(config::IniFile::load(home() / "CFe.ini")->read("Email", "edtPassword"), sealed);
}

TEST_F(MailWindowTest, AWrongPasswordIsShownWithoutThePassword) {
    test::SmtpTestServer server(home() / "smtp", {"--mode", "starttls", "--user", kUsuario, "--password", "outra"});
    configureMail(server, "contador@escritorio.com.br");
    start();
    app::MailWindow* w = openFromButton();
    ASSERT_NE(w, nullptr);
    in<QLineEdit>(w, "edtAssunto")->setText(QStringLiteral("XML"));
    QString shown;
    answerMessageBox(&shown);
    ASSERT_TRUE(runAndWait(w, "btnEnviar"));
    EXPECT_TRUE(shown.startsWith(qs(mail::kErroNoEnvio))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("recusou o login de loja@padaria.com.br"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QString::fromStdString(kSenha)));
    EXPECT_TRUE(in<QLabel>(w, "lblStatus")->text().startsWith(qs(mail::kProcessoConcluido)));
    EXPECT_TRUE(server.messages().empty());
}

TEST_F(MailWindowTest, FromTheTrayPollingGoesOnAndSavingWritesTheEmailSection) {
    start();
    window->tray()->menu()->findChild<QAction*>(QStringLiteral("EnviarXMLs"))->trigger();
    app::MailWindow* w = window->mailWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(engine->timer1Enabled());
    EXPECT_TRUE(find<QPushButton>("btnConfiguracao")->isEnabled());

    auto* servidor = in<QComboBox>(w, "edtServidor");
    EXPECT_EQ(servidor->count(), 10);
    EXPECT_EQ(servidor->currentIndex(), 2); // the default
    servidor->setEditText(QStringLiteral("smtp.padaria.com.br"));
    auto* senha = in<QLineEdit>(w, "edtPassword");
    EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
    in<QCheckBox>(w, "cbVisualizar")->setChecked(true);
    EXPECT_EQ(senha->echoMode(), QLineEdit::Normal);
    senha->setText(QString::fromStdString(kSenha));
    in<QLineEdit>(w, "edtContador")->setText(QStringLiteral("novo@escritorio.com.br"));
    in<QLineEdit>(w, "edtPorta")->setText(QStringLiteral("465"));
    in<QCheckBox>(w, "cbSSL")->setChecked(true);
    test::click(in<QPushButton>(w, "btnSalvarConfiguracoes"));

    EXPECT_EQ(in<QLineEdit>(w, "edtPara")->text(), QStringLiteral("novo@escritorio.com.br"));
    const std::string ini = readFile(home() / "CFe.ini");
    for (const char* line : {"edtServidor=smtp.padaria.com.br", "edtContador=novo@escritorio.com.br", "edtPorta=465",
                             "cbSSL=1", "edtPassword=enc:v1:"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
    EXPECT_EQ(ini.find(kSenha), std::string::npos);
    const auto saved = config::Settings::load(home(), &*box);
    EXPECT_EQ(saved.text(config::Key::edtPassword), kSenha);

    // A host of the list is stored as its index.
    servidor->setCurrentIndex(0);
    test::click(in<QPushButton>(w, "btnSalvarConfiguracoes"));
    EXPECT_NE(readFile(home() / "CFe.ini").find("edtServidor=0"), std::string::npos);

    w->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->mailWindow() == nullptr; }, 3000));
    EXPECT_TRUE(engine->timer1Enabled());
}

TEST_F(MailWindowTest, AttachmentsAreAddedRemovedAndAMissingOneStopsTheSending) {
    test::SmtpTestServer server(home() / "smtp", {"--mode", "starttls", "--user", kUsuario, "--password", kSenha});
    configureMail(server, "contador@escritorio.com.br");
    const auto relatorio = home() / "relatorio.xml";
    writeFile(relatorio, "<relatorio/>");
    start();
    app::MailWindow* w = openFromButton();
    ASSERT_NE(w, nullptr);

    // "Anexar Arquivo" opens the file dialog; the file chosen is listed once.
    for (int i = 0; i < 2; ++i) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, relatorio] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                // Typed as the person would: selectFile() leaves the name out when the dialog
                // opens again on the folder it last showed and the filter hides the file.
                auto* nome = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                nome->setText(QString::fromStdString(relatorio.string()));
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        timer->start(20);
        test::click(in<QPushButton>(w, "btnAnexar"));
    }
    // (The list shows the system's separators, "C:\\..." on Windows.)
    ASSERT_EQ(w->anexos().size(), 1);
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(w->anexos()[0])),
              QDir::cleanPath(QDir::fromNativeSeparators(QString::fromStdString(relatorio.string()))))
        << w->anexos()[0].toStdString();

    // Gone from the disk after it was listed: nothing is sent, and the message says which.
    std::filesystem::remove(relatorio);
    in<QLineEdit>(w, "edtAssunto")->setText(QStringLiteral("Relatório"));
    QString shown;
    answerMessageBox(&shown);
    test::click(in<QPushButton>(w, "btnEnviar"));
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("Anexo não encontrado: ") +
                                 QDir::toNativeSeparators(QString::fromStdString(relatorio.string()))))
        << shown.toStdString();
    EXPECT_FALSE(w->busy());

    // "Excluir Arquivo" removes the selected entries; then the message goes without it.
    auto* lista = in<QListWidget>(w, "lstAnexo");
    lista->item(0)->setSelected(true);
    test::click(in<QPushButton>(w, "btnExcluir"));
    EXPECT_TRUE(w->anexos().isEmpty());
    ASSERT_TRUE(runAndWait(w, "btnEnviar"));
    ASSERT_EQ(server.messages().size(), 1u);
    EXPECT_TRUE(server.messages()[0]["attachments"].empty());
}

TEST_F(MailWindowTest, SairWhileSendingStopsTheSendingAndCloses) {
    test::SmtpTestServer server(home() / "smtp",
                                {"--mode", "starttls", "--user", kUsuario, "--password", kSenha, "--slow-rcpt", "30"});
    configureMail(server, "contador@escritorio.com.br");
    start();
    app::MailWindow* w = openFromButton();
    ASSERT_NE(w, nullptr);
    in<QLineEdit>(w, "edtAssunto")->setText(QStringLiteral("XML"));
    test::click(in<QPushButton>(w, "btnEnviar"));
    ASSERT_TRUE(w->busy());
    // The server now holds the recipient for 30 s; the window must not wait for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return in<QProgressBar>(w, "ProgressBar1")->value() >= 5; }, 10000));
    EXPECT_EQ(in<QLabel>(w, "lblStatus")->text(), QStringLiteral("Processando lista ReplyTo."));
    QElapsedTimer clock;
    clock.start();
    test::click(in<QPushButton>(w, "btnSair"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->mailWindow() == nullptr; }, 10000));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(find<QPushButton>("btnEnviarArquivos")->isEnabled());
    EXPECT_TRUE(engine->timer1Enabled());
    EXPECT_TRUE(server.messages().empty());
}
