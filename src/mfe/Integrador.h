#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quillet::engine {
class WorkflowContext;
}

namespace quillet::mfe {

// The wait modes, one per kind of request.
enum class Modo { SP, RSP, VC, RF, VD, C };

// How long a wait looks for its answer: `tentativas` rounds of a pause, a check of the limit,
// a second pause and a scan; about 31 s with the defaults. Tests shorten them.
struct TemposEspera {
    int tentativas = 20;
    std::chrono::milliseconds primeira{1000};
    std::chrono::milliseconds segunda{600};
    // The pause a cancellation makes after its answer before storing it.
    std::chrono::milliseconds pausa{1000};
};

struct RetornoEspera {
    std::string retornoTratado;        // empty when nothing arrived
    std::string integradorResposta;    // IntegradorResposta/Codigo (payment requests)
    std::vector<std::string> vRetorno; // the 11 status values of a payment-status answer
};

// The file exchange with the Integrador: request files go to its input folder, response files
// are looked for in its output folder by the request's identifier. Copies of requests go to
// "Logs" and copies of responses to "XML/cfe/Status" and "XML/cfe/Pagamentos" under the program
// folder. Folders come from the settings ([Integrador] PastaInput, PastaOutput).
class Integrador {
public:
    explicit Integrador(engine::WorkflowContext& ctx, TemposEspera tempos = {});

    [[nodiscard]] std::filesystem::path pastaInput() const;
    [[nodiscard]] std::filesystem::path pastaOutput() const;

    // Writes a request file (replacing one of the same name) and, with `copiaEmLogs`, the same
    // bytes under "Logs". What the output folder holds at that moment belongs to earlier
    // requests: the next wait takes only files that are new or changed since. Throws
    // std::runtime_error when a file cannot be written.
    void gravar(const std::string& nome, const std::string& bytes, bool copiaEmLogs);
    // Removes a request file of the input folder (a status request nobody answered).
    void apagar(const std::string& nome);

    // Waits for the response of `identificador` in the mode's way, showing the wait window,
    // and hands back the treated return. A long treated return that is not a success message
    // is logged, kept in DrvMensagemErro ("Erro Retorno Sefaz - ...") and shown. Throws
    // std::runtime_error when a response that could be the answer stayed unreadable.
    RetornoEspera buscaRetornoMFESat(int identificador, Modo modo);

private:
    struct Estado;
    bool varrer(Estado& e);
    void copiar(const std::string& pasta, const std::string& nome, const std::string& documento);
    void concluir(Estado& e);

    engine::WorkflowContext& m_ctx;
    TemposEspera m_tempos;
    // The output folder's files, with their modification times, when the request was written.
    std::map<std::string, std::filesystem::file_time_type> m_anteriores;
};

// "yyyymmddhhmmss" of the local time, as the response copies are named.
[[nodiscard]] std::string carimboAgora();

} // namespace quillet::mfe
