#include "engine/Engine.h"

#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "config/IniFile.h"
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

sale::ErpClient erpClientFor(const config::Settings& s) {
    return sale::ErpClient({s.defUrl(), s.verificarCertificadoErp(), 30000});
}

} // namespace

Engine::Engine(config::Settings settings, UiPort& ui, Workflows& workflows)
    : m_settings(std::move(settings)), m_ui(ui), m_workflows(workflows) {}

Engine::~Engine() {
    stop();
}

// --- timers and thread ---------------------------------------------------------------------

void Engine::setTimer1(bool on) {
    std::lock_guard lock(m_mutex);
    // Switching a timer on starts its interval anew; switching it on again while on does not.
    if (on && !m_timer1) m_next1 = Clock::now() + kPollingInterval;
    m_timer1 = on;
    m_wake.notify_all();
}

void Engine::setTimer2(bool on) {
    std::lock_guard lock(m_mutex);
    if (on && !m_timer2) m_next2 = Clock::now() + kHousekeepingInterval;
    m_timer2 = on;
    m_wake.notify_all();
}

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

void Engine::start() {
    std::lock_guard lock(m_mutex);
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
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void Engine::enqueue(std::function<void(Engine&)> action) {
    std::lock_guard lock(m_mutex);
    m_actions.push_back(std::move(action));
    m_wake.notify_all();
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
        const auto now = Clock::now();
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
        m_wake.wait_until(lock, deadline);
    }
}

// --- housekeeping ---------------------------------------------------------------------------

void Engine::housekeepingTick() {
    const bool active = pollingActive();
    m_ui.housekeeping(active);
    if (!active && !m_log.empty()) setLog({});
}

// --- the polling cycle ----------------------------------------------------------------------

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

Result<void, std::string> Engine::post(int id, const ResultLine& line) {
    const std::string text = line.text();
    // The document's XML would swamp the log; its size says enough there.
    ResultLine shown = line;
    if (!shown.xml.empty()) shown.xml = "[XML de " + std::to_string(line.xml.size()) + " bytes]";
    m_ui.event("resultado da venda " + std::to_string(id) + ": " + oneLine(shown.text()));
    auto client = erpClientFor(m_settings);
    const auto r = client.setVendaFiscal(m_settings.drvToken(), id, text);
    if (!r) {
        m_ui.event("falha ao enviar o resultado da venda " + std::to_string(id) + ": " + r.error());
        return fail(r.error());
    }
    return {};
}

void Engine::postOrThrow(int id, const ResultLine& line) {
    if (auto r = post(id, line); !r) throw std::runtime_error(r.error());
}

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
    if (auto saved = saveLogFile(); !saved) return fail(saved.error());
    return {};
}

CycleOutcome Engine::pollingTick() {
    const bool testMode = m_settings.testMode();
    setTimer1(false);
    setTimer2(false);
    closeTables();
    if (!pollingActive()) return CycleOutcome::Inactive;
    try {
        return runCycle(testMode);
    } catch (const std::exception& e) {
        // Nobody expected this one: show it and leave both timers off until the person switches
        // polling on again, with the tables as they were.
        m_ui.errorBox(e.what());
        return CycleOutcome::Stopped;
    }
}

CycleOutcome Engine::runCycle(bool testMode) {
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
    if (!loaded) {
        const sale::LoadError& error = loaded.error();
        if (error.kind == sale::LoadError::Kind::Conversion) throw std::runtime_error(error.message);
        if (error.messageBox) m_ui.messageBox(*error.messageBox);
        postOrThrow(error.venda, ResultLine::failure(error.message));
        rearmTimers();
        return CycleOutcome::Refused;
    }

    if (testMode) {
        const char* question = m_tables.nfeStatus == "0" ? "Processa cupom?" : "Processa Nota Fiscal?";
        if (m_ui.question(question, "Atenção", false) != Resposta::Sim) return CycleOutcome::Declined;
    }
    return dispatch();
}

CycleOutcome Engine::dispatch() {
    const sale::Venda& venda = *m_tables.rxVenda;
    const std::string& kind = m_tables.requestKind;
    auto commonEnd = [&] {
        closeTables();
        rearmTimers();
        return CycleOutcome::Dispatched;
    };

    if (m_tables.nfeStatus != "0") {
        m_workflows.gerarNota(*this, m_tables.nfeStatus);
        return commonEnd();
    }

    // The per-sale record says whether this sale already has its coupon.
    const std::string number = std::to_string(venda.venda);
    const auto record = config::resolvePath(
        m_settings.home(), m_settings.nfceEnabled() ? "Vendas\\NfCe" + number + ".ini" : "Vendas\\" + number + ".ini");
    std::error_code ec;
    const bool issued = std::filesystem::exists(record, ec);

    if (issued && kind == "0") {
        // The ERP sent an issued sale again: reprint, never issue a second document.
        const auto ini = config::IniFile::load(record);
        if (!ini) throw std::runtime_error(ini.error());
        m_numeroNNfe = ini->read("Venda", "NumeroCupom", venda.nnfe);
        m_workflows.reimprimirCupom(*this);
        clearLogPane();
        rearmTimers();
        return CycleOutcome::Dispatched;
    }
    if (!issued && kind == "2") {
        clearLogPane();
        postOrThrow(venda.venda, ResultLine::failure("Erro no Cancelamento", venda.autorizacao));
        rearmTimers();
        m_ui.showMainWindow();
        return CycleOutcome::Dispatched;
    }

    if (kind == "0") {
        if (!m_workflows.gerarCupom(*this)) {
            if (m_settings.nfceEnabled() && !m_drvMensagemErro.empty()) {
                if (!post(venda.venda, ResultLine::failure(m_drvMensagemErro, venda.autorizacao))) clearLogPane();
            }
            clearLogPane();
            closeTables();
            m_ui.showMainWindow();
            rearmTimers();
        }
        return commonEnd();
    }
    if (kind == "1") {
        if (!m_workflows.reimprimirCupom(*this)) {
            closeTables();
            clearLogPane();
            m_ui.showMainWindow();
            rearmTimers();
            return CycleOutcome::Dispatched;
        }
        return commonEnd();
    }
    if (kind == "2") {
        if (!m_workflows.cancelarCupom(*this)) {
            if (!m_drvMensagemErro.empty()) {
                // Read before the tables close: the line carries the sale's authorization.
                const ResultLine line = ResultLine::failure(m_drvMensagemErro, venda.autorizacao);
                postOrThrow(venda.venda, line);
            }
            closeTables();
            clearLogPane();
            rearmTimers();
            m_ui.showMainWindow();
            return CycleOutcome::Dispatched;
        }
        return commonEnd();
    }
    return commonEnd();
}

} // namespace quillet::engine
