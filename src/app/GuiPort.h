#pragma once

#include "engine/UiPort.h"
#include "sale/SaleTables.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QDialog;
class QWidget;

namespace quillet::app {

class StatusWindow;
class WaitWindow;
} // namespace quillet::app

namespace quillet::print {
class DocumentoImpresso;
class ExtratoDocument;
} // namespace quillet::print

namespace quillet::app {

using SaleSnapshot = std::shared_ptr<const sale::SaleTables>;

// The window's side of the engine. The engine calls it from its own thread; everything it shows
// is shown on the GUI thread. Calls that ask (question, text, file, and the message boxes, which
// wait for OK as a modal box does) block the engine until the person answers; the GUI thread
// itself never waits for the engine: its dialogs open without a nested event loop and report
// their answer when they close.
//
// The rest arrives as signals on the GUI thread, in the order the engine sent it.
class GuiPort final : public QObject, public engine::UiPort {
    Q_OBJECT
public:
    explicit GuiPort(QObject* parent = nullptr);
    ~GuiPort() override;

    // The window the dialogs belong to.
    void setDialogParent(QWidget* parent) { m_parent = parent; }
    // Ends the conversation before the engine stops: open dialogs close, a pending question is
    // answered "Cancela" (a text or a file as cancelled, a box as closed), and later calls return
    // those answers at once and show nothing. GUI thread.
    void close();

    // The preview of a receipt on screen; blocks the calling (engine) thread until it closes.
    void previewExtrato(const print::ExtratoDocument& document);
    // The same for any paper: a DANFCe, an A4 DANFE, an event print.
    void previewDocumento(const print::DocumentoImpresso& document);

    [[nodiscard]] StatusWindow& statusWindow() { return *m_status; }
    [[nodiscard]] WaitWindow& waitWindow() { return *m_wait; }

    // engine::UiPort, any thread.
    void messageBox(const std::string& text) override;
    void avisoBox(const std::string& text, const std::string& title, engine::Icone icon) override;
    void errorBox(const std::string& text) override;
    engine::Resposta question(const std::string& text, const std::string& title, bool withCancel) override;
    std::optional<std::string> textInput(const std::string& title, const std::string& prompt) override;
    std::optional<std::filesystem::path> chooseFile(const engine::FileChoice& choice) override;
    void showStatus(const std::string& text) override;
    void hideStatus() override;
    void showWait(const std::string& message) override;
    void stepWait() override;
    void hideWait() override;
    void logPane(const std::vector<std::string>& lines) override;
    void event(const std::string& text) override;
    void showMainWindow() override;
    void raiseMainWindow() override;
    void pollingChanged(bool active) override;
    void housekeeping(bool active) override;
    void saleChanged(const sale::SaleTables& snapshot) override;
    void settingWritten(config::Key key, const std::string& value) override;

signals:
    void logPaneChanged(const QStringList& lines);
    void mainWindowWanted();
    void mainWindowRaised();
    void pollingSwitched(bool active);
    void housekeepingTicked(bool active);
    void saleShown(quillet::app::SaleSnapshot snapshot);
    void settingChanged(quillet::config::Key key, const QString& value);

private:
    struct Waits;
    template <class T> T ask(T cancelled, std::function<QDialog*(std::function<void(T)> done)> open);
    // Runs `work` on the GUI thread, unless the port is closed.
    void post(std::function<void()> work);
    [[nodiscard]] bool closed() const;

    std::shared_ptr<Waits> m_waits;
    QPointer<QWidget> m_parent;
    std::unique_ptr<StatusWindow> m_status;
    std::unique_ptr<WaitWindow> m_wait;
    QList<QPointer<QDialog>> m_open;
};

} // namespace quillet::app

Q_DECLARE_METATYPE(quillet::app::SaleSnapshot)
