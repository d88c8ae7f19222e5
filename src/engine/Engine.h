#pragma once

#include "config/Settings.h"
#include "engine/Workflows.h"
#include "sale/SaleMessage.h"
#include "sale/SaleTables.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quillet::cfe {
class TCFe;
}

namespace quillet::engine {

class ExtratoPrinter;
class UiPort;

// How one polling cycle ended.
enum class CycleOutcome {
    Inactive,       // polling is off: nothing fetched
    NothingPending, // "sem", or an empty test file
    FetchFailed,    // the service or the test file could not be read; the next tick retries
    Refused,        // the sale was refused and the refusal posted
    Declined,       // test mode, answered "Não": polling stays stopped
    Dispatched,     // a workflow ran, or the request kind named none
    Stopped,        // an error nobody caught: polling stopped until switched on again
};

// The program's engine: the sale tables, the settings, the polling cycle with its two timers,
// and the dispatch to the document workflows. Every fiscal action runs on the engine's own
// thread, one after another; the window stays responsive while a cycle waits on a peer.
//
// Tests and `quilletd --once` drive it without the thread, calling pollingTick() directly.
class Engine final : private WorkflowContext {
public:
    static constexpr std::chrono::milliseconds kPollingInterval{1500};
    static constexpr std::chrono::milliseconds kHousekeepingInterval{1000};

    Engine(config::Settings settings, UiPort& ui, Workflows& workflows);
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Starts the engine thread, which runs the timers and the queued actions.
    void start();
    // Stops the thread after the cycle or action in progress, and joins it.
    void stop();
    // Runs an action on the engine thread, after what is running or queued.
    void enqueue(std::function<void(Engine&)> action);

    // Timer1: one polling cycle. Engine thread (or a test) only.
    CycleOutcome pollingTick();
    // Timer2: the housekeeping tick. Engine thread only.
    void housekeepingTick();

    // The polling switch ("Ativar"/"Desativar"), safe from any thread.
    void togglePolling();
    // The main window was shown from hidden: polling becomes active.
    void windowShown();
    // Start-up switches the housekeeping tick on once the window exists.
    void startHousekeeping() { setTimer2(true); }
    // The settings pages stop the polling timer while open and start it again on leaving.
    void suspendPollingTimer();
    void resumePollingTimer();
    [[nodiscard]] bool pollingActive() const;
    [[nodiscard]] bool timer1Enabled() const;
    [[nodiscard]] bool timer2Enabled() const;
    [[nodiscard]] static const char* captionFor(bool active) { return active ? "Desativar" : "Ativar"; }

    // Printing. The printer belongs to the caller and outlives the engine; without one, every
    // print says the receipt cannot be printed in this build.
    void setExtratoPrinter(ExtratoPrinter* printer) { m_printer = printer; }
    // ImprimirCFe: the extrato of the authorized CF-e of a 44-digit key, from the folder
    // "xml/cfe/Autorizados". Throws std::runtime_error when the key is not 44 digits or the file
    // cannot be loaded; an error while printing is logged and swallowed.
    void imprimirCFe(const std::string& chave) override;
    // The "Imprimir Cupom" button: reprint a CF-e by sale number, or by a file the person
    // chooses. The polling timer is off meanwhile. Errors go to the error box; polling goes on.
    void imprimirCupomManual();
    // The pause before printing that gives the MF-e's files time to settle (1 s).
    void setPrintDelayForTesting(std::chrono::milliseconds delay) { m_printDelay = delay; }

    // Engine thread only.
    void setSettings(config::Settings settings) { m_settings = std::move(settings); }
    [[nodiscard]] const config::Settings& currentSettings() const { return m_settings; }
    [[nodiscard]] const std::vector<std::string>& logLines() const { return m_log; }
    [[nodiscard]] const std::string& lastError() const { return m_drvMensagemErro; }
    [[nodiscard]] const sale::SaleTables& saleTables() const { return m_tables; }

private:
    // WorkflowContext
    sale::SaleTables& tables() override { return m_tables; }
    const config::Settings& settings() override { return m_settings; }
    UiPort& ui() override { return m_ui; }
    const std::filesystem::path& home() override { return m_settings.home(); }
    std::string& drvMensagemErro() override { return m_drvMensagemErro; }
    std::string& numeroNNfe() override { return m_numeroNNfe; }
    Result<void, std::string> post(int id, const ResultLine& line) override;
    void clearLogPane() override;
    void appendLogPane(const std::vector<std::string>& lines) override;
    ExtratoPrinter* extratoPrinter() override { return m_printer; }

    CycleOutcome runCycle(bool testMode);
    [[nodiscard]] Result<void, std::string> fetch(bool testMode);
    CycleOutcome dispatch();
    void postOrThrow(int id, const ResultLine& line);
    void closeTables();
    void setLog(std::vector<std::string> lines);
    [[nodiscard]] Result<void, std::string> saveLogFile();
    void setTimer1(bool on);
    void setTimer2(bool on);
    void rearmTimers();
    void threadMain();
    void imprimirCFeExtrato(const cfe::TCFe& cfe);

    config::Settings m_settings;
    UiPort& m_ui;
    Workflows& m_workflows;

    sale::SaleTables m_tables;
    std::vector<std::string> m_log;
    std::string m_drvMensagemErro;
    std::string m_numeroNNfe;
    ExtratoPrinter* m_printer = nullptr;
    std::chrono::milliseconds m_printDelay{1000};

    using Clock = std::chrono::steady_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_active = false;
    bool m_timer1 = false;
    bool m_timer2 = false;
    Clock::time_point m_next1{};
    Clock::time_point m_next2{};
    std::deque<std::function<void(Engine&)>> m_actions;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace quillet::engine
