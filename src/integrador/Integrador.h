#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillet::base {
class Clock;
}

namespace quillet::integrador {

// The wait modes, one per kind of request; CS is the query of a session (ConsultarNumeroSessao).
enum class Modo { SP, RSP, VC, RF, VD, C, CS };

// How long a wait looks for its answer: `tentativas` rounds of a pause, a check of the limit,
// a second pause and a scan; about 31 s with the defaults.
struct TemposEspera {
    int tentativas = 20;
    std::chrono::milliseconds primeira{1000};
    std::chrono::milliseconds segunda{600};
    // The pause a cancellation makes after its answer before storing it.
    std::chrono::milliseconds pausa{1000};
};

// The folders of the exchange: the Integrador's two, and where the program keeps its copies.
struct PastasIntegrador {
    std::filesystem::path input;      // request files are written here
    std::filesystem::path output;     // response files are looked for here
    std::filesystem::path logs;       // copies of requests ("Logs")
    std::filesystem::path status;     // copies of MF-e responses ("XML/cfe/Status")
    std::filesystem::path pagamentos; // copies of payment responses ("XML/cfe/Pagamentos")
};

// Whoever shows that a wait is going on (the wait window): told what is awaited, stepped at each
// look at a response, told when the wait ends either way.
class ProgressoEspera {
public:
    virtual ~ProgressoEspera() = default;
    virtual void inicio(const std::string& mensagem) = 0;
    virtual void passo() = 0;
    virtual void fim() = 0;
};

// The session number an MF-e answer line carries in its first field; -1 when it has none.
[[nodiscard]] int sessaoDoRetorno(const std::string& retorno);

// What a wait found.
struct RetornoEspera {
    std::string retornoTratado;        // empty when nothing arrived
    std::string integradorResposta;    // IntegradorResposta/Codigo (payment requests)
    std::vector<std::string> vRetorno; // the 11 status values of a payment-status answer
    // No answer within the limit: the person is to be told "Verifique o integrador!".
    bool semResposta = false;
    // A treated return of more than 10 characters that is no success message: "Erro Retorno
    // Sefaz - " and its first 100 characters (cut on characters, never inside one).
    std::string erro;
    // A response that could be this request's answer could not be read, and nothing else came.
    std::string ilegivel;
};

// The file exchange with the Integrador: request files go to its input folder, response files
// are looked for in its output folder by the request's identifier. It shows nothing itself: the
// caller hears the wait's progress through a ProgressoEspera and decides what to tell whom from
// the RetornoEspera. Pauses and stamps come from the given clock.
class Integrador {
public:
    Integrador(PastasIntegrador pastas, base::Clock& clock, ProgressoEspera& progresso, TemposEspera tempos = {});

    [[nodiscard]] const PastasIntegrador& pastas() const { return m_pastas; }

    // Writes a request file (replacing one of the same name) and, with `copiaEmLogs`, the same
    // bytes under "Logs". What the output folder holds at that moment belongs to earlier
    // requests: the next wait takes only files that are new or changed since. Throws
    // std::runtime_error when a file cannot be written.
    void gravar(const std::string& nome, const std::string& bytes, bool copiaEmLogs);
    // Removes a request file of the input folder (a status request nobody answered).
    void apagar(const std::string& nome);

    // Withdraws a request file that may still wait in the input folder. The Integrador takes a
    // request by moving it out of that folder, so the outcome tells whether it ever saw it.
    enum class Retirada {
        Retirada, // it was there and is gone now: the Integrador never took it, and never will
        Ausente,  // not there: taken by the Integrador (or never written)
        Presa,    // there, and it could not be removed: it may still be taken
    };
    [[nodiscard]] Retirada retirar(const std::string& nome);

    // Waits for the response of `identificador` in the mode's way and hands back what it found.
    // Only a response with this identifier is taken; for the MF-e's answers (VD, VC, C, CS) the
    // session it carries must also be one of `sessoes` (when given): an answer to an earlier
    // request of the same sale, or to another request, is not this one's. An error answer is
    // held to that too when it carries a session (in its answer line, or an error text that is
    // an MF-e line); one without any is the Integrador's own failure of this identifier. Never
    // throws for what the Integrador writes.
    [[nodiscard]] RetornoEspera buscaRetornoMFESat(int identificador, Modo modo, const std::vector<int>& sessoes = {});

    // The answer line the MF-e gave to session `sessao` of request `identificador`, looked for in
    // every response file whatever its time: how a request whose wait was cut short (a crash, a
    // time-out) finds its answer. Empty when there is none.
    [[nodiscard]] std::string procurarRetorno(int identificador, int sessao);

    // Exchanges whose answer is the whole response document (the tax authority's route): one look
    // at the output folder among the files new or changed since the request was written, for the
    // response whose Identificador/Valor is `identificador`. Found: its text, trimmed, and the file
    // is deleted. A file that cannot be read yet is looked at again on the next call. Never throws.
    [[nodiscard]] std::optional<std::string> tomarResposta(int identificador);
    // Replaces the request file `antigo` of the input folder, not taken by the Integrador, with the
    // same bytes under `novo`, keeping what the output folder held when the request was first
    // written as the files that are not its answer. Throws std::runtime_error when it cannot be
    // written.
    void regravar(const std::string& antigo, const std::string& novo, const std::string& bytes);

    // Copies of requests and responses are a trace for people: when one cannot be written (a
    // full disk) the exchange goes on, and `aviso` hears why.
    void setAvisos(std::function<void(const std::string&)> aviso) { m_aviso = std::move(aviso); }

    // A response file as the waits tell files apart: its name, size, modification time and, where
    // the file system has one, its inode. A file rewritten within one tick of the file system's
    // clock is still a different file.
    struct Identidade {
        std::uintmax_t tamanho = 0;
        std::int64_t modificado = 0; // nanoseconds
        std::uint64_t inode = 0;
        friend bool operator==(const Identidade&, const Identidade&) = default;
    };

private:
    struct Estado;
    bool varrer(Estado& e);
    void copiar(const std::filesystem::path& pasta, const std::string& nome, const std::string& bytes, bool resposta);
    [[nodiscard]] std::string carimbo() const;

    std::function<void(const std::string&)> m_aviso;
    PastasIntegrador m_pastas;
    base::Clock& m_clock;
    ProgressoEspera& m_progresso;
    TemposEspera m_tempos;
    // The output folder's files when the request was written: they answer earlier requests.
    std::map<std::string, Identidade> m_anteriores;
};

// The wait's text for a mode ("Enviando venda a dinheiro.").
[[nodiscard]] const char* mensagemDoModo(Modo modo);

} // namespace quillet::integrador
