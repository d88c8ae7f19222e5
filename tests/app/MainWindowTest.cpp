// The main window over a running engine: start-up, the polling switch, the tray, the settings
// page's timer rule, the sale grids and the manual reprint's dialogs.
#include "app/AppTexts.h"
#include "app/QuestionDialog.h"
#include "app/RegistrosPage.h"
#include "app/TrayIcon.h"
#include "core/Info.h"

#include "WindowFixture.h"

#include <QAction>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

using namespace quillet;
using test::WindowFixture;

namespace {

// Finds the column by its header text, so the tests do not depend on column order. A cell without
// an item reads as empty text. A title that is not found is reported as a failure and also returns
// empty text. Each column up to the match must have a header item, as it is read without a check.
QString cell(QTableWidget* grid, int row, const QString& title) {
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (grid->horizontalHeaderItem(c)->text() == title)
            return grid->item(row, c) ? grid->item(row, c)->text() : QString();
    }
    ADD_FAILURE() << "no column " << title.toStdString();
    return {};
}

// Needs a window with a tray. The result is nullptr when no action has that object name, and
// callers use it unchecked.
QAction* trayAction(app::MainWindow& w, const char* name) {
    return w.tray()->menu()->findChild<QAction*>(QString::fromUtf8(name));
}

} // namespace

// Start-up state: the button already offers "Desativar" because polling begins switched on, and
// just the first tab is showing.
TEST_F(WindowFixture, StartsShownWithPollingActiveAndTheTrayAnimating) {
    start();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillet Versão ") + QString::fromUtf8(core::version().data()));
    EXPECT_EQ(window->size(), QSize(950, 467));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(find<QPushButton>("Alimentar")->text(), QStringLiteral("Desativar"));
    EXPECT_TRUE(engine->pollingActive());
    EXPECT_TRUE(engine->timer1Enabled());
    auto* pages = find<QTabWidget>("PageControl1");
    EXPECT_TRUE(pages->isTabVisible(0));
    EXPECT_FALSE(pages->isTabVisible(1));

    ASSERT_TRUE(window->hasTray());
    EXPECT_EQ(window->tray()->icon()->toolTip(), QString::fromUtf8(app::kTrayHint));
    QStringList entries;
    for (QAction* a : window->tray()->menu()->actions()) {
        // Separators are actions too, without text, so they are left out of the comparison.
        if (!a->isSeparator()) entries << a->text();
    }
    EXPECT_EQ(entries, (QStringList{"Abrir Aplicativo", "Enviar XMLs", "Fechar"}));
    // The housekeeping tick lights the activity indicator and runs the tray animation.
    EXPECT_TRUE(QTest::qWaitFor([&] { return find<QToolButton>("sbAtivo")->isEnabled(); }, 3000));
    EXPECT_TRUE(window->tray()->animating());
    // The frame number is sampled and then watched for a change, because animating() alone would
    // not show that the picture moves.
    const int frame = window->tray()->frame();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->tray()->frame() != frame; }, 1000));
    // Proves that the timer leads to real requests: the simulator has to be asked at least once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.fetches() > 0; }, 3000));
}

// The button shows the action it offers, not the state: "Ativar" means that polling is off.
TEST_F(WindowFixture, AlimentarSwitchesPollingAndItsCaption) {
    start();
    auto* alimentar = find<QPushButton>("Alimentar");
    test::click(alimentar);
    EXPECT_EQ(alimentar->text(), QStringLiteral("Ativar"));
    EXPECT_FALSE(engine->pollingActive());
    EXPECT_FALSE(engine->timer1Enabled());
    // The indicator goes dark some time after the click, hence the wait. The tray animation is
    // expected to have stopped by then.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !find<QToolButton>("sbAtivo")->isEnabled(); }, 3000));
    EXPECT_FALSE(window->tray()->animating());
    const int fetches = sim.fetches();
    // Longer than the 1.5 s polling tick, so a timer left running would have fetched at least
    // once.
    QTest::qWait(1800);
    EXPECT_EQ(sim.fetches(), fetches);

    test::click(alimentar);
    EXPECT_EQ(alimentar->text(), QStringLiteral("Desativar"));
    EXPECT_TRUE(engine->pollingActive());
    EXPECT_TRUE(engine->timer1Enabled());
}

