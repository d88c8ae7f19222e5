#include "tool/SefazCommand.h"
#include "dfe/MontagemNota.h"

#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "base/TextHelpers.h"
#include "config/SecretBox.h"
#include "config/Settings.h"
#include "nfe/ChaveAcesso.h"
#include "nfe/NotasFiscais.h"
#include "nfe/Textos.h"
#include "sefaz/Servicos.h"
#include "sefaz/TabelaServicos.h"
#include "sefaz/Textos.h"
#include "sefaz/WebServices.h"
#include "tool/ToolSupport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quillet::tool {
namespace {

using nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr int kOk = 0;
constexpr int kFalha = 1;
constexpr int kUso = 2;

constexpr std::string_view kUsoSefaz =
    "uso: quillet-tool sefaz url --uf UF --modelo 55|65 --ambiente 1|2 --servico NOME [--versao 4.00] "
    "[--home PASTA]\n"
    "     quillet-tool sefaz status --home PASTA [--modelo 55|65] [--key-file ARQ]\n"
    "     quillet-tool sefaz enviar --home PASTA [--key-file ARQ] ASSINADA.xml\n"
    "     quillet-tool sefaz consultar --home PASTA [--key-file ARQ] CHAVE\n"
    "     quillet-tool sefaz cancelar --home PASTA [--key-file ARQ] CHAVE PROTOCOLO \"JUSTIFICATIVA\"\n";

constexpr std::string_view kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Options "--name value" and the remaining positional arguments. An option given twice, one not
// in `nomes` or one without its value makes the whole line a usage error.
struct Argumentos {
    std::map<std::string, std::string, std::less<>> opcoes;
    std::vector<std::string> posicionais;

    [[nodiscard]] std::optional<std::string> opcao(std::string_view nome) const {
        const auto it = opcoes.find(nome);
        return it == opcoes.end() ? std::nullopt : std::optional(it->second);
    }
};

std::optional<Argumentos> separar(std::span<const std::string_view> args,
                                  std::initializer_list<std::string_view> nomes) {
    Argumentos a;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg.starts_with("--")) {
            if (std::find(nomes.begin(), nomes.end(), arg) == nomes.end() || i + 1 >= args.size()) return std::nullopt;
            if (!a.opcoes.emplace(std::string(arg), std::string(args[++i])).second) return std::nullopt;
        } else {
            a.posicionais.emplace_back(arg);
        }
    }
    return a;
}

int uso(std::ostream& err, const std::string& motivo = {}) {
    if (!motivo.empty()) err << "quillet-tool: " << motivo << '\n';
    err << kUsoSefaz;
    return kUso;
}

void imprimirJson(std::ostream& out, const ordered_json& j) {
    // The authority's texts are not trusted to be valid UTF-8.
    out << j.dump(2, ' ', false, ordered_json::error_handler_t::replace) << '\n';
}

std::optional<int> modeloDe(std::string_view texto) {
    if (texto == "55") return 55;
    if (texto == "65") return 65;
    return std::nullopt;
}

ordered_json caminhoOuNulo(const fs::path& p) {
    return p.empty() ? ordered_json(nullptr) : ordered_json(p.string());
}

// The protocol's alerts (120, "autorizado com alertas"), in the authority's order; empty without
// a protocol or alerts.
ordered_json alertasDe(const sefaz::Protocolo* p) {
    ordered_json lista = ordered_json::array();
    if (!p) return lista;
    for (const sefaz::Alerta& a : p->alertas)
        lista.push_back({{"cMsg", a.cMsg}, {"xMsg", a.xMsg}});
    return lista;
}

// --- url -------------------------------------------------------------------------------------

// The services by the names the simulator and the logs use, besides the table's own keys.
std::string chaveDoServico(std::string_view nome) {
    using sefaz::Servico;
    static const std::pair<std::string_view, Servico> kApelidos[] = {
        {"status", Servico::StatusServico},  {"autorizacao", Servico::Autorizacao},
        {"recibo", Servico::RetAutorizacao}, {"consulta", Servico::ConsultaProtocolo},
        {"evento", Servico::RecepcaoEvento},
    };
    for (const auto& [apelido, servico] : kApelidos) {
        if (nome == apelido) return std::string(sefaz::dados(servico).chave);
    }
    return std::string(nome);
}

