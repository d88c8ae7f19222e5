#include "engine/Engine.h"

#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "base/PontoDeParada.h"
#include "config/ProgramFolder.h"
#include "config/RichText.h"
#include "engine/UiPort.h"
#include "sale/ErpClient.h"
#include "sale/SaleLoader.h"

#include <stdexcept>

namespace quillet::engine {
namespace {

// A posted line or a message in one log line: line breaks shown as \r and \n.
std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out.push_back(c);
    }
    return out;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\\n" : "") + lines[i];
    return out;
}

// The document's XML would swamp the log; its size says enough there.
std::string shownInLog(const std::string& text) {
    const auto fields = [&] {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (int i = 0; i < 5; ++i) {
            const auto end = text.find(';', start);
            if (end == std::string::npos) return std::vector<std::string>{};
            f.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        f.push_back(text.substr(start));
        return f;
    }();
    // Only a line of ours has its six fields with the XML fourth; anything else is shown whole.
    if (fields.size() != 6 || fields[3].empty()) return oneLine(text);
    ResultLine shown{fields[0], fields[2], "[XML de " + std::to_string(fields[3].size()) + " bytes]", fields[4],
                     fields[5]};
    return oneLine(shown.text());
}

sale::ErpClient erpClientFor(const config::Settings& s) {
    return sale::ErpClient({s.defUrl(), s.verificarCertificadoErp(), 30000});
}

std::string seconds(std::chrono::milliseconds d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d).count()) + " s";
}

} // namespace

Engine::Engine(config::Settings settings, UiPort& ui, Workflows& workflows, base::Clock& clock)
    : m_settings(std::move(settings)), m_ui(ui), m_workflows(workflows), m_clock(clock), m_outbox(m_settings.home()) {}

Engine::~Engine() {
    stop();
}

// --- timers and thread ---------------------------------------------------------------------

void Engine::setTimer1(bool on) {
    std::lock_guard lock(m_mutex);
    // Switching a timer on starts its interval anew; switching it on again while on does not.
    if (on && !m_timer1) m_next1 = m_clock.now() + kPollingInterval;
    m_timer1 = on;
    m_wake.notify_all();
}

void Engine::setTimer2(bool on) {
    std::lock_guard lock(m_mutex);
    if (on && !m_timer2) m_next2 = m_clock.now() + kHousekeepingInterval;
    m_timer2 = on;
    m_wake.notify_all();
}

// Timer1 comes back only while polling is active, Timer2 in either case. The calls lock m_mutex
// one after another; it must not be held here.
void Engine::rearmTimers() {
    setTimer1(pollingActive());
    setTimer2(true);
}

bool Engine::pollingActive() const {
    std::lock_guard lock(m_mutex);
    return m_active;
}

bool Engine::timer1Enabled() const {
    std::lock_guard lock(m_mutex);
    return m_timer1;
}

bool Engine::timer2Enabled() const {
    std::lock_guard lock(m_mutex);
    return m_timer2;
}

void Engine::togglePolling() {
    bool active = false;
    {
        // The lock ends with this block because setTimer1 takes m_mutex itself. The UI is also
        // called unlocked, so it may call back into the engine.
        std::lock_guard lock(m_mutex);
        active = m_active = !m_active;
    }
    setTimer1(active);
    m_ui.pollingChanged(active);
}

void Engine::windowShown() {
    {
        std::lock_guard lock(m_mutex);
        m_active = true;
    }
    setTimer1(true);
    m_ui.pollingChanged(true);
}

void Engine::suspendPollingTimer() {
    setTimer1(false);
}

void Engine::resumePollingTimer() {
    setTimer1(pollingActive());
}

void Engine::setRecoveryBackoff(std::chrono::milliseconds first, std::chrono::milliseconds max) {
    std::lock_guard lock(m_mutex);
    m_backoffFirst = m_backoff = first;
    m_backoffMax = std::max(first, max);
}

void Engine::scheduleRecovery() {
    std::lock_guard lock(m_mutex);
    if (m_backoffFirst.count() <= 0) return;
    m_resumeAt = m_clock.now() + m_backoff;
    m_ui.event("a consulta volta sozinha em " + seconds(m_backoff));
    m_backoff = std::min(m_backoff * 2, m_backoffMax);
    m_wake.notify_all();
}

void Engine::start() {
    std::lock_guard lock(m_mutex);
    // A second start does nothing while a thread exists. After stop() has joined it, a new one can
    // be started.
    if (m_thread.joinable()) return;
    m_stopping = false;
    m_thread = std::thread([this] { threadMain(); });
}

