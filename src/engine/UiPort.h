#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillet::sale {
struct SaleTables;
}
namespace quillet::config {
enum class Key;
}

namespace quillet::engine {

// The answer of the program's question window: "Sim", "Nao" or "Cancela".
enum class Resposta { Sim, Nao, Cancela };

// A file chooser's setup: title, initial folder, filter in the window toolkit's "text|mask" form.
struct FileChoice {
    std::string title;
    std::filesystem::path initialFolder;
    std::string filter;
    std::string defaultExtension;
};

// The icon of a titled message box.
enum class Icone { Informacao, Aviso, Erro };

// Everything the engine says to or asks of a person. The engine calls it from its own thread;
// calls that ask (question, textInput, chooseFile) block the engine until answered, as a modal
// dialog does. The Qt app implements it on the GUI thread; the daemon logs and answers from its
// options; tests script it.
class UiPort {
public:
    virtual ~UiPort() = default;

    // A plain message box with OK.
    virtual void messageBox(const std::string& text) = 0;
    // A message box with a title and an icon ("Verifique o integrador!", "Aviso").
    virtual void avisoBox(const std::string& text, const std::string& title, Icone icon) {
        (void)title;
        (void)icon;
        messageBox(text);
    }
    // The standard error box of an error nobody caught; polling has stopped.
    virtual void errorBox(const std::string& text) = 0;
    // The question window (yes/no, or yes/no/cancel).
    virtual Resposta question(const std::string& text, const std::string& title, bool withCancel) = 0;
    // A text prompt; std::nullopt when cancelled.
    virtual std::optional<std::string> textInput(const std::string& title, const std::string& prompt) = 0;
    // A file chooser; std::nullopt when cancelled.
    virtual std::optional<std::filesystem::path> chooseFile(const FileChoice& choice) = 0;

    // The status window with a text, and hiding it.
    virtual void showStatus(const std::string& text) = 0;
    virtual void hideStatus() = 0;
    // The wait window of an exchange with a peer (the Integrador): shown with the text of what is
    // awaited, stepped at each look for the answer (back to empty once full), hidden when the
    // wait ends either way. The engine thread sleeps meanwhile; the window stays responsive.
    virtual void showWait(const std::string& message) = 0;
    virtual void stepWait() = 0;
    virtual void hideWait() = 0;

    // The log pane now holds these lines.
    virtual void logPane(const std::vector<std::string>& lines) = 0;
    // One line for whoever keeps a log of events (the daemon's standard error).
    virtual void event(const std::string& text) = 0;
    // Bring the main window up: shown when hidden or minimized, and to the front.
    virtual void showMainWindow() = 0;
    // Bring the main window to the front only when the person can already see it, without
    // taking the keyboard: printing a receipt must not pull it over the till's sales screen.
    virtual void raiseMainWindow() {}
    // Polling was switched: the switch's caption is "Desativar" while active, "Ativar" while not.
    virtual void pollingChanged(bool active) = 0;
    // The housekeeping tick: activity indicator and tray animation follow `active`.
    virtual void housekeeping(bool active) = 0;
    // A copy of the sale tables for the window's grids, after loading and after closing.
    virtual void saleChanged(const sale::SaleTables& snapshot) = 0;
    // A workflow wrote a setting (a document number it used): a settings page on view shows it.
    virtual void settingWritten(config::Key key, const std::string& value) {
        (void)key;
        (void)value;
    }
};

// Shows the status window with a text for the length of a scope and hides it however the scope
// ends.
class StatusShown {
public:
    StatusShown(UiPort& ui, const std::string& text) : m_ui(ui) { m_ui.showStatus(text); }
    ~StatusShown() { m_ui.hideStatus(); }
    StatusShown(const StatusShown&) = delete;
    StatusShown& operator=(const StatusShown&) = delete;

private:
    UiPort& m_ui;
};

} // namespace quillet::engine
