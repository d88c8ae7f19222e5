#include "integrador/Integrador.h"

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/LocalTime.h"
#include "base/PontoDeParada.h"
#include "base/Sistema.h"
#include "base/TextHelpers.h"
#include "integrador/RespostaIntegrador.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace quillet::integrador {

namespace fs = std::filesystem;

namespace {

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

std::optional<Integrador::Identidade> identidadeDe(const fs::path& arquivo) {
    const auto so = base::so::identidade(arquivo);
    if (!so) return std::nullopt;
    Integrador::Identidade id;
    id.tamanho = so->tamanho;
    id.modificado = so->modificado;
    id.inode = so->indice;
    return id;
}

// From character 19 an MF-e answer holds its message: success messages are not errors.
std::string erroDoRetorno(const std::string& tratado) {
    auto trecho = [&](std::size_t inicio, std::size_t tamanho) {
        return inicio < tratado.size() ? tratado.substr(inicio, tamanho) : std::string();
    };
    if (base::trim(tratado).size() <= 10 || trecho(18, 19) == "Emitido com sucesso" ||
        trecho(18, 27) == "Cupom cancelado com sucesso") {
        return {};
    }
    return "Erro Retorno Sefaz - " + base::firstCharacters(tratado, 100);
}

// An answer file of the output folder: its name, its path and its name in lower case, by which
// the files are taken in turn.
struct ArquivoXml {
    std::string ordem;
    std::string nome;
    fs::path caminho;
};

// The .xml files of `pasta` (the extension in any case), in the order of their names without
// regard to case.
std::vector<ArquivoXml> arquivosXml(const fs::path& pasta) {
    std::vector<ArquivoXml> arquivos;
    std::error_code ec;
    for (const auto& entrada : fs::directory_iterator(pasta, ec)) {
        std::string nome = entrada.path().filename().string();
        if (nome.size() < 4 || minusculas(nome.substr(nome.size() - 4)) != ".xml") continue;
        arquivos.push_back({minusculas(nome), std::move(nome), entrada.path()});
    }
    std::sort(arquivos.begin(), arquivos.end(), [](const auto& a, const auto& b) { return a.ordem < b.ordem; });
    return arquivos;
}

} // namespace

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
    case Modo::CS:
        return "Consultando a sessão no MF-e.";
    }
    return "";
}

int sessaoDoRetorno(const std::string& retorno) {
    const auto barra = retorno.find('|');
    if (barra == std::string::npos) return -1;
    return base::parseInteger(base::trim(std::string_view(retorno).substr(0, barra))).value_or(-1);
}

struct Integrador::Estado {
    int identificador = 0;
    Modo modo = Modo::VD;
    std::vector<int> sessoes;
    RetornoEspera retorno;
    std::string ilegivel; // the error of a response that could not be read, when nothing else came
    // Files this wait read and did not take: unchanged, they cannot answer it later either.
    std::map<std::string, Identidade> vistos;
};

Integrador::Integrador(PastasIntegrador pastas, base::Clock& clock, ProgressoEspera& progresso, TemposEspera tempos)
    : m_pastas(std::move(pastas)), m_clock(clock), m_progresso(progresso), m_tempos(tempos) {}

std::string Integrador::carimbo() const {
    return base::formatLocalTime(m_clock.wallNow(), "%Y%m%d%H%M%S");
}

void Integrador::gravar(const std::string& nome, const std::string& bytes, bool copiaEmLogs) {
    std::error_code ec;
    fs::create_directories(m_pastas.input, ec);
    m_anteriores.clear();
    for (const auto& entrada : fs::directory_iterator(m_pastas.output, ec)) {
        if (const auto id = identidadeDe(entrada.path())) m_anteriores[entrada.path().filename().string()] = *id;
    }
    escrever(m_pastas.input / nome, bytes);
    if (copiaEmLogs) copiar(m_pastas.logs, nome, bytes, false);
}

void Integrador::apagar(const std::string& nome) {
    std::error_code ec;
    fs::remove(m_pastas.input / nome, ec);
}

Integrador::Retirada Integrador::retirar(const std::string& nome) {
    std::error_code ec;
    if (fs::remove(m_pastas.input / nome, ec)) return Retirada::Retirada;
    return ec ? Retirada::Presa : Retirada::Ausente;
}

void Integrador::copiar(const fs::path& pasta, const std::string& nome, const std::string& bytes, bool resposta) {
    // A response's copy is its text in the ANSI code page, with a final CR LF; a request's copy
    // is the request's bytes.
    const std::string texto = resposta ? base::toCp1252(base::decodeUtf8OrCp1252(bytes)) + "\r\n" : bytes;
    if (auto r = base::writeFileAtomically(pasta / nome, texto); !r && m_aviso)
        m_aviso("cópia não gravada: " + r.error());
}