void Engine::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
    }
    // The join waits for the running action or tick to finish. An action that calls stop() on the
    // engine's own thread only sets the flag, since a thread can't join itself; the loop then ends
    // once that action returns.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

// Actions run on the engine thread in the order they were queued, between ticks and never during
// one. Those queued before start() wait for it.
void Engine::enqueue(std::function<void(Engine&)> action) {
    std::lock_guard lock(m_mutex);
    m_actions.push_back(std::move(action));
    m_wake.notify_all();
}

void Engine::enqueueManual(std::function<void(WorkflowContext&)> action) {
    enqueue([action = std::move(action)](Engine& e) { e.runManual(action); });
}

void Engine::runManual(const std::function<void(WorkflowContext&)>& action) {
    suspendPollingTimer();
    try {
        action(*this);
    } catch (const std::exception& e) {
        m_ui.errorBox(e.what());
    }
    resumePollingTimer();
}

void Engine::threadMain() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_actions.empty()) {
            auto action = std::move(m_actions.front());
            m_actions.pop_front();
            lock.unlock();
            action(*this);
            lock.lock();
            continue;
        }
        const auto now = m_clock.now();
        if (m_resumeAt && now >= *m_resumeAt) {
            m_resumeAt.reset();
            lock.unlock();
            m_ui.event("consulta retomada após o erro");
            rearmTimers();
            lock.lock();
            continue;
        }
        if (m_timer1 && now >= m_next1) {
            m_next1 = now + kPollingInterval;
            lock.unlock();
            pollingTick();
            lock.lock();
            continue;
        }
        if (m_timer2 && now >= m_next2) {
            m_next2 = now + kHousekeepingInterval;
            lock.unlock();
            housekeepingTick();
            lock.lock();
            continue;
        }
        auto deadline = now + std::chrono::hours(1);
        if (m_timer1) deadline = std::min(deadline, m_next1);
        if (m_timer2) deadline = std::min(deadline, m_next2);
        if (m_resumeAt) deadline = std::min(deadline, *m_resumeAt);
        m_clock.waitUntil(m_wake, lock, deadline);
    }
}

// --- housekeeping ---------------------------------------------------------------------------

void Engine::housekeepingTick() {
    const bool active = pollingActive();
    m_ui.housekeeping(active);
    // The pane is emptied once after polling goes inactive; the empty check spares the UI a repeat
    // on later ticks.
    if (!active && !m_log.empty()) setLog({});
}

// --- log pane, tables, posts ----------------------------------------------------------------

void Engine::closeTables() {
    m_tables.close();
    m_ui.saleChanged(m_tables);
}

void Engine::setLog(std::vector<std::string> lines) {
    m_log = std::move(lines);
    m_ui.logPane(m_log);
}

void Engine::clearLogPane() {
    setLog({});
}

void Engine::appendLogPane(const std::vector<std::string>& lines) {
    auto all = m_log;
    all.insert(all.end(), lines.begin(), lines.end());
    setLog(std::move(all));
}

Result<void, std::string> Engine::saveLogFile() {
    const auto path = config::resolvePath(m_settings.home(), "Log.txt");
    // Rewritten on every tick and only read by people: replaced whole, but not flushed to disk.
    return base::writeFileAtomically(path, config::linesToRtf(m_log), false);
}

void Engine::guardarLinha(int venda, const ResultLine& line) {
    if (auto kept = m_outbox.guardar(venda, line.text()); !kept) throw std::runtime_error(kept.error());
    m_ui.event("resultado da venda " + std::to_string(venda) + " guardado para envio: " + shownInLog(line.text()));
}

bool Engine::drainOutbox() {
    const auto waiting = m_outbox.pendentes();
    if (waiting.empty()) return true;
    auto client = erpClientFor(m_settings);
    for (const auto& entry : waiting) {
        if (auto r = client.setVendaFiscal(m_settings.drvToken(), entry.venda, entry.linha); !r) {
            m_ui.event("o ERP ainda não recebeu o resultado pendente da venda " + std::to_string(entry.venda) + ": " +
                       r.error());
            return false;
        }
        m_outbox.enviada(entry);
        m_ui.event("resultado pendente da venda " + std::to_string(entry.venda) +
                   " enviado: " + shownInLog(entry.linha));
    }
    return true;
}