TEST_F(WindowFixture, CloseHidesInTheTrayAndOpeningFromHiddenActivatesPolling) {
    start();
    QSignalSpy quit(window.get(), &app::MainWindow::quitRequested);
    test::click(find<QPushButton>("Alimentar")); // polling off
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(engine->pollingActive()); // hiding changes nothing

    trayAction(*window, "AbrirAplicativo")->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(engine->pollingActive());
    EXPECT_EQ(find<QPushButton>("Alimentar")->text(), QStringLiteral("Desativar"));

    // Opening a window that is already shown changes nothing.
    test::click(find<QPushButton>("Alimentar"));
    emit window->tray()->icon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(engine->pollingActive());

    test::click(find<QPushButton>("btnMinimizar"));
    EXPECT_FALSE(window->isVisible());
    emit window->tray()->icon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(engine->pollingActive());
    EXPECT_EQ(quit.count(), 0);
    EXPECT_TRUE(trayAction(*window, "EnviarXMLs")->isEnabled());
}

// Printing a receipt raises a window the person sees but never pulls one out of the tray: the
// till's sales screen keeps the keyboard.
TEST_F(WindowFixture, PrintingDoesNotShowAWindowHiddenInTheTray) {
    cfe::TCFe cupom;
    cupom.loadFromFile(std::string(QUILLET_TEST_DATA) + "/cfe/CFe-autorizado-v006-SP-2015.xml");
    start();
    window->close();
    ASSERT_FALSE(window->isVisible());
    std::atomic<bool> impresso = false;
    engine->enqueueManual([&](engine::WorkflowContext& ctx) {
        mfe::ImpressaoCfe(nullptr, std::chrono::milliseconds(0)).imprimirCFe(ctx, cupom);
        impresso = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return impresso.load(); }, 3000));
    QTest::qWait(100);
    EXPECT_FALSE(window->isVisible());
    // A failure still brings the window up.
    port.showMainWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 3000));
}

// Two ways out, the tray's "Fechar" and the button "btnSair", and each emits quitRequested once.
// The window object survives the signal here, which allows both to be tried in one run.
TEST_F(WindowFixture, SairDoSistemaAndFecharEndTheProgram) {
    start();
    QSignalSpy quit(window.get(), &app::MainWindow::quitRequested);
    trayAction(*window, "Fechar")->trigger();
    EXPECT_EQ(quit.count(), 1);
    // Makes the window visible again, so that the later check proves that "btnSair" hides it.
    window->show();
    test::click(find<QPushButton>("btnSair"));
    EXPECT_EQ(quit.count(), 2);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->tray()->animating());
    // The tray icon is withdrawn as well, so nothing of the program stays on screen while it ends.
    EXPECT_FALSE(window->tray()->icon()->isVisible());
}

// Without a tray icon a hidden window could not be brought back, so closing becomes a question
// about ending the program and minimizing an ordinary minimize.
TEST_F(WindowFixture, WithoutATrayClosingAsksAndMinimizingKeepsTheWindowReachable) {
    start(app::TrayMode::Unavailable);
    EXPECT_FALSE(window->hasTray());
    QSignalSpy quit(window.get(), &app::MainWindow::quitRequested);
    QString asked;
    // Queued before close(), because the question opens inside that call and holds it until
    // answered.
    test::answerNextModal([&](QWidget* d) {
        // The text is copied out while the dialog still exists; the comparison comes after it has
        // closed.
        asked = test::child<QPlainTextEdit>(d, "Memo1")->toPlainText();
        test::click(test::child<QPushButton>(d, "btnNao"));
    });
    window->close();
    EXPECT_EQ(asked, QString::fromUtf8(app::kPerguntaEncerrar));
    // "Não" refuses the close: the window stays and no quit is requested.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(quit.count(), 0);

    test::click(find<QPushButton>("btnMinimizar"));
    EXPECT_TRUE(window->isMinimized());
    // Minimized but not hidden, so the desktop can still restore it.
    EXPECT_FALSE(window->isHidden());
    window->showNormal();

    test::answerNextModal([](QWidget* d) { test::click(test::child<QPushButton>(d, "btnSim")); });
    window->close();
    EXPECT_EQ(quit.count(), 1);
}

