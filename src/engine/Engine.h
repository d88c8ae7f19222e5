#pragma once

#include "base/Clock.h"
#include "config/Settings.h"
#include "engine/Outbox.h"
#include "engine/Workflows.h"
#include "sale/SaleMessage.h"
#include "sale/SaleTables.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace quillet::sale {
struct LoadError;
}

namespace quillet::engine {

class UiPort;

// How one polling cycle ended.
enum class CycleOutcome {
    Inactive,       // polling is off: nothing fetched
    NothingPending, // "sem", or an empty test file
    FetchFailed,    // the service or the test file could not be read; the next tick retries
    Refused,        // the sale was refused, or could not be read; the ERP was told when possible
    Declined,       // test mode, answered "Não": polling stays stopped
    Dispatched,     // a workflow ran (see lastWorkflowOutcome), or the request kind named none
    Stopped,        // an error nobody caught: polling stopped until switched on again
};

// The program's engine: the sale tables, the settings, the polling cycle with its two timers,
// the dispatch to the document workflows, and every post to the ERP. It knows no document kind.
// Every fiscal action runs on the engine's own thread, one after another; the window stays
// responsive while a cycle waits on a peer.
//
// Tests and `quilletd --once` drive it without the thread, calling pollingTick() directly.
class Engine final : private WorkflowContext {
public:
    static constexpr std::chrono::milliseconds kPollingInterval{1500};
    static constexpr std::chrono::milliseconds kHousekeepingInterval{1000};

    // `clock` paces the timers and is what the workflows are given; it must outlive the engine.
    Engine(config::Settings settings, UiPort& ui, Workflows& workflows, base::Clock& clock = base::systemClock());
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Starts the engine thread, which runs the timers and the queued actions.
    void start();
    // Stops the thread after the cycle or action in progress, and joins it.
    void stop();
    // Runs an action on the engine thread, after what is running or queued.
    void enqueue(std::function<void(Engine&)> action);
    // A button's fiscal action (a manual reprint, ...), on the engine thread: the polling timer
    // is off while it runs, and an error nobody expected goes to the error box without stopping
    // polling.
    void enqueueManual(std::function<void(WorkflowContext&)> action);
    // The same, run at once on the calling thread (tests, the engine thread).
    void runManual(const std::function<void(WorkflowContext&)>& action);

    // Timer1: one polling cycle. Engine thread (or a test) only.
    CycleOutcome pollingTick();
    // Timer2: the housekeeping tick. Engine thread only.
    void housekeepingTick();

    // After an error nobody caught, switch polling on again by itself after `first`, doubling
    // the pause after each further such error up to `max`; a cycle that ends without one resets
    // it. Without this (the tray app) polling waits for the person.
    void setRecoveryBackoff(std::chrono::milliseconds first, std::chrono::milliseconds max);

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

    // Engine thread only.
    void setSettings(config::Settings settings) { m_settings = std::move(settings); }
    [[nodiscard]] const config::Settings& currentSettings() const { return m_settings; }
    [[nodiscard]] const std::vector<std::string>& logLines() const { return m_log; }
    // The text of the last failure (DrvMensagemErro), as the failing workflow gave it.
    [[nodiscard]] const std::string& lastError() const { return m_drvMensagemErro; }
    [[nodiscard]] const sale::SaleTables& saleTables() const { return m_tables; }
    // How the last workflow the cycle ran ended; empty when the last cycle ran none.
    [[nodiscard]] const std::optional<WorkflowOutcome::Kind>& lastWorkflowOutcome() const { return m_lastOutcome; }

private:
    // WorkflowContext
    sale::SaleTables& tables() override { return m_tables; }
    const config::Settings& settings() override { return m_settings; }
    UiPort& ui() override { return m_ui; }
    base::Clock& clock() override { return m_clock; }
    const std::filesystem::path& home() override { return m_settings.home(); }
    void appendLogPane(const std::vector<std::string>& lines) override;
    void guardarLinha(int venda, const ResultLine& line) override;
    void ajusteGravado(config::Key key, const std::string& valor) override;

    CycleOutcome runCycle(bool testMode);
    void recoverPending();
    [[nodiscard]] Result<void, std::string> fetch(bool testMode);
    CycleOutcome notLoaded(const sale::LoadError& error);
    CycleOutcome dispatch();
    // Posts the outcome's line, keeps its failure text, brings the window up when it asks.
    void apply(const WorkflowOutcome& outcome);
    // Posts a line for sale `id`, behind any line still waiting in the outbox; a line the ERP
    // does not take waits there.
    void post(int id, const ResultLine& line, bool clearPaneIfPostFails = false);
    // Posts what waits in the outbox, oldest first; false when a line is still waiting.
    bool drainOutbox();
    void clearLogPane();
    void closeTables();
    void setLog(std::vector<std::string> lines);
    [[nodiscard]] Result<void, std::string> saveLogFile();
    void setTimer1(bool on);
    void setTimer2(bool on);
    void rearmTimers();
    void threadMain();
    void scheduleRecovery();

    config::Settings m_settings;
    UiPort& m_ui;
    Workflows& m_workflows;
    base::Clock& m_clock;
    Outbox m_outbox;

    sale::SaleTables m_tables;
    std::vector<std::string> m_log;
    std::string m_drvMensagemErro;
    std::optional<WorkflowOutcome::Kind> m_lastOutcome;
    bool m_pendingRecovered = false;

    using Instant = base::Clock::Instant;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_active = false;
    bool m_timer1 = false;
    bool m_timer2 = false;
    Instant m_next1{};
    Instant m_next2{};
    std::deque<std::function<void(Engine&)>> m_actions;
    bool m_stopping = false;
    std::thread m_thread;

    std::chrono::milliseconds m_backoffFirst{0};
    std::chrono::milliseconds m_backoffMax{0};
    std::chrono::milliseconds m_backoff{0};
    std::optional<Instant> m_resumeAt;
};

} // namespace quillet::engine
