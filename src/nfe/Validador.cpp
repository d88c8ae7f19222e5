#include "nfe/Validador.h"

#include "base/Sistema.h"
#include "nfe/Textos.h"
#include "nfe/detalhe/LibXml.h"
#include "nfe/detalhe/ValidacaoArvore.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include <cctype>

namespace quillet::nfe {

using namespace detalhe;

namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return s;
}

// "nfe_v4.00.xsd" gives the version 400 (hundredths) when the name is "<nome>_v<d.dd>.xsd".
int versaoDoArquivo(const std::string& arquivoMinusculo, const std::string& prefixoMinusculo) {
    if (!arquivoMinusculo.starts_with(prefixoMinusculo) || !arquivoMinusculo.ends_with(".xsd")) return -1;
    const std::string v =
        arquivoMinusculo.substr(prefixoMinusculo.size(), arquivoMinusculo.size() - prefixoMinusculo.size() - 4);
    if (v.size() != 4 || v[1] != '.' || !std::isdigit(static_cast<unsigned char>(v[0])) ||
        !std::isdigit(static_cast<unsigned char>(v[2])) || !std::isdigit(static_cast<unsigned char>(v[3])))
        return -1;
    return (v[0] - '0') * 100 + (v[2] - '0') * 10 + (v[3] - '0');
}

int centesimos(std::string_view versao) {
    int inteiro = 0;
    int fracao = 0;
    int casas = 0;
    bool ponto = false;
    for (char c : versao) {
        if (c == '.' || c == ',') {
            ponto = true;
        } else if (c >= '0' && c <= '9') {
            if (ponto) {
                if (casas < 2) fracao = fracao * 10 + (c - '0'), ++casas;
            } else {
                inteiro = inteiro * 10 + (c - '0');
            }
        }
    }
    while (casas < 2)
        fracao *= 10, ++casas;
    return inteiro * 100 + fracao;
}

// The ".xsd" files of a folder, each with its name in lower case.
using Listagem = std::vector<std::pair<std::filesystem::path, std::string>>;

Listagem listar(const std::filesystem::path& pasta) {
    Listagem lista;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(pasta, ec)) {
        std::string nome = minusculas(e.path().filename().string());
        if (nome.ends_with(".xsd")) lista.emplace_back(e.path(), std::move(nome));
    }
    return lista;
}

// The shipped packages do not change while the program runs: their folders are listed once. The
// shop's schema folder is listed at every call, so a package unpacked there counts at once.
const Listagem& listagemEmbarcada(const std::filesystem::path& pasta) {
    static std::mutex mutex;
    static std::map<std::string, Listagem> listagens;
    std::lock_guard trava(mutex);
    auto it = listagens.find(pasta.string());
    if (it == listagens.end()) it = listagens.emplace(pasta.string(), listar(pasta)).first;
    return it->second;
}

// Compiled schemas, one per file, for the life of the process.
struct Cache {
    std::mutex mutex;
    std::map<std::string, SchemaPtr> schemas;
};

Cache& cache() {
    static Cache c;
    return c;
}

void coletarMensagem(void* dados, xmlError* erro) {
    auto* mensagens = static_cast<std::vector<std::string>*>(dados);
    if (!erro || !erro->message || mensagens->size() >= 100) return;
    std::string m = erro->message;
    while (!m.empty() && (m.back() == '\n' || m.back() == ' '))
        m.pop_back();
    if (erro->line > 0) m = "linha " + std::to_string(erro->line) + ": " + m;
    mensagens->push_back(std::move(m));
}

Result<xmlSchema*, FalhaValidacao> compilar(const std::filesystem::path& arquivo) {
    iniciarLibXml();
    Cache& c = cache();
    std::lock_guard trava(c.mutex);
    const std::string chave = arquivo.string();
    if (auto it = c.schemas.find(chave); it != c.schemas.end()) return it->second.get();
    FalhaValidacao falha;
    SchemaParserPtr parser(xmlSchemaNewParserCtxt(chave.c_str()));
    if (parser) {
        xmlSchemaSetParserStructuredErrors(parser.get(), coletarMensagem, &falha.mensagens);
        if (xmlSchema* s = xmlSchemaParse(parser.get())) {
            c.schemas.emplace(chave, SchemaPtr(s));
            return s;
        }
    }
    falha.mensagem = std::string(textos::kSchemaInvalido) + chave;
    falha.schemaAusente = true;
    return fail(std::move(falha));
}

