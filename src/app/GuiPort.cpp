#include "app/GuiPort.h"

#include "print/ExtratoDocument.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

#include "app/AppTexts.h"
#include "app/CommonDialogs.h"
#include "app/QuestionDialog.h"
#include "app/StatusWindow.h"

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <iostream>

namespace quillet::app {

// Shared with every pending answer, so an answer that arrives after the port is gone harms
// nobody.
struct GuiPort::Waits {
    // Guards closed and the value of every Answer in ask(). It is not recursive, so nothing that
    // calls closed() or done may run while it is held.
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
};

// Has to run on the GUI thread: it builds two windows, and ask() later takes the thread this
// object lives in for the GUI thread.
GuiPort::GuiPort(QObject* parent)
    : QObject(parent), m_waits(std::make_shared<Waits>()), m_status(std::make_unique<StatusWindow>()),
      m_wait(std::make_unique<WaitWindow>()) {
    qRegisterMetaType<SaleSnapshot>();
}

GuiPort::~GuiPort() {
    close();
}

bool GuiPort::closed() const {
    std::lock_guard lock(m_waits->mutex);
    return m_waits->closed;
}

void GuiPort::close() {
    {
        std::lock_guard lock(m_waits->mutex);
        m_waits->closed = true;
    }
    m_waits->changed.notify_all();
    // The lock is released by now, because reject() emits finished at once and the handler's done
    // locks the same mutex; holding it here would deadlock. The flag is already set, so a dialog
    // still queued by ask() will not open.
    for (const auto& dialog : std::as_const(m_open)) {
        if (dialog) dialog->reject();
    }
    m_open.clear();
    m_status->hide();
    m_wait->hide();
}

void GuiPort::post(std::function<void()> work) {
    if (closed()) return;
    QMetaObject::invokeMethod(
        this,
        [this, work = std::move(work)] {
            // Checked again at delivery: a showStatus() queued before close() would otherwise
            // bring the status window back after close() hid it.
            if (!closed()) work();
        },
        Qt::QueuedConnection);
}

// Blocks until the dialog made by open reports a value through done, or until the port closes.
// open runs on the GUI thread and has to connect done to the dialog's end; a dialog that finishes
// without calling it leaves the caller waiting until close().
template <class T> T GuiPort::ask(T cancelled, std::function<QDialog*(std::function<void(T)> done)> open) {
    struct Answer {
        std::optional<T> value;
    };
    auto answer = std::make_shared<Answer>();
    // done and the sleeping caller hold their own references, so the mutex and the condition stay
    // alive even if the port is destroyed.
    auto waits = m_waits;
    auto done = [answer, waits](T value) {
        {
            std::lock_guard lock(waits->mutex);
            if (!answer->value) answer->value = std::move(value);
        }
        waits->changed.notify_all();
    };
    auto show = [this, open, done] {
        if (closed()) return;
        QDialog* dialog = open(done);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::ApplicationModal);
        // Dialogs delete themselves on closing, which turns their entries null; dropping those
        // keeps the list from growing with each question.
        m_open.removeIf([](const QPointer<QDialog>& d) { return d.isNull(); });
        m_open.append(dialog);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    };

    if (QThread::currentThread() == thread()) {
        // Asked on the GUI thread itself (a caller outside the engine thread): wait in a local
        // event loop so the dialog can be answered.
        show();
        QEventLoop loop;
        while (!closed()) {
            {
                std::lock_guard lock(waits->mutex);
                if (answer->value) break;
            }
            // Sleeps until an event arrives. The click that answers is handled in here, so the
            // next turn of the loop finds the value.
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
    } else {
        if (closed()) return cancelled;
        QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
        std::unique_lock lock(waits->mutex);
        // Tests waits->closed directly, as closed() would lock the mutex this thread already
        // holds. A close() between the check above and this wait is caught too, because the
        // condition is tested before sleeping.
        waits->changed.wait(lock, [&] { return answer->value.has_value() || waits->closed; });
    }
    std::lock_guard lock(waits->mutex);
    return answer->value ? *answer->value : cancelled;
}

// The value passed to done is ignored and only ends the wait; finished comes for OK, for Esc and
// for the window's close button alike.
void GuiPort::messageBox(const std::string& text) {
    ask<bool>(false, [this, text](std::function<void(bool)> done) -> QDialog* {
        auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle), displayText(text),
                                    QMessageBox::Ok, m_parent);
        box->setObjectName(QStringLiteral("MostraMensagem"));
        connect(box, &QDialog::finished, box, [done] { done(true); });
        return box;
    });
}

void GuiPort::avisoBox(const std::string& text, const std::string& title, engine::Icone icon) {
    ask<bool>(false, [this, text, title, icon](std::function<void(bool)> done) -> QDialog* {
        const QMessageBox::Icon qtIcon = icon == engine::Icone::Erro    ? QMessageBox::Critical
                                         : icon == engine::Icone::Aviso ? QMessageBox::Warning
                                                                        : QMessageBox::Information;
        auto* box =
            new QMessageBox(qtIcon, QString::fromStdString(title), displayText(text), QMessageBox::Ok, m_parent);
        box->setObjectName(QStringLiteral("AvisoBox"));
        connect(box, &QDialog::finished, box, [done] { done(true); });
        return box;
    });
}

void GuiPort::errorBox(const std::string& text) {
    ask<bool>(false, [this, text](std::function<void(bool)> done) -> QDialog* {
        auto* box = new QMessageBox(QMessageBox::Critical, QString::fromUtf8(kApplicationTitle), displayText(text),
                                    QMessageBox::Ok, m_parent);
        box->setObjectName(QStringLiteral("ErrorBox"));
        connect(box, &QDialog::finished, box, [done] { done(true); });
        return box;
    });
}

