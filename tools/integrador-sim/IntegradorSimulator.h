#pragma once

#include "Mfe.h"
#include "Requisicao.h"
#include "Vfpe.h"

#include "base/Sistema.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillet::sim {

// How the simulated Integrador misbehaves for a method:
//   NoAnswer  no response file at all;
//   Error     a response whose Erro/Valor holds the fault's text;
//   Refusal   EnviarDadosVenda, CancelarUltimaVenda: the MF-e refuses with the fault's code
//             (06001 / 07001 by default) and a long message; EnviarPagamento: IntegradorResposta
//             Codigo is the fault's code ("NA" by default) instead of "AP", with an IdPagamento;
//   Queue     VerificarStatusValidador only: CodigoAutorizacao "queue", the other fields empty;
//   Slow      the usual answer, written after the fault's delay;
//   Garbage   bytes that are no XML under a ".xml" name.
// Any fault's delay also postpones the file it writes.
// LostAnswer: the device does its work (a sale is authorized) but no answer file is written, as
// when the Integrador stops between the two; the session can still be queried.
enum class FaultKind { None, NoAnswer, Error, Refusal, Queue, Slow, Garbage, LostAnswer };

// "none", "no-answer", "error", "refusal", "queue", "slow", "garbage", "lost-answer".
[[nodiscard]] std::optional<FaultKind> parseFaultKind(std::string_view name);
[[nodiscard]] std::string_view faultKindName(FaultKind kind);

struct IntegradorSimOptions {
    std::filesystem::path input;  // where requests are read; created when missing
    std::filesystem::path output; // where responses are written; created when missing
    MfeConfig mfe;
    int primeiroIdPagamento = 1;
    // When set, every coupon the MF-e authorizes adds a line "<nrDocumento>;<key>" here: what a
    // test counts to find coupons issued twice, or issued and never stored.
    std::filesystem::path autorizados;
    std::chrono::milliseconds pollInterval{20};
};

// A request file the simulator took, and what it did with it.
struct RecordedRequest {
    std::string fileName;  // name in the input folder
    std::string bytes;     // the file as read
    std::string readError; // why the file is not a request; empty when it was read
    Requisicao request;
    FaultKind fault = FaultKind::None;
    std::string retorno;                // the MF-e line or Resposta/retorno answered, when there is one
    std::string summary;                // one line on the answer, Portuguese
    std::filesystem::path responseFile; // empty while none is written (or none will be)
    bool handled = false;               // the answer is written, or it was decided that none is
};

// The Integrador with the MF-e and the VFP-e behind it, over two folders, for tests and the
// demo. A background thread looks at the input folder every pollInterval; a "*.xml" file (any
// case; symbolic links and other names are ignored) is taken once its inode, size and
// modification time are the same in two looks in a row and differ from the last version
// answered, so a file rewritten in place is taken again when it settles and a half-written one
// is not. Files present at start are taken too, one look's files in name order. A request is
// taken as the Integrador takes it, out of the input folder: first renamed away (a name not
// ending in ".xml"), so exactly the version found is claimed and one the till withdrew first is
// never answered, then read and removed. A request still in the input folder has not been seen.
//
// Each request is answered in the output folder with a new file named
// "<Metodo>-<yyyymmddhhmmss>-<seq>-<Identificador>.xml" (see nomeDaResposta), written through a
// temporary name that does not end in ".xml" and a rename. The answer echoes Identificador/Valor.
// Unknown methods, a method under the wrong component and unreadable request files get an
// Erro/Valor answer. See MfeSimulado and VfpeSimulado for what each method answers.
class IntegradorSimulator {
public:
    explicit IntegradorSimulator(IntegradorSimOptions options);
    ~IntegradorSimulator();
    IntegradorSimulator(const IntegradorSimulator&) = delete;
    IntegradorSimulator& operator=(const IntegradorSimulator&) = delete;

    // Creates the folders and starts watching (once; a second call does nothing). Throws
    // std::filesystem::filesystem_error when a folder cannot be created. Answers still waiting for their delay when
    // stop() runs are dropped.
    void start();
    void stop();

    // The next `count` calls of `metodo` (-1: every call until changed) get `kind`. `text` is the
    // Error text or the Refusal message, `code` the Refusal code; empty ones take defaults.
    // FaultKind::None clears the method's fault. Throws std::invalid_argument for an unknown
    // method, a Refusal on a method that has none, or a Queue on any method but
    // VerificarStatusValidador.
    void setFault(std::string_view metodo, FaultKind kind, int count = -1, std::string text = {}, std::string code = {},
                  std::chrono::milliseconds delay = {});
    void clearFaults();

    // Called on the watcher thread after each request is handled. Set before start().
    void setOnHandled(std::function<void(const RecordedRequest&)> callback);

    [[nodiscard]] std::vector<RecordedRequest> requests() const;
    // Waits until at least `count` requests are handled; false on time-out.
    [[nodiscard]] bool waitHandled(std::size_t count, std::chrono::milliseconds timeout) const;
    [[nodiscard]] const IntegradorSimOptions& options() const { return m_options; }

    // The methods answered, by component: "MF-e" or "VFP-e"; empty for an unknown method.
    [[nodiscard]] static std::string_view componenteDe(std::string_view metodo);

private:
    // Which file a name is now and when it changed: a file rewritten or replaced under the same
    // name is a new request.
    using Assinatura = base::so::IdentidadeArquivo;
    struct Visto {
        Assinatura ultima;                  // as seen in the last look
        std::optional<Assinatura> atendida; // the version answered
    };
    struct Pendente {
        std::chrono::steady_clock::time_point quando;
        std::size_t indice; // into m_records
        std::string nome;
        std::string bytes;
    };
    struct Fault {
        FaultKind kind = FaultKind::None;
        int count = 0;
        std::string text, code;
        std::chrono::milliseconds delay{0};
    };

    void run();
    void poll();
    void writeDue();
    void take(const std::string& nome, std::uintmax_t tamanho);
    Fault consumeFault(const std::string& metodo);
    std::string answer(RecordedRequest& record, const Fault& fault);
    void finish(std::size_t indice, const std::string& nome, const std::string& bytes);

    IntegradorSimOptions m_options;
    MfeSimulado m_mfe;
    VfpeSimulado m_vfpe;
    std::map<std::string, Visto> m_vistos; // by file name; watcher thread only
    std::deque<Pendente> m_pendentes;      // watcher thread only
    unsigned m_sequencia = 0;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::map<std::string, Fault, std::less<>> m_faults;
    std::vector<RecordedRequest> m_records;
    std::size_t m_handled = 0;
    std::function<void(const RecordedRequest&)> m_onHandled;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace quillet::sim