// A state's two letters or a shared authority's code ("SVRS", "SVC-AN"), in capitals.
std::optional<std::string> autoridadeDe(std::string_view texto) {
    std::string uf(base::trim(texto));
    if (uf.empty()) return std::nullopt;
    for (char& c : uf) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!((c >= 'A' && c <= 'Z') || c == '-')) return std::nullopt;
    }
    return uf;
}

int url(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    const auto a = separar(args, {"--uf", "--modelo", "--ambiente", "--servico", "--versao", "--home"});
    if (!a || !a->posicionais.empty() || !a->opcao("--uf") || !a->opcao("--modelo") || !a->opcao("--ambiente") ||
        !a->opcao("--servico"))
        return uso(err);
    const auto uf = autoridadeDe(*a->opcao("--uf"));
    if (!uf)
        return uso(err,
                   "UF inválida '" + *a->opcao("--uf") + "' (a sigla do estado ou SVRS, SVAN, SVC-AN, SVC-RS, AN)");
    const auto modelo = modeloDe(*a->opcao("--modelo"));
    if (!modelo) return uso(err, "--modelo deve ser 55 (NF-e) ou 65 (NFC-e)");
    const std::string ambiente = *a->opcao("--ambiente");
    if (ambiente != "1" && ambiente != "2") return uso(err, "--ambiente deve ser 1 (produção) ou 2 (homologação)");
    const auto versao = sefaz::lerVersao(a->opcao("--versao").value_or("4.00"));
    if (!versao) return uso(err, "versão inválida '" + a->opcao("--versao").value_or("") + "' (ex.: 4.00)");
    const std::string servico(base::trim(*a->opcao("--servico")));
    if (servico.empty()) return uso(err, "informe o serviço em --servico");

    std::optional<sefaz::TabelaServicos> tabela;
    if (const auto home = a->opcao("--home")) {
        if (!fs::is_directory(*home)) {
            err << "quillet-tool: pasta do programa não encontrada: '" << *home << "'\n";
            return kFalha;
        }
        auto carregada = sefaz::TabelaServicos::carregar(*home);
        if (!carregada) {
            err << "quillet-tool: " << carregada.error() << '\n';
            return kFalha;
        }
        tabela = std::move(*carregada);
    } else {
        tabela = sefaz::TabelaServicos::embutida();
    }
    const std::string secao =
        std::string(*modelo == 65 ? "NFCe" : "NFe") + "_" + *uf + "_" + (ambiente == "1" ? "P" : "H");
    const auto endereco = tabela->url(secao, chaveDoServico(servico), *versao);
    if (!endereco) {
        err << "quillet-tool: " << endereco.error() << '\n';
        return kFalha;
    }
    ordered_json j;
    j["url"] = endereco->url;
    j["secao"] = endereco->secao;
    j["versao"] = endereco->versao ? ordered_json(sefaz::textoVersao(*endereco->versao)) : ordered_json(nullptr);
    j["caminho"] = endereco->caminho;
    j["tabela"] = tabela->nomeArquivo();
    imprimirJson(out, j);
    return kOk;
}

// --- the calls over a program folder's settings ------------------------------------------------

// The layer's log lines other than its errors (which the command prints with its result), such as
// a trusted certificate that could not be read.
class Relato final : public sefaz::Observador {
public:
    explicit Relato(std::ostream& err) : m_err(err) {}
    void statusMudou(sefaz::TStatusNFe) override {}
    void registro(const std::string& linha) override {
        if (!linha.starts_with(sefaz::textos::kPrefixoErro)) m_err << "quillet-tool: " << linha << '\n';
    }

private:
    std::ostream& m_err;
};

