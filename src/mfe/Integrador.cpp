#include "mfe/Integrador.h"

#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "base/LocalTime.h"
#include "base/TextHelpers.h"
#include "config/IniFile.h"
#include "config/ProgramFolder.h"
#include "config/Settings.h"
#include "engine/UiPort.h"
#include "engine/Workflows.h"
#include "mfe/RespostaIntegrador.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace quillet::mfe {

namespace fs = std::filesystem;

namespace {

const char* mensagemDoModo(Modo modo) {
    switch (modo) {
    case Modo::SP:
        return "Solicitando pagamentos.";
    case Modo::RSP:
        return "Solicitando resposta da solicitação de pagamento.";
    case Modo::VC:
        return "Enviando venda a cartão.";
    case Modo::RF:
        return "Solicitando a resposta fiscal.";
    case Modo::VD:
        return "Enviando venda a dinheiro.";
    case Modo::C:
        return "Cancelamento do CFe.";
    }
    return "";
}

// Changes ASCII letters only, whatever the locale; other bytes pass through.
std::string minusculas(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return s;
}

// A name from a response may only become a file name when it is plainly one.
bool nomeSeguro(const std::string& nome) {
    return !nome.empty() && nome.size() <= 64 && std::all_of(nome.begin(), nome.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
    });
}

void escrever(const fs::path& caminho, std::string_view bytes) {
    if (auto r = base::writeFileAtomically(caminho, bytes); !r) throw std::runtime_error(r.error());
}

} // namespace

std::string carimboAgora() {
    return base::formatLocalTime(std::chrono::system_clock::now(), "%Y%m%d%H%M%S");
}

// State of one wait, created anew for each call so that nothing carries over from an earlier
// request.
struct Integrador::Estado {
    int identificador = 0;
    Modo modo = Modo::VD;
    bool tomada = false;
    RetornoEspera retorno;
    std::string ilegivel; // the error of a response that could not be read, when nothing else came
};

Integrador::Integrador(engine::WorkflowContext& ctx, TemposEspera tempos) : m_ctx(ctx), m_tempos(tempos) {}

fs::path Integrador::pastaInput() const {
    return m_ctx.settings().folder(config::Key::PastaInput);
}
fs::path Integrador::pastaOutput() const {
    return m_ctx.settings().folder(config::Key::PastaOutput);
}

void Integrador::gravar(const std::string& nome, const std::string& bytes, bool copiaEmLogs) {
    std::error_code ec;
    fs::create_directories(pastaInput(), ec);
    // The note is taken before the request is written. In the other order a quick answer could be
    // noted as old, and the wait would then run to its limit.
    m_anteriores.clear();
    for (const auto& entrada : fs::directory_iterator(pastaOutput(), ec)) {
        const auto hora = entrada.last_write_time(ec);
        // A file whose time cannot be read is left out of the note and so counts as new later.
        if (!ec) m_anteriores[entrada.path().filename().string()] = hora;
    }
    escrever(pastaInput() / nome, bytes);
    if (copiaEmLogs) escrever(config::resolvePath(m_ctx.home(), "Logs") / nome, bytes);
}

// Errors are ignored: the file may already have been taken from the folder.
void Integrador::apagar(const std::string& nome) {
    std::error_code ec;
    fs::remove(pastaInput() / nome, ec);
}

void Integrador::copiar(const std::string& pasta, const std::string& nome, const std::string& documento) {
    // The copy is the response's text in the ANSI code page, with a final CR LF.
    const std::string texto = base::toCp1252(base::decodeUtf8OrCp1252(documento)) + "\r\n";
    escrever(config::resolvePath(m_ctx.home(), pasta) / nome, texto);
}

