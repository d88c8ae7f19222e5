// The question window, the status and wait windows, the linking-code editor, and the port's
// blocking questions asked from another thread.
#include "app/GuiPort.h"
#include "app/LinkingCodeDialog.h"
#include "app/QuestionDialog.h"
#include "app/StatusWindow.h"

#include "GuiTestSupport.h"

#include "cfe/CFe.h"
#include "cfe/ExtratoPrinter.h"
#include "print/QtExtratoPrinter.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <future>

using namespace quillet;
using test::child;

// Runs the question once per way of answering it. Escape and closing the window both count as
// "Cancela", even when the question was asked without a cancel button, so callers must handle that
// answer in either case.
TEST(Pergunta, AnswersSimNaoOrCancela) {
    const struct {
        const char* how;
        bool withCancel;
        std::function<void(app::QuestionDialog*)> act;
        const char* answer;
    } cases[] = {
        {"Sim", false, [](auto* d) { test::click(child<QPushButton>(d, "btnSim")); }, "Sim"},
        {"Não", false, [](auto* d) { test::click(child<QPushButton>(d, "btnNao")); }, "Nao"},
        {"Cancelar", true, [](auto* d) { test::click(child<QPushButton>(d, "btnCancelar")); }, "Cancela"},
        {"Esc", false, [](auto* d) { QTest::keyClick(d, Qt::Key_Escape); }, "Cancela"},
        {"closed by the window manager", false, [](auto* d) { d->close(); }, "Cancela"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Has to be queued before pergunta(), which does not return until the question is
        // answered; the queued action then runs inside the dialog's own event loop. Capturing c by
        // reference is fine because the action finishes before the loop moves on.
        test::answerNextModal([&](QWidget* w) { c.act(qobject_cast<app::QuestionDialog*>(w)); });
        EXPECT_EQ(app::pergunta(nullptr, QStringLiteral("Continuar?"), QStringLiteral("Atenção"), c.withCancel),
                  QString::fromUtf8(c.answer));
    }
}

// Checks the fixed layout. The two visible buttons stay 155 pixels apart in both forms, and the
// third button moves them 81 pixels to the left: 94 becomes 13 and 249 becomes 168.
TEST(Pergunta, LayoutWithTwoAndThreeButtons) {
    app::QuestionDialog two(QStringLiteral("Processa cupom?"), QString(), false);
    EXPECT_EQ(two.size(), QSize(479, 211));
    // The empty title passed above makes the window fall back to a fixed caption.
    EXPECT_EQ(two.windowTitle(), QStringLiteral("Orvalia"));
    EXPECT_FALSE(two.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(child<QLabel>(&two, "LbUsuario")->text(), QString::fromUtf8("Sr. Usuário!"));
    EXPECT_EQ(child<QPlainTextEdit>(&two, "Memo1")->toPlainText(), QStringLiteral("Processa cupom?"));
    EXPECT_TRUE(child<QPlainTextEdit>(&two, "Memo1")->isReadOnly());
    EXPECT_EQ(child<QPushButton>(&two, "btnSim")->x(), 94);
    EXPECT_EQ(child<QPushButton>(&two, "btnNao")->x(), 249);
    EXPECT_EQ(child<QPushButton>(&two, "btnNao")->text(), QString::fromUtf8("Não"));
    EXPECT_FALSE(child<QPushButton>(&two, "btnCancelar")->isEnabled());
    // isHidden() is used because the dialog is never shown: isVisible() would be false for all its
    // buttons and would prove nothing.
    EXPECT_TRUE(child<QPushButton>(&two, "btnCancelar")->isHidden());

    app::QuestionDialog three(QStringLiteral("?"), QStringLiteral("Reimpressão"), true);
    EXPECT_EQ(three.windowTitle(), QString::fromUtf8("Reimpressão"));
    EXPECT_EQ(child<QPushButton>(&three, "btnSim")->x(), 13);
    EXPECT_EQ(child<QPushButton>(&three, "btnNao")->x(), 168);
    EXPECT_TRUE(child<QPushButton>(&three, "btnCancelar")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&three, "btnCancelar")->isHidden());
}

// The window is frameless and has a fixed size, with the caller's text in its own label beside the
// constant "Aguarde!".
TEST(StatusWindow, ShowsTheTextUnderAguarde) {
    app::StatusWindow status;
    status.showStatus(QStringLiteral("Imprimindo Cupom..."));
    EXPECT_TRUE(status.isVisible());
    EXPECT_EQ(status.size(), QSize(515, 105));
    EXPECT_TRUE(status.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(child<QLabel>(&status, "lblStatus")->text(), QStringLiteral("Imprimindo Cupom..."));
    EXPECT_EQ(child<QLabel>(&status, "lblAguarde")->text(), QStringLiteral("Aguarde!"));
    EXPECT_TRUE(child<QLabel>(&status, "lblStatus")->font().bold());
    EXPECT_EQ(child<QLabel>(&status, "lblStatus")->font().pointSize(), 16);
}

// The progress runs from 1 to 100 and then wraps to 1, never showing 0.
TEST(WaitWindow, StepsAndStartsOverWhenFull) {
    app::WaitWindow wait;
    wait.start(QStringLiteral("Enviando venda a dinheiro."));
    EXPECT_EQ(wait.size(), QSize(488, 171));
    EXPECT_EQ(child<QLabel>(&wait, "lbMensagem")->text(), QStringLiteral("Enviando venda a dinheiro."));
    EXPECT_EQ(wait.progress(), 1);
    // start() already counts as 1, so 99 steps reach exactly 100 and the next one wraps.
    for (int i = 0; i < 99; ++i)
        wait.step();
    EXPECT_EQ(wait.progress(), 100);
    wait.step();
    EXPECT_EQ(wait.progress(), 1);
}

// Both kinds of line break are removed when the code is read, and the pieces are joined without a
// separator.
TEST(LinkingCodeDialog, KeepsTheCodeOnOneLine) {
    app::LinkingCodeDialog dialog(QStringLiteral("abc"));
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Código de Vinculação"));
    child<QPlainTextEdit>(&dialog, "mmCodigo")->setPlainText(QStringLiteral("SGVs\r\nbG8g\nd29y bGQ="));
    // The blank between "d29y" and "bGQ=" stays: line breaks are dropped, other white space inside
    // the code is kept.
    EXPECT_EQ(dialog.code(), QStringLiteral("SGVsbG8gd29y bGQ="));
}

// The test runs on the GUI thread and plays the user, while std::async plays the engine that
// blocks on its question.
TEST(GuiPort, QuestionsFromAnotherThreadWaitForTheAnswer) {
    app::GuiPort port;
    auto answer = std::async(std::launch::async, [&] { return port.question("Processa cupom?", "Atenção", true); });
    // Waiting here also runs the event loop, which is what lets a question asked by the worker
    // open on this thread.
    auto* dialog = test::waitForDialog<app::QuestionDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Atenção"));
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout); // still asking
    test::click(child<QPushButton>(dialog, "btnNao"));
    // get() blocks this thread without running Qt events, so the click itself must already have
    // released the worker.
    EXPECT_EQ(answer.get(), engine::Resposta::Nao);

    // Closing the port answers what is still open and everything asked later.
    auto text = std::async(std::launch::async, [&] { return port.textInput("Impressão de Cupom", "Número da Venda"); });
    ASSERT_NE(test::waitForDialog<QDialog>(), nullptr);
    // The text input is still open at this point; closing the port ends it with std::nullopt, as
    // if nothing had been entered.
    port.close();
    EXPECT_EQ(text.get(), std::nullopt);
    // Asked from the GUI thread itself. On a closed port it must return at once, since nobody is
    // left to answer a dialog.
    EXPECT_EQ(port.question("?", "", false), engine::Resposta::Cancela);
    // Runs the event loop briefly so that a dialog queued late would have time to appear before
    // the check.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(GuiPort, ExtratoPreviewOpensOnScreenAndHoldsTheEngineUntilClosed) {
    app::GuiPort port;
    print::QtExtratoPrinter impressora({}, [&port](const print::ExtratoDocument& doc) { port.previewExtrato(doc); });
    cfe::TCFe cupom;
    cupom.loadFromFile(std::string(QUILLET_TEST_DATA) + "/cfe/CFe-autorizado-v006-SP-2015.xml");
    cfe::ExtratoSetup setup; // Impressao "Tela": a preview
    auto impresso = std::async(std::launch::async, [&] { impressora.imprimirCFeExtrato(cupom, setup); });
    auto* dialog = test::waitForDialog<QPrintPreviewDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("PreviewExtrato"));
    EXPECT_TRUE(dialog->windowTitle().contains(QStringLiteral("3515_0708_7232")));
    EXPECT_EQ(impresso.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    dialog->reject();
    EXPECT_EQ(impresso.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    impresso.get();
}

// The Integrador's boxes keep their titles and icons: "Aviso" with the warning sign for a silent
// Integrador, "Orvalia" with the information sign for a pending payment.
TEST(GuiPort, TitledBoxesKeepTheirTitleAndIcon) {
    app::GuiPort port;
    const struct {
        const char* titulo;
        engine::Icone icone;
        QMessageBox::Icon esperado;
    } casos[] = {{"Aviso", engine::Icone::Aviso, QMessageBox::Warning},
                 {"Orvalia", engine::Icone::Informacao, QMessageBox::Information},
                 {"Erro", engine::Icone::Erro, QMessageBox::Critical}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.titulo);
        auto shown =
            std::async(std::launch::async, [&] { port.avisoBox("Verifique o integrador!", c.titulo, c.icone); });
        auto* box = test::waitForDialog<QMessageBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(box->icon(), c.esperado);
        EXPECT_EQ(box->text(), QStringLiteral("Verifique o integrador!"));
        box->accept();
        EXPECT_EQ(shown.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    }
}
