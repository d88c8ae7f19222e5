#include "IntegradorSimulator.h"

#include "Resposta.h"

#include "base/FileIO.h"
#include "base/Sistema.h"

#include <array>
#include <stdexcept>

namespace quillet::sim {
namespace {

namespace fs = std::filesystem;

// 16 MiB, or 16,777,216 bytes. A larger file is refused without being read.
constexpr std::uintmax_t kMaiorRequisicao = 16u << 20;

constexpr std::array<std::pair<std::string_view, FaultKind>, 8> kFaultNames{{
    {"none", FaultKind::None},
    {"no-answer", FaultKind::NoAnswer},
    {"error", FaultKind::Error},
    {"refusal", FaultKind::Refusal},
    {"queue", FaultKind::Queue},
    {"slow", FaultKind::Slow},
    {"garbage", FaultKind::Garbage},
    {"lost-answer", FaultKind::LostAnswer},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kMetodos{{
    {"EnviarDadosVenda", "MF-e"},
    {"CancelarUltimaVenda", "MF-e"},
    {"ConsultarNumeroSessao", "MF-e"},
    {"EnviarPagamento", "VFP-e"},
    {"VerificarStatusValidador", "VFP-e"},
    {"RespostaFiscal", "VFP-e"},
}};

bool terminaEmXml(std::string_view nome) {
    if (nome.size() < 4) return false;
    const std::string_view fim = nome.substr(nome.size() - 4);
    // Setting bit 0x20 turns an ASCII capital into its small letter, so ".XML" and ".Xml" pass as
    // well.
    return fim[0] == '.' && (fim[1] | 0x20) == 'x' && (fim[2] | 0x20) == 'm' && (fim[3] | 0x20) == 'l';
}

} // namespace

std::optional<FaultKind> parseFaultKind(std::string_view name) {
    for (const auto& [n, k] : kFaultNames) {
        if (n == name) return k;
    }
    return std::nullopt;
}

std::string_view faultKindName(FaultKind kind) {
    for (const auto& [n, k] : kFaultNames) {
        if (k == kind) return n;
    }
    return "none";
}

// An empty result means the method is unknown; callers test for that.
std::string_view IntegradorSimulator::componenteDe(std::string_view metodo) {
    for (const auto& [m, c] : kMetodos) {
        if (m == metodo) return c;
    }
    return {};
}

IntegradorSimulator::IntegradorSimulator(IntegradorSimOptions options)
    : m_options(std::move(options)), m_mfe(m_options.mfe), m_vfpe(m_options.primeiroIdPagamento) {}

IntegradorSimulator::~IntegradorSimulator() {
    stop();
}

void IntegradorSimulator::start() {
    if (m_thread.joinable()) return;
    fs::create_directories(m_options.input);
    fs::create_directories(m_options.output);
    {
        std::lock_guard lock(m_mutex);
        // Cleared so that the simulator can be started again after stop().
        m_stop = false;
    }
    m_thread = std::thread([this] { run(); });
}

// The flag changes under the mutex that run() waits with, so the wake-up cannot be missed. The
// join comes after the lock is released, since the worker needs the mutex to finish. Do not call
// this from the setOnHandled callback: it runs on the worker, which cannot join itself.
void IntegradorSimulator::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

// Refuses combinations that answer() has no branch for, so a fault that would have no effect is
// reported here. A new fault for a method replaces the earlier one.
void IntegradorSimulator::setFault(std::string_view metodo, FaultKind kind, int count, std::string text,
                                   std::string code, std::chrono::milliseconds delay) {
    if (componenteDe(metodo).empty()) throw std::invalid_argument("método desconhecido: " + std::string(metodo));
    if (kind == FaultKind::Refusal && componenteDe(metodo) == "VFP-e" && metodo != "EnviarPagamento") {
        throw std::invalid_argument("o método " + std::string(metodo) + " não tem recusa");
    }
    if (kind == FaultKind::Queue && metodo != "VerificarStatusValidador") {
        throw std::invalid_argument("\"queue\" só vale para VerificarStatusValidador");
    }
    std::lock_guard lock(m_mutex);
    // A count of 0 removes the fault, as None does; a negative count never runs out.
    if (kind == FaultKind::None || count == 0) {
        m_faults.erase(std::string(metodo));
        return;
    }
    m_faults[std::string(metodo)] = {kind, count, std::move(text), std::move(code), delay};
}

void IntegradorSimulator::clearFaults() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void IntegradorSimulator::setOnHandled(std::function<void(const RecordedRequest&)> callback) {
    std::lock_guard lock(m_mutex);
    m_onHandled = std::move(callback);
}

std::vector<RecordedRequest> IntegradorSimulator::requests() const {
    std::lock_guard lock(m_mutex);
    return m_records;
}

// Counts every request finished since construction, not since this call, including those left
// without an answer by a fault. Returns false when the time runs out.
bool IntegradorSimulator::waitHandled(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_handled >= count; });
}

void IntegradorSimulator::run() {
    for (;;) {
        try {
            poll();
            writeDue();
        } catch (const std::exception&) {
            // A folder that went away or a full disk: look again at the next tick.
        }
        std::unique_lock lock(m_mutex);
        // Sleeps for one interval but wakes at once on stop(). Delayed answers not yet due stay in
        // m_pendentes, unwritten.
        if (m_changed.wait_for(lock, m_options.pollInterval, [&] { return m_stop; })) return;
    }
}

void IntegradorSimulator::poll() {
    std::map<std::string, Assinatura> agora;
    std::error_code ec;
    for (fs::directory_iterator it(m_options.input, ec), fim; !ec && it != fim; it.increment(ec)) {
        const std::string nome = base::so::utf8(it->path().filename());
        // A symbolic link is not followed out of the folder.
        if (!terminaEmXml(nome) || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        if (auto id = base::so::identidade(it->path())) agora[nome] = *id;
    }
    std::erase_if(m_vistos, [&](const auto& v) { return !agora.contains(v.first); });
    for (const auto& [nome, assinatura] : agora) {
        auto [it, novo] = m_vistos.try_emplace(nome);
        Visto& visto = it->second;
        if (novo || visto.ultima != assinatura) {
            visto.ultima = assinatura; // settle first: take it when the next look finds it unchanged
            continue;
        }
        if (visto.atendida == assinatura) continue;
        visto.atendida = assinatura;
        take(nome, assinatura.tamanho);
    }
}

IntegradorSimulator::Fault IntegradorSimulator::consumeFault(const std::string& metodo) {
    std::lock_guard lock(m_mutex);
    const auto it = m_faults.find(metodo);
    if (it == m_faults.end()) return {};
    Fault fault = it->second;
    // A fault with count 1 is used once and then erased; a negative count is left alone.
    if (it->second.count > 0 && --it->second.count == 0) m_faults.erase(it);
    return fault;
}

void IntegradorSimulator::take(const std::string& nome, std::uintmax_t tamanho) {
    RecordedRequest record;
    record.fileName = nome;
    if (tamanho > kMaiorRequisicao) {
        record.readError = "arquivo grande demais (" + std::to_string(tamanho) + " bytes)";
    } else {
        // Claimed by a rename: the till may withdraw a request it no longer wants answered, and
        // whichever of the two comes first wins.
        const fs::path tomada = m_options.input / base::so::caminho(nome + ".atendendo");
        std::error_code ec;
        fs::rename(m_options.input / base::so::caminho(nome), tomada, ec);
        if (ec) return; // gone between the look and the claim: withdrawn, or another version
        try {
            record.bytes = base::readFileBytes(tomada);
        } catch (const base::FileError&) {
            fs::remove(tomada, ec);
            return;
        }
        fs::remove(tomada, ec);
        auto lida = lerRequisicao(record.bytes);
        if (lida)
            record.request = std::move(*lida);
        else
            record.readError = lida.error();
    }
    const Fault fault = record.readError.empty() ? consumeFault(record.request.metodo) : Fault{};
    record.fault = fault.kind;
    std::string bytes;
    try {
        bytes = answer(record, fault);
    } catch (const std::exception& e) {
        Resposta r;
        r.identificador = record.request.identificador;
        r.codigo.clear();
        r.erro = std::string("Falha interna do simulador: ") + e.what();
        record.summary = r.erro;
        bytes = r.xml();
    }
    std::size_t indice = 0;
    {
        std::lock_guard lock(m_mutex);
        indice = m_records.size();
        m_records.push_back(record);
    }
    if (fault.kind == FaultKind::NoAnswer || fault.kind == FaultKind::LostAnswer) return finish(indice, {}, {});
    const std::string resposta = nomeDaResposta(record.request.metodo.empty() ? "Requisicao" : record.request.metodo,
                                                agoraLocal(), ++m_sequencia, record.request.identificador);
    if (fault.delay.count() > 0) {
        m_pendentes.push_back({std::chrono::steady_clock::now() + fault.delay, indice, resposta, std::move(bytes)});
    } else {
        finish(indice, resposta, bytes);
    }
}

void IntegradorSimulator::writeDue() {
    const auto agora = std::chrono::steady_clock::now();
    for (auto it = m_pendentes.begin(); it != m_pendentes.end();) {
        if (it->quando > agora) {
            ++it;
            continue;
        }
        // Taken out of the list before finish(), so an exception from the callback cannot make the
        // same answer be written twice.
        Pendente p = std::move(*it);
        it = m_pendentes.erase(it);
        finish(p.indice, p.nome, p.bytes);
    }
}

void IntegradorSimulator::finish(std::size_t indice, const std::string& nome, const std::string& bytes) {
    std::string falha;
    if (!nome.empty()) {
        try {
            gravarResposta(m_options.output, nome, bytes);
        } catch (const std::exception& e) {
            // A failed write is noted in the summary, and the request still counts as handled, so
            // waitHandled() does not wait for it in vain.
            falha = e.what();
        }
    }
    RecordedRequest copia;
    std::function<void(const RecordedRequest&)> callback;
    {
        std::lock_guard lock(m_mutex);
        RecordedRequest& r = m_records[indice];
        if (!nome.empty() && falha.empty()) r.responseFile = m_options.output / nome;
        if (!falha.empty()) r.summary += " (resposta não gravada: " + falha + ")";
        r.handled = true;
        ++m_handled;
        // The record and the callback are copied under the lock and used after it is released: the
        // callback may then call requests() or setFault(), which take the same mutex.
        copia = r;
        callback = m_onHandled;
    }
    m_changed.notify_all();
    if (callback) callback(copia);
}

} // namespace quillet::sim
