#include "ErpSimulator.h"

#include "Envelope.h"

#include "base/Sistema.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillet::sim {
namespace {

const std::string kNamespace = "urn:kestrum";

// A file that cannot be opened gives an empty string, not an error. Binary mode keeps the bytes as
// they are.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Message files end with a line break like any text file; the service's text ends right after
// the last field's ";", so the trailing line breaks are not part of the message.
std::string messageFromFile(const std::filesystem::path& path) {
    std::string text = readFile(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

// The match is exact and case-sensitive. An unknown name gives nullopt, so callers can tell it
// from "none", which is a valid mode.
std::optional<FailMode> parseFailMode(std::string_view name) {
    if (name == "none") return FailMode::None;
    if (name == "http500") return FailMode::Http500;
    if (name == "fault") return FailMode::Fault;
    if (name == "garbage") return FailMode::Garbage;
    if (name == "slow") return FailMode::Slow;
    return std::nullopt;
}

struct ErpSimulator::Impl {
    explicit Impl(const ErpSimOptions& o) {
        if (o.certFile.empty()) {
            owned = std::make_unique<httplib::Server>();
        } else {
            auto tls = std::make_unique<httplib::SSLServer>(quillet::base::so::nomeParaC(o.certFile).c_str(),
                                                            quillet::base::so::nomeParaC(o.keyFile).c_str());
            if (!tls->is_valid())
                throw std::runtime_error("certificado ou chave TLS inválidos: " + o.certFile.string());
            owned = std::move(tls);
        }
    }
    std::unique_ptr<httplib::Server> owned;
    httplib::Server& server() { return *owned; }
};

ErpSimulator::ErpSimulator(ErpSimOptions options)
    : m_options(std::move(options)), m_impl(std::make_unique<Impl>(m_options)) {
    namespace fs = std::filesystem;
    if (m_options.queue.empty()) return;
    if (fs::is_directory(m_options.queue)) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(m_options.queue)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& f : files)
            m_queue.push_back(messageFromFile(f));
    } else if (fs::exists(m_options.queue)) {
        m_queue.push_back(messageFromFile(m_options.queue));
    } else {
        throw std::runtime_error("fila de vendas não encontrada: " + m_options.queue.string());
    }
}

ErpSimulator::~ErpSimulator() {
    stop();
}

int ErpSimulator::start() {
    // Routes match in the order they are added: the control route before the catch-all.
    m_impl->server().Post("/control", [this](const httplib::Request& req, httplib::Response& res) {
        if (req.has_param("enqueue")) enqueue(req.body);
        if (req.has_param("fail")) {
            const auto mode = parseFailMode(req.get_param_value("fail"));
            if (!mode) {
                res.status = 400;
                return;
            }
            const int count = req.has_param("count") ? std::stoi(req.get_param_value("count")) : -1;
            const int slow = req.has_param("slow_ms") ? std::stoi(req.get_param_value("slow_ms")) : 0;
            setFailure(*mode, count, slow, req.has_param("op") ? req.get_param_value("op") : std::string());
        }
        res.set_content("ok", "text/plain");
    });
    m_impl->server().Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        int status = 200;
        std::string contentType = "text/xml; charset=utf-8";
        const std::string body = handle(req.get_header_value("SOAPAction"), req.body, status, contentType);
        res.status = status;
        res.set_content(body, contentType.c_str());
    });
    if (m_options.port == 0) {
        m_port = m_impl->server().bind_to_any_port(m_options.host);
    } else {
        m_port = m_impl->server().bind_to_port(m_options.host, m_options.port) ? m_options.port : -1;
    }
    if (m_port <= 0) throw std::runtime_error("não foi possível abrir a porta em " + m_options.host);
    // The socket already listens: calls made before the thread runs wait in the backlog.
    m_thread = std::thread([this] { m_impl->server().listen_after_bind(); });
    // stop() only reaches a server that already runs its loop: wait for it.
    while (!m_impl->server().is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_port;
}

// The joinable test makes a second call, or a call without start(), do nothing.
void ErpSimulator::stop() {
    if (m_thread.joinable()) {
        m_impl->server().stop();
        m_thread.join();
    }
}

std::string ErpSimulator::url() const {
    return std::string(m_options.certFile.empty() ? "http" : "https") + "://" + m_options.host + ":" +
           std::to_string(m_port) + "/soap";
}

void ErpSimulator::enqueue(std::string message) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(message));
}

