#pragma once

#include <atomic>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillet::sim {

// How the simulated service misbehaves.
enum class FailMode { None, Http500, Fault, Garbage, Slow };

[[nodiscard]] std::optional<FailMode> parseFailMode(std::string_view name);

struct ErpSimOptions {
    std::string host = "127.0.0.1";
    int port = 0;                     // 0: any free port
    std::filesystem::path queue;      // a folder (one sale message per file, by name) or one file
    std::filesystem::path postsFile;  // every posted result, one JSON line {"id":..,"resposta":..}
    std::optional<std::string> token; // when set, calls with another token get a SOAP fault
    bool repeat = false;              // serve the first message forever instead of consuming it
    // Serve each queued sale until a result line for its sale number is posted, as an ERP keeps
    // a sale pending until it hears its outcome; then the next one; "sem" once all have one.
    bool reoffer = false;
    std::filesystem::path certFile; // with keyFile: serve HTTPS with this PEM certificate
    std::filesystem::path keyFile;
};

struct Post {
    int id = 0;
    std::string resposta;
};

// A stand-in for the ERP's SOAP service (namespace "urn:kestrum"): getVendaFiscalCaixa answers
// the next queued sale message, or "sem" when the queue is empty; setVendaFiscal records the
// result line. It speaks SOAP 1.1 RPC/encoded over HTTP on loopback. Test and demo peer only.
class ErpSimulator {
public:
    explicit ErpSimulator(ErpSimOptions options);
    ~ErpSimulator();
    ErpSimulator(const ErpSimulator&) = delete;
    ErpSimulator& operator=(const ErpSimulator&) = delete;

    // Binds and serves on a background thread; returns the port. Throws when it cannot bind.
    int start();
    void stop();
    [[nodiscard]] std::string url() const;

    // A message exactly as the service will send it (no line end added or removed).
    void enqueue(std::string message);
    // The next `count` calls (-1: all) of `operation` (empty: of any operation) fail this way;
    // Slow delays by `slowMs` and then answers.
    void setFailure(FailMode mode, int count = -1, int slowMs = 0, std::string operation = {});

    [[nodiscard]] std::vector<Post> posts() const;
    [[nodiscard]] int fetches() const { return m_fetches.load(); }
    [[nodiscard]] std::size_t pending() const;
    // Requests refused as "Envelope SOAP inválido" (not well-formed, not UTF-8, no SOAP body).
    [[nodiscard]] int invalidEnvelopes() const;

private:
    struct Impl;
    std::string handle(const std::string& soapAction, const std::string& body, int& status, std::string& contentType);
    std::string nextMessage();
    void recordPost(Post post);

    ErpSimOptions m_options;
    std::unique_ptr<Impl> m_impl;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::deque<std::string> m_queue;
    std::vector<Post> m_posts;
    FailMode m_failMode = FailMode::None;
    int m_failCount = 0;
    int m_slowMs = 0;
    std::string m_failOperation;
    int m_invalidos = 0;
    std::atomic<int> m_fetches{0};
};

} // namespace quillet::sim