void Engine::post(int id, const ResultLine& line, bool clearPaneIfPostFails) {
    const std::string text = line.text();
    const std::string venda = std::to_string(id);
    m_ui.event("resultado da venda " + venda + ": " + shownInLog(text));
    if (drainOutbox()) {
        const auto r = erpClientFor(m_settings).setVendaFiscal(m_settings.drvToken(), id, text);
        if (r) {
            base::pontoDeParada("linha-postada");
            return;
        }
        m_ui.event("falha ao enviar o resultado da venda " + venda + ": " + r.error());
    } else {
        m_ui.event("o resultado da venda " + venda + " espera os resultados pendentes");
    }
    // Nothing the ERP must know is dropped: the line waits and goes out on a later cycle.
    if (auto kept = m_outbox.guardar(id, text); kept) {
        m_ui.event("resultado da venda " + venda + " guardado em " + m_outbox.pasta().string() + " para ser reenviado");
    } else {
        m_ui.event("o resultado da venda " + venda + " não pôde ser guardado para reenvio: " + kept.error());
    }
    if (clearPaneIfPostFails) clearLogPane();
}

// --- the polling cycle ----------------------------------------------------------------------

Result<void, std::string> Engine::fetch(bool testMode) {
    if (testMode) {
        const auto path = config::resolvePath(m_settings.home(), "venda.txt");
        std::string text;
        try {
            text = base::decodeUtf8OrCp1252(base::readFileBytes(path));
        } catch (const base::FileError&) {
            return fail("Arquivo de teste não encontrado: " + path.string());
        }
        if (config::looksLikeRtf(text)) text = config::rtfToPlainText(text);
        setLog(sale::SaleMessage::fromTestFile(text).lines());
    } else {
        auto client = erpClientFor(m_settings);
        const auto text = client.getVendaFiscalCaixa(m_settings.drvToken(), ResultLine::kDrvidcaixa);
        if (!text) return fail(text.error());
        setLog(sale::SaleMessage::fromServiceText(*text).lines());
    }
    // The sale is fetched: a log file that cannot be written (a full disk) must not lose it.
    if (auto saved = saveLogFile(); !saved) m_ui.event("falha ao gravar Log.txt: " + saved.error());
    return {};
}

CycleOutcome Engine::pollingTick() {
    const bool testMode = m_settings.testMode();
    setTimer1(false);
    setTimer2(false);
    closeTables();
    m_lastOutcome.reset();
    if (!pollingActive()) return CycleOutcome::Inactive;
    CycleOutcome outcome = CycleOutcome::Stopped;
    try {
        outcome = runCycle(testMode);
    } catch (const std::exception& e) {
        // Nobody expected this one: show it and leave both timers off until the person switches
        // polling on again (or the recovery pause ends), with the tables as they were.
        m_ui.errorBox(e.what());
    }
    if (outcome == CycleOutcome::Stopped) {
        scheduleRecovery();
    } else {
        std::lock_guard lock(m_mutex);
        m_backoff = m_backoffFirst;
    }
    return outcome;
}

void Engine::recoverPending() {
    // Once per run, before the first sale, everything a crash or a time-out may have left; then
    // on every cycle the answers that arrived late. Documents found issued after all have their
    // lines go to their own sales.
    const auto busca = m_pendingRecovered ? Workflows::Busca::SoRespostas : Workflows::Busca::Completa;
    m_pendingRecovered = true;
    for (const Recuperacao& r : m_workflows.recuperarPendentes(*this, busca)) {
        m_ui.event("venda " + std::to_string(r.venda) + ": documento pendente recuperado");
        if (r.outcome.line) post(r.venda, *r.outcome.line, r.outcome.clearPaneIfPostFails);
    }
}

void Engine::ajusteGravado(config::Key key, const std::string& valor) {
    m_settings.set(key, valor);
    m_ui.settingWritten(key, valor);
}