bool Integrador::varrer(Estado& e) {
    auto& ui = m_ctx.ui();
    std::error_code ec;
    fs::create_directories(pastaOutput(), ec);
    // Only files written since the request: an older answer with the same identifier, or an
    // old error answer, belongs to another wait and must not be replayed into this one.
    std::vector<std::pair<std::string, fs::path>> arquivos;
    for (const auto& entrada : fs::directory_iterator(pastaOutput(), ec)) {
        if (!entrada.is_regular_file(ec)) continue;
        const std::string nome = entrada.path().filename().string();
        if (nome.size() < 4 || minusculas(nome.substr(nome.size() - 4)) != ".xml") continue;
        const auto hora = entrada.last_write_time(ec);
        if (ec) continue;
        if (const auto antes = m_anteriores.find(nome); antes != m_anteriores.end() && antes->second == hora) continue;
        arquivos.emplace_back(minusculas(nome), entrada.path());
    }
    std::sort(arquivos.begin(), arquivos.end());

    for (const auto& [chave, caminho] : arquivos) {
        ui.stepWait();
        const auto resposta = RespostaIntegrador::ler(caminho);
        if (!resposta) {
            // Maybe still being written: look again in the next round.
            e.ilegivel = resposta.error();
            continue;
        }
        const RespostaIntegrador& r = *resposta;
        const bool doPedido = r.identificador() == e.identificador;
        switch (e.modo) {
        case Modo::SP:
            if (!doPedido && r.texto("Erro/Valor").empty()) continue;
            e.retorno.integradorResposta = r.texto("IntegradorResposta/Codigo");
            e.retorno.retornoTratado = r.texto("Resposta/IdPagamento");
            copiar("XML\\cfe\\Pagamentos",
                   (nomeSeguro(e.retorno.retornoTratado) ? e.retorno.retornoTratado : carimboAgora()) + ".xml",
                   r.documento());
            return true;
        case Modo::RSP: {
            if (!doPedido) continue;
            const std::string codigo = r.texto("Resposta/CodigoAutorizacao").substr(0, 5);
            e.retorno.retornoTratado = codigo;
            e.retorno.vRetorno = {codigo};
            for (const char* campo : {"Bin", "DonoCartao", "DataExpiracao", "InstituicaoFinanceira", "Parcelas",
                                      "UltimosQuatroDigitos", "CodigoPagamento", "ValorPagamento", "IdFila", "Tipo"}) {
                e.retorno.vRetorno.push_back(r.texto(std::string("Resposta/") + campo));
            }
            copiar("XML\\cfe\\Pagamentos", carimboAgora() + ".xml", r.documento());
            if (codigo == "queue") {
                e.retorno.retornoTratado.clear();
                return true;
            }
            if (!codigo.empty()) return true;
            continue;
        }
        case Modo::VC:
        case Modo::RF:
        case Modo::VD:
        case Modo::C: {
            const std::string erro = r.texto("Erro/Valor");
            if (!doPedido && erro.empty()) continue;
            e.retorno.retornoTratado = erro.empty() ? r.texto("Resposta/retorno") : erro;
            copiar("XML\\cfe\\Status", carimboAgora() + ".xml", r.documento());
            if (!e.retorno.retornoTratado.empty()) return true;
            continue;
        }
        }
    }
    return false;
}

void Integrador::concluir(Estado& e) {
    m_ctx.drvMensagemErro().clear();
    const std::string& tratado = e.retorno.retornoTratado;
    const std::string_view aparado = base::trim(tratado);
    auto trecho = [&](std::size_t inicio, std::size_t tamanho) {
        return inicio < tratado.size() ? tratado.substr(inicio, tamanho) : std::string();
    };
    // From character 19 an MF-e answer holds its message: success messages are not errors.
    if (aparado.size() > 10 && trecho(18, 19) != "Emitido com sucesso" &&
        trecho(18, 27) != "Cupom cancelado com sucesso") {
        m_ctx.appendLogPane({"", std::string(91, '-'), tratado});
        const std::string inicio = tratado.substr(0, 100);
        m_ctx.drvMensagemErro() = "Erro Retorno Sefaz - " + inicio;
        m_ctx.ui().messageBox(inicio + "\r" + "Contacte o Suporte e Reative o Serviço");
    }
}

// Scans once at once, then pauses and scans until an answer is taken or the limit is reached. A
// timeout returns an empty treated return instead of throwing, unless some file stayed unreadable.
RetornoEspera Integrador::buscaRetornoMFESat(int identificador, Modo modo) {
    auto& ui = m_ctx.ui();
    Estado e;
    e.identificador = identificador;
    e.modo = modo;
    ui.showWait(mensagemDoModo(modo));
    ui.stepWait();
    // Hides the wait window on exceptions as well.
    struct Esconde {
        engine::UiPort& ui;
        ~Esconde() { ui.hideWait(); }
    } esconde{ui};

    try {
        e.tomada = varrer(e);
        for (int n = 0; !e.tomada;) {
            ++n;
            std::this_thread::sleep_for(m_tempos.primeira);
            // The limit is tested between the two pauses, so the last round does not scan. With
            // the defaults that makes 20 scans in all, counting the first, and 19 × 1.6 s + 1 s =
            // 31.4 s of pauses.
            if (n >= m_tempos.tentativas) {
                ui.avisoBox("Verifique o integrador!", "Aviso", engine::Icone::Aviso);
                break;
            }
            std::this_thread::sleep_for(m_tempos.segunda);
            e.tomada = varrer(e);
        }
    } catch (...) {
        // The context's error text is brought up to date even when a scan throws, before the
        // exception goes on to the caller.
        concluir(e);
        throw;
    }
    concluir(e);
    if (!e.tomada && !e.ilegivel.empty()) throw std::runtime_error(e.ilegivel);
    // The explicit move is needed because a member of a local object would otherwise be copied on
    // return.
    return std::move(e.retorno);
}

} // namespace quillet::mfe