// Two separate states are at work: pollingActive() is the user's switch and timer1Enabled() the
// running timer. The settings page stops the timer and leaves the switch alone, and "btnRetornar"
// restarts the timer only if the switch is on.
TEST_F(WindowFixture, SettingsPageStopsThePollingTimerAndRetornarResumesIt) {
    start();
    auto* pages = find<QTabWidget>("PageControl1");
    test::click(find<QPushButton>("btnConfiguracao"));
    EXPECT_TRUE(window->editingSettings());
    EXPECT_FALSE(pages->isTabVisible(0));
    EXPECT_FALSE(find<QPushButton>("btnConfiguracao")->isEnabled());
    // Minimizing is blocked while the settings are open, and becomes available again on the way
    // back.
    EXPECT_FALSE(find<QPushButton>("btnMinimizar")->isEnabled());
    EXPECT_FALSE(engine->timer1Enabled());
    EXPECT_TRUE(engine->pollingActive());
    QTest::qWait(300); // a cycle that was running ends
    // Counted after the short wait, so that a request already under way is not taken for a new
    // one.
    const int fetches = sim.fetches();
    QTest::qWait(1800);
    EXPECT_EQ(sim.fetches(), fetches);

    test::click(find<QPushButton>("btnRetornar"));
    EXPECT_FALSE(window->editingSettings());
    EXPECT_TRUE(pages->isTabVisible(0));
    EXPECT_TRUE(find<QPushButton>("btnConfiguracao")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("btnMinimizar")->isEnabled());
    EXPECT_TRUE(engine->timer1Enabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.fetches() > fetches; }, 3000));

    // With polling switched off, leaving the settings leaves the timer off.
    test::click(find<QPushButton>("Alimentar"));
    test::click(find<QPushButton>("btnConfiguracao"));
    test::click(find<QPushButton>("btnRetornar"));
    // The switch was turned off before the page opened, so returning finds nothing to resume.
    EXPECT_FALSE(engine->timer1Enabled());
}

// The question blocks the engine in the middle of a cycle, which gives the test a still moment to
// compare the grids with the sale in the file.
TEST_F(WindowFixture, GridsShowTheSaleWhileTheTestModeQuestionWaits) {
    // Flags and sale file are in place before start(), so the first cycle already finds them.
    settings.setFlag(config::Key::CheckBox1, true);
    settings.setFlag(config::Key::cbNFe, true);
    writeFile(
        home() / "venda.txt",
        "V;5678;0;1;0;987.654.321-00;JOSÉ DA CONCEIÇÃO;1;A;CARTAO CREDITO;3;DINHEIRO;0;1,50;0;150,00;Entrega "
        "após 18h;Mastercard;;120,00;30,00;0;\r\n"
        "0;JOSÉ DA CONCEIÇÃO;98765432100;ISENTO;RUA DAS FLORES;120;AP 3;CAMPINAS;SP;CENTRO;13010000;3509502;1058;;\r\n"
        "2001;PÃO FRANCÊS KG;19059090;5102;KG;1,235;12,90;7;0,65;3;0;500;;;;;\r\n"
        "2002;CAFÉ TORRADO 500G;09012100;5405;UN;2;38,9;18;0,65;3;0;500;;;;;\r\n");
    start();
    // This wait also runs the event loop, without which neither the timer nor the question could
    // make progress.
    auto* question = test::waitForDialog<app::QuestionDialog>(6000);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), QString::fromUtf8("Atenção"));
    EXPECT_EQ(test::child<QPlainTextEdit>(question, "Memo1")->toPlainText(), QStringLiteral("Processa cupom?"));

    auto* sale = find<QTableWidget>("DBGridVenda");
    ASSERT_EQ(sale->rowCount(), 1);
    EXPECT_EQ(cell(sale, 0, QString::fromUtf8("Nº.Venda")), QStringLiteral("5678"));
    EXPECT_EQ(cell(sale, 0, QStringLiteral("Nome do Cliente")), QString::fromUtf8("JOSÉ DA CONCEIÇÃO"));
    // This is the total given in the sale's own line, not a sum over the items, which comes out
    // differently in the footer.
    EXPECT_EQ(cell(sale, 0, QStringLiteral("Valor Total")), QStringLiteral("150,00"));
    auto* items = find<QTableWidget>("DBGridItens");
    ASSERT_EQ(items->rowCount(), 2);
    EXPECT_EQ(cell(items, 0, QStringLiteral("Descricao")), QString::fromUtf8("PÃO FRANCÊS KG"));
    EXPECT_EQ(cell(items, 0, QStringLiteral("Quantidade")), QStringLiteral("1,235"));
    auto* footer = find<QTableWidget>("DBGridItensRodape");
    // 1,235 x 12,90 is 15,9315 and 2 x 38,9 is 77,80, together 93,7315. Less the discount of 1,50
    // that leaves 92,2315, shown with three decimals as 92,232.
    EXPECT_EQ(cell(footer, 0, QStringLiteral("Total")), QStringLiteral("92,232"));
    EXPECT_EQ(cell(footer, 0, QStringLiteral("Descontos")), QStringLiteral("1,50"));
    auto* payments = find<QTableWidget>("DBGridPgto");
    EXPECT_EQ(payments->rowCount(), 2);
    // The sale carries two payments, 120,00 and 30,00, which add up to its total of 150,00.
    EXPECT_EQ(cell(payments, 0, QStringLiteral("Valor")), QStringLiteral("120,00"));
    EXPECT_EQ(find<QLineEdit>("edtCliente1")->text(), QString::fromUtf8("JOSÉ DA CONCEIÇÃO"));
    EXPECT_EQ(find<QLineEdit>("edtCliente7")->text(), QStringLiteral("CAMPINAS"));
    // The sale's source text is shown as it came, beginning with its header line.
    EXPECT_TRUE(find<QPlainTextEdit>("RichEdit1")->toPlainText().startsWith(QStringLiteral("V;5678;0;")));
    EXPECT_TRUE(find<QPlainTextEdit>("RichEdit1")->isReadOnly());

    // "Não": the cycle ends and polling stays stopped, its switch still saying "Desativar".
    test::click(test::child<QPushButton>(question, "btnNao"));
    // Longer than one polling tick, so a timer that was still running would have brought the
    // question back.
    QTest::qWait(1800);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(engine->timer1Enabled());
    EXPECT_EQ(find<QPushButton>("Alimentar")->text(), QStringLiteral("Desativar"));

    // Switching polling off and on asks again.
    test::click(find<QPushButton>("Alimentar"));
    // The first click switches off, because the button still counts as on; the second one arms the
    // timer again and the same sale is found once more.
    test::click(find<QPushButton>("Alimentar"));
    question = test::waitForDialog<app::QuestionDialog>(6000);
    ASSERT_NE(question, nullptr);
    // Answered so that no modal dialog and no waiting engine are left behind when the fixture is
    // torn down.
    test::click(test::child<QPushButton>(question, "btnNao"));
}