sefaz::TConfiguracoesWebServices configuracoes(const config::Settings& s, int modelo, nfe::TNFeComponent& c) {
    sefaz::TConfiguracoesWebServices ws;
    sefaz::configurarDeSettings(s, modelo, c, ws);
    // The document's own settings (layout 4.00, CSC, QR-code version) as the workflows apply them.
    if (modelo == 65) {
        dfe::carregaDadosNFCe(c, s);
    } else {
        dfe::carregaDadosNFe(c, s);
    }
    return ws;
}

// One model's component and web services as the workflows make them from the settings.
struct Conexao {
    Conexao(const config::Settings& s, int modelo, std::ostream& err)
        : relato(err), ws(componente, configuracoes(s, modelo, componente), relato) {}
    nfe::TNFeComponent componente;
    Relato relato;
    sefaz::TWebServices ws;
};

// The settings of --home, the protected certificate password opened with --key-file (or this
// machine's key). std::nullopt after telling why on `err`; `status` is then the exit code.
std::optional<config::Settings> carregarSettings(const Argumentos& a, std::ostream& err, int& status) {
    status = kFalha;
    const auto home = a.opcao("--home");
    if (!home) {
        status = uso(err, "informe a pasta do programa em --home");
        return std::nullopt;
    }
    if (!fs::is_directory(*home)) {
        err << "quillet-tool: pasta do programa não encontrada: '" << *home << "'\n";
        return std::nullopt;
    }
    // Reading must not create a key: only an existing one opens the protected password.
    const auto chave = a.opcao("--key-file");
    const auto box = config::SecretBox::openExisting(chave ? fs::path(*chave) : config::SecretBox::defaultKeyFile());
    auto settings = config::Settings::load(fs::absolute(*home), box ? &*box : nullptr);
    const auto& ilegiveis = settings.unreadableSecrets();
    if (std::find(ilegiveis.begin(), ilegiveis.end(), config::Key::Senha) != ilegiveis.end()) {
        err << "quillet-tool: a senha do certificado (Senha) foi protegida com a chave de outra máquina ou com "
               "outra chave; informe a chave em --key-file ou grave a senha de novo nas configurações\n";
        return std::nullopt;
    }
    return settings;
}

ordered_json inicio(const sefaz::Retorno& r, int modelo) {
    ordered_json j;
    j["modelo"] = modelo;
    j["desfecho"] = sefaz::nomeDesfecho(r.desfecho);
    return j;
}

// Prints the JSON and, when the operation did not succeed, the reason on `err`.
int concluir(ordered_json j, const sefaz::Retorno& r, bool sucesso, const std::string& motivo, std::ostream& out,
             std::ostream& err) {
    j["mensagem"] = r.mensagem;
    if (!r.avisos.empty()) j["avisos"] = r.avisos;
    imprimirJson(out, j);
    for (const std::string& aviso : r.avisos)
        err << "quillet-tool: " << aviso << '\n';
    if (sucesso) return kOk;
    err << "quillet-tool: " << (motivo.empty() ? std::string("a SEFAZ não concluiu a operação") : motivo) << '\n';
    return kFalha;
}

std::string motivoDe(const sefaz::Retorno& r) {
    return r.mensagem.empty() ? r.xMotivo : r.mensagem;
}

int status(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    const auto a = separar(args, {"--home", "--key-file", "--modelo"});
    if (!a || !a->posicionais.empty()) return uso(err);
    std::optional<int> modelo;
    if (const auto texto = a->opcao("--modelo")) {
        modelo = modeloDe(*texto);
        if (!modelo) return uso(err, "--modelo deve ser 55 (NF-e) ou 65 (NFC-e)");
    }
    int codigo = kFalha;
    const auto settings = carregarSettings(*a, err, codigo);
    if (!settings) return codigo;
    if (!modelo) modelo = settings->nfceEnabled() ? 65 : 55;

    Conexao c(*settings, *modelo, err);
    const sefaz::RetornoStatus r = c.ws.status();
    ordered_json j = inicio(r, *modelo);
    j["cStat"] = r.cStat;
    j["xMotivo"] = r.xMotivo;
    j["dhRecbto"] = r.dhRecbto;
    j["tMed"] = r.tMed;
    j["xObs"] = r.xObs;
    return concluir(std::move(j), r, r.ok(), motivoDe(r), out, err);
}

