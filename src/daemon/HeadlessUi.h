#pragma once

#include "engine/UiPort.h"

#include <iosfwd>
#include <mutex>

namespace quillet::daemon {

// The person's side of the engine when there is no screen: every message becomes one line on
// standard error, questions are answered from the options ("Sim" with --yes, else "Não"), and
// nothing asks for text or files.
class HeadlessUi final : public engine::UiPort {
public:
    HeadlessUi(std::ostream& log, bool yes, bool verbose) : m_log(log), m_yes(yes), m_verbose(verbose) {}

    void messageBox(const std::string& text) override;
    void errorBox(const std::string& text) override;
    engine::Resposta question(const std::string& text, const std::string& title, bool withCancel) override;
    std::optional<std::string> textInput(const std::string& title, const std::string& prompt) override;
    std::optional<std::filesystem::path> chooseFile(const engine::FileChoice& choice) override;
    void showStatus(const std::string& text) override;
    void hideStatus() override {}
    void showWait(const std::string& message) override;
    void stepWait() override {}
    void hideWait() override {}
    void logPane(const std::vector<std::string>& lines) override;
    void event(const std::string& text) override { line(text); }
    void showMainWindow() override {}
    void pollingChanged(bool active) override;
    void housekeeping(bool) override {}
    void saleChanged(const sale::SaleTables&) override {}

    void line(const std::string& text);

private:
    std::ostream& m_log;
    std::mutex m_mutex;
    bool m_yes;
    bool m_verbose;
};

} // namespace quillet::daemon