// One button with two routes: a sale number is looked up among the registered sales, and
// dismissing that input leads to choosing an XML file. Polling pauses while either is open and
// resumes at the end of each.
TEST_F(WindowFixture, ImprimirCupomAsksForTheSaleThenForTheFile) {
    const std::string chave = "35150708723218000186599000040190000215133408";
    const auto autorizados = home() / "xml" / "cfe" / "Autorizados";
    // The coupon is stored under its 44-digit access key, in the folder where the file dialog is
    // expected to open.
    writeFile(autorizados / (chave + ".xml"),
              readFile(std::filesystem::path(QUILLET_TEST_DATA) / "cfe" / "CFe-autorizado-v006-SP-2015.xml"));
    writeFile(autorizados / "leia-me.txt", "não é um CF-e");
    start();

    test::click(find<QPushButton>("BitBtn5"));
    auto* input = test::waitForDialog<QInputDialog>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->windowTitle(), QString::fromUtf8("Impressão de Cupom"));
    EXPECT_EQ(input->labelText(), QString::fromUtf8("Número da Venda"));
    EXPECT_FALSE(engine->timer1Enabled()); // polling waits while the person answers
    // No sale with this number is registered, so the lookup fails and the message has to follow.
    input->setTextValue(QStringLiteral("999"));
    input->accept();
    auto* message = test::waitForDialog<QMessageBox>();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(),
              QString::fromUtf8("Não há venda registrada com este Número\nInforme o número corretamente ou "
                                "deixa em brando para abrir opção de escolha do xml"));
    message->accept();
    // Polled rather than checked at once, because the engine resumes on its own thread after the
    // message is accepted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->timer1Enabled(); }, 3000));

    test::click(find<QPushButton>("BitBtn5"));
    input = test::waitForDialog<QInputDialog>();
    ASSERT_NE(input, nullptr);
    // Cancelling the input does not end the reprint; it moves on to the file dialog.
    input->reject();
    auto* files = test::waitForDialog<QFileDialog>();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->windowTitle(), QStringLiteral("Selecione a NFE"));
    EXPECT_EQ(std::filesystem::path(files->directory().absolutePath().toStdString()), autorizados);
    EXPECT_EQ(files->nameFilters(), (QStringList{"Arquivos XML (*.XML)", "Todos os Arquivos (*)"}));
    // The ".xml" of the file on disk passes the "*.XML" filter, the text file does not.
    auto* list = test::child<QListView>(files, "listView");
    // The dialog's file model fills in the background, so the row count is awaited. One row means
    // that the text file was filtered out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 1; }, 3000));
    QTest::keyClicks(test::child<QLineEdit>(files, "fileNameEdit"), QString::fromStdString(chave + ".xml"));
    EXPECT_EQ(files->selectedFiles().size(), 1);
    // QFileDialog declares its own accept() as protected, so the call goes through the public one
    // of QDialog and still reaches the override.
    static_cast<QDialog*>(files)->accept();
    auto* question = test::waitForDialog<app::QuestionDialog>();
    // If an error message opened instead of the question, its text is added to the failure before
    // the assertion below ends the test.
    if (auto* other = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        ADD_FAILURE() << other->text().toStdString();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), QString::fromUtf8("Reimpressão"));
    // The number 21 comes from the chosen coupon, whose access key holds it as the digits 000021.
    EXPECT_EQ(test::child<QPlainTextEdit>(question, "Memo1")->toPlainText(),
              QString::fromUtf8("Deseja Reimprimir o Cupom Fiscal de Nº: 21.?"));
    test::click(test::child<QPushButton>(question, "btnNao"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->timer1Enabled(); }, 3000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The NF-e buttons run their workflows on the engine's thread, with polling paused while the
// person answers their dialogs.
TEST_F(WindowFixture, TheNfeButtonsAskWhatTheirWorkflowsNeed) {
    start();
    for (const char* nome : {"btnCancelarNfe", "btnImprimirEvento", "btnImprimirDanfe", "btnStatusServico"})
        EXPECT_TRUE(find<QPushButton>(nome)->isEnabled()) << nome;

    test::click(find<QPushButton>("btnImprimirDanfe"));
    auto* input = test::waitForDialog<QInputDialog>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->windowTitle(), QString::fromUtf8("Impressão de Danfe"));
    EXPECT_FALSE(engine->timer1Enabled());
    input->setTextValue(QStringLiteral("999"));
    input->accept();
    auto* message = test::waitForDialog<QMessageBox>();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().startsWith(QString::fromUtf8("Não há venda registrada com este Número")));
    message->accept();
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->timer1Enabled(); }, 3000));

    // "Cancelar Nfe" chooses an NF-e file in the NF-e folder, as its hint says; giving up sends
    // nothing.
    const QString dica = find<QPushButton>("btnCancelarNfe")->toolTip();
    EXPECT_TRUE(dica.contains(QStringLiteral("arquivo XML"))) << dica.toStdString();
    EXPECT_FALSE(dica.contains(QString::fromUtf8("número da venda"))) << dica.toStdString();
    find<QPushButton>("btnCancelarNfe")->click();
    auto* files = test::waitForDialog<QFileDialog>();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->windowTitle(), QStringLiteral("Selecione a NFE"));
    EXPECT_EQ(files->nameFilters().value(0), QStringLiteral("Arquivos NFE (*-nfe.XML)"));
    static_cast<QDialog*>(files)->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->timer1Enabled(); }, 3000));

    // " Status de Serviço" without a certificate: the error box says why.
    find<QPushButton>("btnStatusServico")->click();
    auto* erro = test::waitForDialog<QMessageBox>();
    ASSERT_NE(erro, nullptr);
    EXPECT_FALSE(erro->text().isEmpty());
    erro->accept();
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->timer1Enabled(); }, 5000));
}

// A cycle that ends while the settings are open must not bring the timer back; that is left to
// "btnRetornar".
TEST_F(WindowFixture, SettingsOpenedDuringACycleStayPausedAfterIt) {
    sim.setFailure(sim::FailMode::Slow, 1, 1500);
    start();
    // The first tick comes 1.5 s after the window is shown and waits 1.5 s for its answer: the
    // page opens in the middle of that cycle.
    QTest::qWait(2200);
    test::click(find<QPushButton>("btnConfiguracao"));
    QTest::qWait(4000); // the slow cycle ends and re-arms; two more ticks would have passed
    // The slow request is the one fetch allowed. A second would mean that the end of the cycle had
    // restarted polling.
    EXPECT_LE(sim.fetches(), 1);
    EXPECT_FALSE(engine->timer1Enabled());
    const int fetches = sim.fetches();
    test::click(find<QPushButton>("btnRetornar"));
    // The pause must not outlast the page: a new fetch has to arrive once it is left.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.fetches() > fetches; }, 3000));
}