void ErpSimulator::setFailure(FailMode mode, int count, int slowMs, std::string operation) {
    std::lock_guard lock(m_mutex);
    m_failMode = mode;
    m_failCount = count;
    m_slowMs = slowMs;
    m_failOperation = std::move(operation);
}

int ErpSimulator::invalidEnvelopes() const {
    std::lock_guard lock(m_mutex);
    return m_invalidos;
}

// Returns a copy, so the caller can go through it while further results arrive.
std::vector<Post> ErpSimulator::posts() const {
    std::lock_guard lock(m_mutex);
    return m_posts;
}

std::size_t ErpSimulator::pending() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

std::string ErpSimulator::nextMessage() {
    std::lock_guard lock(m_mutex);
    if (m_options.reoffer) {
        for (const std::string& message : m_queue) {
            // The sale number is the header's second field.
            const auto first = message.find(';');
            const auto second = first == std::string::npos ? first : message.find(';', first + 1);
            const std::string id = second == std::string::npos ? "" : message.substr(first + 1, second - first - 1);
            const bool answered =
                std::any_of(m_posts.begin(), m_posts.end(), [&](const Post& p) { return std::to_string(p.id) == id; });
            if (!answered) return message;
        }
        return "sem";
    }
    if (m_queue.empty()) return "sem";
    std::string message = m_queue.front();
    if (!m_options.repeat) m_queue.pop_front();
    return message;
}

// Writing under the lock keeps each JSON line whole when calls overlap. The file is closed before
// the post is added to the list, so a result seen through posts() has already been written out.
void ErpSimulator::recordPost(Post post) {
    std::lock_guard lock(m_mutex);
    if (!m_options.postsFile.empty()) {
        std::ofstream out(m_options.postsFile, std::ios::app | std::ios::binary);
        out << nlohmann::json{{"id", post.id}, {"resposta", post.resposta}}.dump() << '\n';
    }
    m_posts.push_back(std::move(post));
}

std::string ErpSimulator::handle(const std::string& soapAction, const std::string& body, int& status,
                                 std::string& contentType) {
    const auto chamada = lerChamada(body);
    FailMode mode = FailMode::None;
    int slowMs = 0;
    {
        std::lock_guard lock(m_mutex);
        const bool dela = m_failOperation.empty() || (chamada && chamada->operacao == m_failOperation);
        if (m_failMode != FailMode::None && m_failCount != 0 && dela) {
            mode = m_failMode;
            slowMs = m_slowMs;
            if (m_failCount > 0 && --m_failCount == 0) m_failMode = FailMode::None;
        }
    }
    switch (mode) {
    case FailMode::Http500:
        status = 500;
        contentType = "text/plain";
        return "Internal Server Error";
    case FailMode::Fault:
        status = 500;
        return envelopeFalha("SOAP-ENV:Server", "Falha simulada do ERP");
    case FailMode::Garbage:
        return "<<< isto não é um envelope SOAP";
    case FailMode::Slow:
        std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
        break;
    case FailMode::None:
        break;
    }

    if (!chamada) {
        status = 500;
        std::lock_guard lock(m_mutex);
        ++m_invalidos;
        return envelopeFalha("SOAP-ENV:Client", "Envelope SOAP inválido");
    }
    const std::string& op = chamada->operacao;
    if (soapAction != "\"" + kNamespace + "#" + op + "\"" && soapAction != kNamespace + "#" + op) {
        status = 500;
        return envelopeFalha("SOAP-ENV:Client", "SOAPAction inválida para " + op + ": " + soapAction);
    }
    if (m_options.token && parte(*chamada, "token") != *m_options.token) {
        status = 500;
        return envelopeFalha("SOAP-ENV:Client", "Token inválido");
    }
    if (op == "getVendaFiscalCaixa" || op == "getVendaFiscalString" || op == "getVendaFiscalMesa") {
        ++m_fetches;
        return envelopeResposta(kNamespace, op, nextMessage());
    }
    if (op == "setVendaFiscal") {
        Post post;
        try {
            post.id = std::stoi(parte(*chamada, "id"));
        } catch (const std::exception&) {
            status = 500;
            return envelopeFalha("SOAP-ENV:Client", "id inválido");
        }
        post.resposta = parte(*chamada, "resposta");
        recordPost(std::move(post));
        return envelopeResposta(kNamespace, op, "OK");
    }
    status = 500;
    return envelopeFalha("SOAP-ENV:Client", "Operação desconhecida: " + op);
}

} // namespace quillet::sim