Result<void, FalhaValidacao> validarNo(const std::filesystem::path& arquivo, xmlDoc* doc, xmlNode* no) {
    auto schema = compilar(arquivo);
    if (!schema) return fail(schema.error());
    FalhaValidacao falha;
    SchemaValidPtr ctx(xmlSchemaNewValidCtxt(*schema));
    if (!ctx) {
        falha.mensagem = std::string(textos::kSchemaInvalido) + arquivo.string();
        return fail(std::move(falha));
    }
    xmlSchemaSetValidStructuredErrors(ctx.get(), coletarMensagem, &falha.mensagens);
    const int r = no ? xmlSchemaValidateOneElement(ctx.get(), no) : xmlSchemaValidateDoc(ctx.get(), doc);
    if (r == 0) return {};
    falha.mensagem = std::string(textos::kFalhaValidacaoDocumento) + arquivo.filename().string();
    if (falha.mensagens.empty()) falha.mensagens.push_back("erro interno do validador (" + std::to_string(r) + ")");
    return fail(std::move(falha));
}

xmlNode* primeiroElemento(xmlNode* no, std::string_view nome) {
    for (xmlNode* c = no; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (ehElemento(c, nome, kNsNFe)) return c;
        if (xmlNode* achado = primeiroElemento(c->children, nome)) return achado;
    }
    return nullptr;
}

FalhaValidacao falhaSimples(std::string mensagem, bool ausente = false) {
    FalhaValidacao f;
    f.mensagem = std::move(mensagem);
    f.schemaAusente = ausente;
    return f;
}

std::filesystem::path pastaDoExecutavel() {
    const auto exe = base::so::executavel();
    return exe.empty() ? exe : exe.parent_path();
}

} // namespace

std::filesystem::path pastaSchemasEmbarcados() {
    // Where the program was installed does not change while it runs.
    static const std::filesystem::path pasta = [] {
        std::vector<std::filesystem::path> candidatas;
        if (const auto exe = pastaDoExecutavel(); !exe.empty()) {
            candidatas.push_back(exe / "schemas");
            candidatas.push_back(exe.parent_path() / "share" / "quillet" / "schemas");
        }
        candidatas.emplace_back(QUILLET_SCHEMAS_INSTALADOS);
        candidatas.emplace_back(QUILLET_SCHEMAS_FONTE);
        std::error_code ec;
        for (const auto& p : candidatas) {
            if (std::filesystem::is_directory(p / std::string(kPacotePadrao), ec)) return p;
        }
        return std::filesystem::path();
    }();
    return pasta;
}

Validador::Validador(std::filesystem::path pastaSchemas, std::string pacote)
    : m_pastaSchemas(std::move(pastaSchemas)),
      m_pacote(pacote.empty() ? std::string(kPacotePadrao) : std::move(pacote)) {}

std::vector<std::filesystem::path> Validador::pastas() const {
    std::vector<std::filesystem::path> lista;
    if (!m_pastaSchemas.empty()) lista.push_back(m_pastaSchemas);
    if (const auto embarcados = pastaSchemasEmbarcados(); !embarcados.empty()) {
        lista.push_back(embarcados / m_pacote);
        lista.push_back(embarcados / std::string(kPacoteEventoCancelamento));
    }
    return lista;
}

Result<std::filesystem::path, std::string> Validador::arquivoSchema(std::string_view nome,
                                                                    std::string_view versao) const {
    const auto lista = pastas();
    const std::string prefixo = minusculas(std::string(nome) + "_v");
    const int pedida = centesimos(versao);
    bool algumXsd = false;
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const std::filesystem::path& pasta = lista[i];
        const bool daLoja = i == 0 && !m_pastaSchemas.empty();
        Listagem propria;
        if (daLoja) propria = listar(pasta);
        const Listagem& arquivos = daLoja ? propria : listagemEmbarcada(pasta);
        if (arquivos.empty()) continue;
        algumXsd = true;
        std::filesystem::path melhor;
        int melhorVersao = -1;
        for (const auto& [caminho, nomeMinusculo] : arquivos) {
            const int v = versaoDoArquivo(nomeMinusculo, prefixo);
            if (v < 0 || v > pedida) continue;
            if (v == pedida) return caminho;
            if (v > melhorVersao) melhorVersao = v, melhor = caminho;
        }
        if (!melhor.empty()) return melhor;
    }
    const std::filesystem::path primeira = lista.empty() ? m_pastaSchemas : lista.front();
    if (!algumXsd) return fail(std::string(textos::kSemSchemas) + std::string(kCrLf) + primeira.string());
    const std::string arquivo = std::string(nome) + "_v" + std::string(versao) + ".xsd";
    return fail(std::string(textos::kArquivo) + std::string(kCrLf) + (primeira / arquivo).string() +
                std::string(kCrLf) + std::string(textos::kNaoEncontrado));
}

std::string PacoteUsado::descricao() const {
    std::string d = nome + " (leiaute " + (leiaute.empty() ? std::string("?") : leiaute);
    if (daLoja) d += ", pasta de schemas da loja";
    return d + ")";
}