int enviar(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    const auto a = separar(args, {"--home", "--key-file"});
    if (!a || a->posicionais.size() != 1) return uso(err);
    const fs::path entrada = a->posicionais[0];
    const auto xml = readWholeFile(entrada.string());
    if (!xml) {
        err << "quillet-tool: " << xml.error() << '\n';
        return kFalha;
    }
    // The model and the key come from the document itself; the key names the file written.
    std::optional<nfe::ChaveAcesso> chave;
    {
        nfe::TNFeComponent leitura;
        const auto lido = leitura.NotasFiscais.LoadFromString(*xml);
        if (!lido || !*lido) {
            err << "quillet-tool: "
                << (lido ? std::string(nfe::textos::kNenhumDocumento) + entrada.string() : lido.error()) << '\n';
            return kFalha;
        }
        if (leitura.NotasFiscais.Count() != 1) {
            err << "quillet-tool: o arquivo tem " << leitura.NotasFiscais.Count()
                << " documentos; envie um por vez: " << entrada.string() << '\n';
            return kFalha;
        }
        const std::string& id = leitura.NotasFiscais.Items(0).NFe.infNFe.ID;
        chave = nfe::ChaveAcesso::ler(id);
        if (!chave) {
            err << "quillet-tool: " << sefaz::textos::kChaveInvalida << id << '\n';
            return kFalha;
        }
    }
    const int modelo = chave->modelo();
    if (modelo != 55 && modelo != 65) {
        err << "quillet-tool: o documento é do modelo " << modelo << ", não NF-e (55) nem NFC-e (65)\n";
        return kFalha;
    }
    int codigo = kFalha;
    const auto settings = carregarSettings(*a, err, codigo);
    if (!settings) return codigo;

    Conexao c(*settings, modelo, err);
    sefaz::RetornoAutorizacao r = c.ws.autorizar(*xml);
    const sefaz::DocumentoLote* doc = r.documentos.empty() ? nullptr : &r.documentos.front();
    const sefaz::Protocolo* prot = doc && doc->protocolo ? &*doc->protocolo : nullptr;

    // A confirmed document (authorized, or its use denied) is kept beside the input whatever the
    // settings' folder holds: it is the only legal copy the caller asked for.
    fs::path arquivo;
    if (doc && doc->confirmado && !doc->nfeProc.empty()) {
        const fs::path destino = fs::absolute(entrada).parent_path() / (chave->texto() + "-nfe.xml");
        if (auto ok = base::writeFileAtomically(destino, std::string(kDeclaracao) + doc->nfeProc); ok) {
            arquivo = destino;
        } else {
            r.avisos.push_back(std::string(sefaz::textos::kArquivoNaoGravado) + destino.string() + " (" + ok.error() +
                               ")");
            arquivo = doc->arquivo;
        }
    }
    const int cStat = prot ? prot->cStat : r.cStat;
    const bool autorizada = r.ok() && doc && doc->confirmado && sefaz::autorizado(cStat);

    ordered_json j = inicio(r, modelo);
    j["autorizada"] = autorizada;
    j["cStat"] = cStat;
    j["xMotivo"] = prot ? prot->xMotivo : r.xMotivo;
    j["nProt"] = prot ? prot->nProt : r.nProt;
    j["chNFe"] = chave->texto();
    j["dhRecbto"] = prot && !prot->dhRecbto.empty() ? prot->dhRecbto : r.dhRecbto;
    j["arquivo"] = caminhoOuNulo(arquivo);
    j["alertas"] = alertasDe(prot);
    if (!r.nRec.empty()) j["nRec"] = r.nRec;
    std::string motivo = motivoDe(r);
    if (r.ok() && !autorizada)
        motivo = "uso denegado: " + std::to_string(cStat) + " " + j["xMotivo"].get<std::string>();
    return concluir(std::move(j), r, autorizada, motivo, out, err);
}