bool Integrador::varrer(Estado& e) {
    std::error_code ec;
    fs::create_directories(m_pastas.output, ec);
    // Only files written since the request: an older answer with the same identifier, or an
    // old error answer, belongs to another wait and must not be replayed into this one.
    struct Arquivo {
        ArquivoXml arquivo;
        Identidade id;
    };
    std::vector<Arquivo> arquivos;
    for (ArquivoXml& a : arquivosXml(m_pastas.output)) {
        const auto id = identidadeDe(a.caminho);
        if (!id) continue;
        if (const auto antes = m_anteriores.find(a.nome); antes != m_anteriores.end() && antes->second == *id) continue;
        if (const auto visto = e.vistos.find(a.nome); visto != e.vistos.end() && visto->second == *id) continue;
        arquivos.push_back({std::move(a), *id});
    }

    for (const auto& [arquivo, id] : arquivos) {
        m_progresso.passo();
        const auto resposta = RespostaIntegrador::ler(arquivo.caminho);
        if (!resposta) {
            // Maybe still being written: look again in the next round.
            e.ilegivel = resposta.error();
            continue;
        }
        e.vistos[arquivo.nome] = id;
        const RespostaIntegrador& r = *resposta;
        // An answer of another request, an error answer among them, is that request's.
        if (r.identificador() != e.identificador) continue;
        switch (e.modo) {
        case Modo::SP:
            e.retorno.integradorResposta = r.texto("IntegradorResposta/Codigo");
            e.retorno.retornoTratado = r.texto("Resposta/IdPagamento");
            copiar(m_pastas.pagamentos,
                   (nomeSeguro(e.retorno.retornoTratado) ? e.retorno.retornoTratado : carimbo()) + ".xml",
                   r.documento(), true);
            return true;
        case Modo::RSP: {
            const std::string codigo = base::firstCharacters(r.texto("Resposta/CodigoAutorizacao"), 5);
            e.retorno.retornoTratado = codigo;
            e.retorno.vRetorno = {codigo};
            for (const char* campo : {"Bin", "DonoCartao", "DataExpiracao", "InstituicaoFinanceira", "Parcelas",
                                      "UltimosQuatroDigitos", "CodigoPagamento", "ValorPagamento", "IdFila", "Tipo"}) {
                e.retorno.vRetorno.push_back(r.texto(std::string("Resposta/") + campo));
            }
            copiar(m_pastas.pagamentos, carimbo() + ".xml", r.documento(), true);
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
        case Modo::C:
        case Modo::CS: {
            const std::string erro = r.texto("Erro/Valor");
            const std::string retorno = r.texto("Resposta/retorno");
            // The MF-e's answer names its session: one of an earlier request of the same sale
            // (a file rewritten, a late answer) is not this request's. An error answer is held
            // to the session it carries too, when it carries one; one that carries none (the
            // Integrador's own failure) is this identifier's.
            if (!e.sessoes.empty()) {
                const auto desta = [&](int sessao) {
                    return std::find(e.sessoes.begin(), e.sessoes.end(), sessao) != e.sessoes.end();
                };
                if (erro.empty() && !retorno.empty() && !desta(sessaoDoRetorno(retorno))) continue;
                if (!erro.empty()) {
                    const int sessao = !retorno.empty() && sessaoDoRetorno(retorno) >= 0 ? sessaoDoRetorno(retorno)
                                                                                         : sessaoDoRetorno(erro);
                    if (sessao >= 0 && !desta(sessao)) continue;
                }
            }
            e.retorno.retornoTratado = erro.empty() ? retorno : erro;
            copiar(m_pastas.status, carimbo() + ".xml", r.documento(), true);
            if (!e.retorno.retornoTratado.empty()) return true;
            continue;
        }
        }
    }
    return false;
}

RetornoEspera Integrador::buscaRetornoMFESat(int identificador, Modo modo, const std::vector<int>& sessoes) {
    Estado e;
    e.identificador = identificador;
    e.modo = modo;
    if (modo == Modo::VD || modo == Modo::VC || modo == Modo::C || modo == Modo::CS) e.sessoes = sessoes;
    m_progresso.inicio(mensagemDoModo(modo));
    m_progresso.passo();
    struct Fim {
        ProgressoEspera& progresso;
        ~Fim() { progresso.fim(); }
    } fim{m_progresso};

    bool tomada = varrer(e);
    if (!tomada) base::pontoDeParada("esperando");
    for (int n = 0; !tomada;) {
        ++n;
        m_clock.sleepFor(m_tempos.primeira);
        if (n >= m_tempos.tentativas) {
            e.retorno.semResposta = true;
            break;
        }
        m_clock.sleepFor(m_tempos.segunda);
        tomada = varrer(e);
    }
    e.retorno.erro = erroDoRetorno(e.retorno.retornoTratado);
    if (!tomada && !e.ilegivel.empty()) e.retorno.ilegivel = e.ilegivel;
    return std::move(e.retorno);
}

std::optional<std::string> Integrador::tomarResposta(int identificador) {
    for (const ArquivoXml& a : arquivosXml(m_pastas.output)) {
        const auto id = identidadeDe(a.caminho);
        if (!id) continue;
        if (const auto antes = m_anteriores.find(a.nome); antes != m_anteriores.end() && antes->second == *id) continue;
        const auto r = RespostaIntegrador::ler(a.caminho);
        if (!r || r->identificador() != identificador) continue;
        std::string texto(base::trim(r->documento()));
        std::error_code ec;
        fs::remove(a.caminho, ec);
        return texto;
    }
    return std::nullopt;
}

void Integrador::regravar(const std::string& antigo, const std::string& novo, const std::string& bytes) {
    std::error_code ec;
    fs::remove(m_pastas.input / antigo, ec);
    escrever(m_pastas.input / novo, bytes);
}

std::string Integrador::procurarRetorno(int identificador, int sessao) {
    for (const ArquivoXml& a : arquivosXml(m_pastas.output)) {
        const auto r = RespostaIntegrador::ler(a.caminho);
        if (!r || r->identificador() != identificador) continue;
        const std::string retorno = r->texto("Resposta/retorno");
        if (sessaoDoRetorno(retorno) == sessao) return retorno;
    }
    return {};
}

} // namespace quillet::integrador