PacoteUsado Validador::pacoteDoArquivo(const std::filesystem::path& arquivo) const {
    PacoteUsado p;
    p.pasta = arquivo.parent_path();
    p.nome = p.pasta.filename().string();
    std::error_code ec;
    p.daLoja = !m_pastaSchemas.empty() && std::filesystem::equivalent(p.pasta, m_pastaSchemas, ec);
    // "nfe_v4.00.xsd": the version after the last "_v".
    const std::string nomeArquivo = minusculas(arquivo.filename().string());
    if (const std::size_t v = nomeArquivo.rfind("_v"); v != std::string::npos) {
        if (versaoDoArquivo(nomeArquivo, nomeArquivo.substr(0, v + 2)) >= 0) p.leiaute = nomeArquivo.substr(v + 2, 4);
    }
    return p;
}

Result<PacoteUsado, FalhaValidacao> Validador::validarNFe(std::string_view xml, std::string_view versao) const {
    std::string erro;
    DocPtr doc = lerDocumento(xml, &erro);
    if (!doc) return fail(falhaSimples(std::string(textos::kXmlMalFormado) + erro));
    xmlNode* nfe = primeiroElemento(xmlDocGetRootElement(doc.get()), "NFe");
    if (!nfe) return fail(falhaSimples(std::string(textos::kNFeNaoEncontrada)));
    auto arquivo = arquivoSchema("nfe", versao);
    if (!arquivo) return fail(falhaSimples(arquivo.error(), true));
    if (auto r = validarNo(*arquivo, doc.get(), nfe == xmlDocGetRootElement(doc.get()) ? nullptr : nfe); !r)
        return fail(std::move(r.error()));
    return pacoteDoArquivo(*arquivo);
}

Result<PacoteUsado, FalhaValidacao> Validador::validarDocumento(std::string_view xml) const {
    std::string erro;
    DocPtr doc = lerDocumento(xml, &erro);
    if (!doc) return fail(falhaSimples(std::string(textos::kXmlMalFormado) + erro));
    return detalhe::validarArvore(*this, doc.get());
}

namespace {

// The schema file of a parsed document, by its root element.
Result<std::filesystem::path, FalhaValidacao> schemaDaRaiz(const Validador& validador, xmlDoc* doc) {
    xmlNode* raiz = xmlDocGetRootElement(doc);
    if (!raiz) return fail(falhaSimples(std::string(textos::kXmlMalFormado)));
    const std::string nome(nomeLocal(raiz));
    std::string versao = atributo(raiz, "versao");
    std::string schema;
    if (nome == "NFe") {
        schema = "nfe";
        versao = atributo(filho(raiz, "infNFe", kNsNFe), "versao");
    } else if (nome == "nfeProc") {
        schema = "procNFe";
    } else if (nome == "envEvento" || nome == "evento" || nome == "procEventoNFe" || nome == "retEnvEvento") {
        // The cancellation package is the one the program ships; other events need theirs.
        static const std::map<std::string, std::string> kEventos{{"envEvento", "envEventoCancNFe"},
                                                                 {"evento", "eventoCancNFe"},
                                                                 {"procEventoNFe", "procEventoCancNFe"},
                                                                 {"retEnvEvento", "retEnvEventoCancNFe"}};
        schema = kEventos.at(nome);
    } else if (nome == "enviNFe" || nome == "retEnviNFe" || nome == "consSitNFe" || nome == "retConsSitNFe" ||
               nome == "consStatServ" || nome == "retConsStatServ" || nome == "consReciNFe" ||
               nome == "retConsReciNFe" || nome == "inutNFe" || nome == "retInutNFe" || nome == "procInutNFe") {
        schema = nome;
    } else if (nome == "ProcInutNFe") {
        // The layout's one root in capitals, in the file procInutNFe.
        schema = "procInutNFe";
    } else {
        return fail(falhaSimples(std::string(textos::kDocumentoSemSchema) + nome, true));
    }
    if (namespaceDe(raiz) != kNsNFe) return fail(falhaSimples(std::string(textos::kDocumentoSemSchema) + nome, true));
    auto arquivo = validador.arquivoSchema(schema, versao);
    if (!arquivo) return fail(falhaSimples(arquivo.error(), true));
    return *arquivo;
}

} // namespace

Result<PacoteUsado, FalhaValidacao> detalhe::validarArvore(const Validador& validador, xmlDoc* doc) {
    auto arquivo = schemaDaRaiz(validador, doc);
    if (!arquivo) return fail(arquivo.error());
    if (auto r = validarNo(*arquivo, doc, nullptr); !r) return fail(std::move(r.error()));
    return validador.pacoteDoArquivo(*arquivo);
}

Result<std::filesystem::path, FalhaValidacao> Validador::schemaDoDocumento(std::string_view xml) const {
    std::string erro;
    DocPtr doc = lerDocumento(xml, &erro);
    if (!doc) return fail(falhaSimples(std::string(textos::kXmlMalFormado) + erro));
    return schemaDaRaiz(*this, doc.get());
}

} // namespace quillet::nfe