int consultar(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    const auto a = separar(args, {"--home", "--key-file"});
    if (!a || a->posicionais.size() != 1) return uso(err);
    const auto chave = nfe::ChaveAcesso::ler(base::trim(a->posicionais[0]));
    if (!chave) return uso(err, std::string(sefaz::textos::kChaveInvalida) + a->posicionais[0]);
    int codigo = kFalha;
    const auto settings = carregarSettings(*a, err, codigo);
    if (!settings) return codigo;

    Conexao c(*settings, chave->modelo() == 65 ? 65 : 55, err);
    const sefaz::RetornoConsulta r = c.ws.consultarProtocolo(chave->texto());
    ordered_json j = inicio(r, chave->modelo());
    j["cStat"] = r.cStat;
    j["xMotivo"] = r.xMotivo;
    j["nProt"] = r.nProt;
    j["chNFe"] = chave->texto();
    j["dhRecbto"] = r.dhRecbto;
    j["cancelada"] = r.cancelada;
    j["alertas"] = alertasDe(r.protocolo ? &*r.protocolo : nullptr);
    j["eventos"] = ordered_json::array();
    for (const sefaz::RetornoDoEvento& e : r.eventos) {
        j["eventos"].push_back({{"tpEvento", e.tpEvento},
                                {"cStat", e.cStat},
                                {"xMotivo", e.xMotivo},
                                {"nProt", e.nProt},
                                {"dhRegEvento", e.dhRegEvento}});
    }
    return concluir(std::move(j), r, r.ok(), motivoDe(r), out, err);
}

// A protocol number as the authority gives it: 15 digits, or 17 in the newest layout.
bool protocoloValido(std::string_view nProt) {
    return (nProt.size() == 15 || nProt.size() == 17) &&
           std::all_of(nProt.begin(), nProt.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int cancelar(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    const auto a = separar(args, {"--home", "--key-file"});
    if (!a || a->posicionais.size() != 3) return uso(err);
    const auto chave = nfe::ChaveAcesso::ler(base::trim(a->posicionais[0]));
    if (!chave) return uso(err, std::string(sefaz::textos::kChaveInvalida) + a->posicionais[0]);
    const std::string nProt(base::trim(a->posicionais[1]));
    if (!protocoloValido(nProt))
        return uso(err, "número de protocolo inválido '" + a->posicionais[1] + "' (15 ou 17 dígitos)");
    const std::string justificativa(base::trim(a->posicionais[2]));
    const std::size_t tamanho = base::utf8Length(justificativa);
    if (tamanho < 15 || tamanho > 255) return uso(err, std::string(sefaz::textos::kJustificativa));
    int codigo = kFalha;
    const auto settings = carregarSettings(*a, err, codigo);
    if (!settings) return codigo;

    Conexao c(*settings, chave->modelo() == 65 ? 65 : 55, err);
    const sefaz::RetornoEvento r = c.ws.cancelar(chave->texto(), nProt, justificativa);
    // The event's own answer speaks for the cancellation; the lot's (128) only when there is none.
    const sefaz::RetornoDoEvento* e = r.eventos.empty() ? nullptr : &r.eventos.front();
    ordered_json j = inicio(r, chave->modelo());
    j["cStat"] = e ? e->cStat : r.cStat;
    j["xMotivo"] = e ? e->xMotivo : r.xMotivo;
    j["nProt"] = e ? e->nProt : std::string();
    j["chNFe"] = chave->texto();
    j["dhRecbto"] = e && !e->dhRegEvento.empty() ? e->dhRegEvento : r.dhRecbto;
    j["arquivo"] = caminhoOuNulo(e ? e->arquivo : fs::path());
    return concluir(std::move(j), r, r.ok(), motivoDe(r), out, err);
}

} // namespace

int sefazCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return uso(err);
    const std::string_view comando = args[0];
    const auto resto = args.subspan(1);
    if (comando == "url") return url(resto, out, err);
    if (comando == "status") return status(resto, out, err);
    if (comando == "enviar") return enviar(resto, out, err);
    if (comando == "consultar") return consultar(resto, out, err);
    if (comando == "cancelar") return cancelar(resto, out, err);
    return uso(err, "comando sefaz inválido '" + std::string(comando) + "'");
}

} // namespace quillet::tool