CycleOutcome Engine::runCycle(bool testMode) {
    recoverPending();
    m_workflows.manutencao(*this);
    // Lines the ERP has not taken yet go first: it may otherwise offer their sales again.
    drainOutbox();
    clearLogPane();
    if (const auto fetched = fetch(testMode); !fetched) {
        closeTables();
        appendLogPane({fetched.error()});
        if (auto saved = saveLogFile(); !saved) m_ui.event("falha ao gravar log.txt: " + saved.error());
        m_ui.event("falha na consulta: " + fetched.error());
        m_ui.showMainWindow();
        setTimer1(pollingActive()); // Timer2 stays off until a cycle re-arms it
        return CycleOutcome::FetchFailed;
    }

    if (m_log.empty() || m_log.front() == "sem") {
        closeTables();
        rearmTimers();
        return CycleOutcome::NothingPending;
    }
    m_ui.event("venda recebida: " + joinLines(m_log));

    sale::LoadOptions options;
    options.nfe = m_settings.nfeEnabled();
    options.nfce = m_settings.nfceEnabled();
    options.prodLinha2 = m_settings.prodLinha2();
    options.regime = m_settings.regTributario() == 1 ? sale::RegimeTributario::Normal : sale::RegimeTributario::Simples;
    // The sale is loaded from the log pane's lines, as fetched.
    const auto loaded = sale::loadSale(sale::SaleMessage::fromLines(m_log), options, m_tables);
    m_ui.saleChanged(m_tables);
    if (!loaded) return notLoaded(loaded.error());

    if (testMode) {
        const char* question = m_tables.statusNfe.cupom() ? "Processa cupom?" : "Processa Nota Fiscal?";
        if (m_ui.question(question, "Atenção", false) != Resposta::Sim) return CycleOutcome::Declined;
    }
    return dispatch();
}

CycleOutcome Engine::notLoaded(const sale::LoadError& error) {
    if (error.kind == sale::LoadError::Kind::Conversion) {
        // A message that cannot become a sale ends this sale, not polling: the ERP is told why
        // when the sale's number could be read, and the next sale comes on the next tick.
        closeTables();
        m_ui.event("a venda não pôde ser lida: " + error.message);
        if (error.venda) post(*error.venda, ResultLine::failure(error.message));
        rearmTimers();
        return CycleOutcome::Refused;
    }
    if (error.messageBox) m_ui.messageBox(*error.messageBox);
    post(error.venda.value_or(0), ResultLine::failure(error.message));
    rearmTimers();
    return CycleOutcome::Refused;
}

void Engine::apply(const WorkflowOutcome& outcome) {
    m_lastOutcome = outcome.kind;
    if (!outcome.ok()) {
        m_drvMensagemErro = outcome.message;
        if (!outcome.message.empty()) m_ui.event("falha: " + outcome.message);
    }
    if (outcome.line) post(m_tables.rxVenda->venda, *outcome.line, outcome.clearPaneIfPostFails);
    if (outcome.showWindow) m_ui.showMainWindow();
}

CycleOutcome Engine::dispatch() {
    using Kind = sale::TipoPedido::Valor;
    auto commonEnd = [&] {
        closeTables();
        rearmTimers();
        return CycleOutcome::Dispatched;
    };
    // After a failed workflow the sale is done with: the tables close and the pane clears.
    auto failedEnd = [&] {
        closeTables();
        clearLogPane();
        rearmTimers();
        return CycleOutcome::Dispatched;
    };

    if (!m_tables.statusNfe.cupom()) {
        apply(m_workflows.gerarNota(*this, m_tables.statusNfe));
        return commonEnd();
    }

    const sale::TipoPedido::Valor kind = m_tables.tipoPedido.valor();
    const bool issued = m_workflows.cupomRegistrado(*this);
    if (issued && kind == Kind::Emissao) {
        // The ERP sent an issued sale again: reprint, never issue a second document.
        apply(m_workflows.reimprimirCupom(*this));
        clearLogPane();
        rearmTimers();
        return CycleOutcome::Dispatched;
    }
    if (!issued && kind == Kind::Cancelamento) {
        const sale::Venda& venda = *m_tables.rxVenda;
        clearLogPane();
        m_lastOutcome = WorkflowOutcome::Kind::Failed;
        m_drvMensagemErro = "Erro no Cancelamento";
        post(venda.venda, ResultLine::failure("Erro no Cancelamento", venda.autorizacao));
        rearmTimers();
        m_ui.showMainWindow();
        return CycleOutcome::Dispatched;
    }

    WorkflowOutcome outcome;
    switch (kind) {
    case Kind::Emissao:
        outcome = m_workflows.gerarCupom(*this);
        break;
    case Kind::Reimpressao:
        outcome = m_workflows.reimprimirCupom(*this);
        break;
    case Kind::Cancelamento:
        outcome = m_workflows.cancelarCupom(*this);
        break;
    case Kind::Outro:
        return commonEnd();
    }
    apply(outcome);
    return outcome.ok() ? commonEnd() : failedEnd();
}

} // namespace quillet::engine