// The answer on closing the port is Cancela even when withCancel is false, so callers have to
// expect it in both cases.
engine::Resposta GuiPort::question(const std::string& text, const std::string& title, bool withCancel) {
    return ask<engine::Resposta>(
        engine::Resposta::Cancela,
        [this, text, title, withCancel](std::function<void(engine::Resposta)> done) -> QDialog* {
            auto* dialog = new QuestionDialog(displayText(text), QString::fromStdString(title), withCancel, m_parent);
            centreOnScreen(dialog);
            connect(dialog, &QDialog::finished, dialog,
                    [done](int result) { done(QuestionDialog::respostaOf(result)); });
            return dialog;
        });
}

void GuiPort::previewExtrato(const print::ExtratoDocument& document) {
    previewDocumento(document);
}

void GuiPort::previewDocumento(const print::DocumentoImpresso& document) {
    const bool extrato = document.descricao() == "extrato";
    ask<bool>(false, [this, &document, extrato](std::function<void(bool)> done) -> QDialog* {
        auto* dialog = new QPrintPreviewDialog(m_parent);
        dialog->setObjectName(QStringLiteral("PreviewExtrato"));
        dialog->setWindowTitle(
            QString::fromStdString((extrato ? "Extrato " : document.descricao() + " ") + document.title()));
        if (extrato || document.descricao() == "DANFCe")
            dialog->resize(420, 700);
        else
            dialog->resize(820, 900);
        connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                [&document](QPrinter* printer) { document.print(*printer); });
        connect(dialog, &QDialog::finished, dialog, [done](int) { done(true); });
        return dialog;
    });
}

std::optional<std::string> GuiPort::textInput(const std::string& title, const std::string& prompt) {
    using Text = std::optional<std::string>;
    return ask<Text>(std::nullopt, [this, title, prompt](std::function<void(Text)> done) -> QDialog* {
        auto* dialog = new QInputDialog(m_parent);
        dialog->setObjectName(QStringLiteral("InputQuery"));
        dialog->setWindowTitle(QString::fromStdString(title));
        dialog->setLabelText(QString::fromStdString(prompt));
        dialog->setInputMode(QInputDialog::TextInput);
        dialog->setOkButtonText(QStringLiteral("OK"));
        dialog->setCancelButtonText(QStringLiteral("Cancelar"));
        // Accepting an empty field gives an empty string, while cancelling gives no value; "  12 "
        // comes back as "12".
        connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
            done(result == QDialog::Accepted ? Text(dialog->textValue().trimmed().toStdString()) : Text());
        });
        return dialog;
    });
}

std::optional<std::filesystem::path> GuiPort::chooseFile(const engine::FileChoice& choice) {
    using File = std::optional<std::filesystem::path>;
    return ask<File>(std::nullopt, [this, choice](std::function<void(File)> done) -> QDialog* {
        QFileDialog* dialog = makeOpenFileDialog(
            m_parent, QString::fromStdString(choice.title), QString::fromStdString(choice.initialFolder.string()),
            QString::fromStdString(choice.filter), QString::fromStdString(choice.defaultExtension));
        connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
            const QStringList files = dialog->selectedFiles();
            // An accepted dialog with no selection counts as cancelled, and of several files only
            // the first is returned.
            if (result != QDialog::Accepted || files.isEmpty()) return done(File());
            done(File(std::filesystem::path(files.constFirst().toStdString())));
        });
        return dialog;
    });
}

void GuiPort::showStatus(const std::string& text) {
    post([this, text = QString::fromStdString(text)] { m_status->showStatus(text); });
}

void GuiPort::hideStatus() {
    post([this] { m_status->hide(); });
}

void GuiPort::showWait(const std::string& message) {
    post([this, text = QString::fromStdString(message)] { m_wait->start(text); });
}

void GuiPort::stepWait() {
    post([this] { m_wait->step(); });
}

void GuiPort::hideWait() {
    post([this] { m_wait->hide(); });
}

void GuiPort::logPane(const std::vector<std::string>& lines) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(lines.size()));
    for (const auto& line : lines)
        list << QString::fromStdString(line);
    if (!closed()) emit logPaneChanged(list);
}

void GuiPort::event(const std::string& text) {
    // The desktop session's log (or the terminal) keeps what happened, as the daemon's does.
    static std::mutex streamMutex;
    // Keeps lines written by different threads from mixing. The port's closed state is not
    // consulted, so events are still logged after close().
    std::lock_guard lock(streamMutex);
    std::cerr << QDateTime::currentDateTime().toString(Qt::ISODate).toStdString() << " quillet: " << text << '\n';
}

void GuiPort::showMainWindow() {
    if (!closed()) emit mainWindowWanted();
}

void GuiPort::raiseMainWindow() {
    if (!closed()) emit mainWindowRaised();
}

void GuiPort::pollingChanged(bool active) {
    if (!closed()) emit pollingSwitched(active);
}

void GuiPort::housekeeping(bool active) {
    if (!closed()) emit housekeepingTicked(active);
}

// All receivers of the signal share one read-only copy through the pointer; once the port is
// closed, no copy is made.
void GuiPort::saleChanged(const sale::SaleTables& snapshot) {
    // A copy taken on the engine's thread, while the engine waits for this call to return.
    if (!closed()) emit saleShown(std::make_shared<const sale::SaleTables>(snapshot));
}

void GuiPort::settingWritten(config::Key key, const std::string& value) {
    if (!closed()) emit settingChanged(key, QString::fromStdString(value));
}

} // namespace quillet::app
