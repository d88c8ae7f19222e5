#include "tool/NfeCommand.h"

#include "base/TextHelpers.h"
#include "nfe/Assinador.h"
#include "nfe/ChaveAcesso.h"
#include "nfe/NotasFiscais.h"
#include "nfe/QRCode.h"
#include "nfe/Textos.h"
#include "nfe/Validador.h"
#include "sefaz/TabelaServicos.h"
#include "tool/NfeJson.h"
#include "tool/ToolSupport.h"
#include "xml/Leitor.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quillet::tool {
namespace {

using nlohmann::ordered_json;

constexpr int kOk = 0;
constexpr int kFalha = 1;
constexpr int kUso = 2;

constexpr std::string_view kUsoNfe =
    "uso: quillet-tool nfe key UF AAMM CNPJ MOD SERIE NNF TPEMIS CNF\n"
    "     quillet-tool nfe read ARQUIVO\n"
    "     quillet-tool nfe sign --pfx ARQUIVO [--senha TEXTO] ENTRADA.xml\n"
    "     quillet-tool nfe verify ARQUIVO\n"
    "     quillet-tool nfe validate [--schemas PASTA] ARQUIVO\n"
    "     quillet-tool nfe qrcode ARQUIVO --versao 1|2|3 [--csc-id N --csc TEXTO] [--pfx ARQUIVO --senha TEXTO]\n"
    "                             [--home PASTA | --url ENDERECO]\n";
constexpr std::string_view kUsoBench =
    "uso: quillet-tool bench sign|verify|validate|sign-validate|parse ARQUIVO N [--pfx ARQUIVO --senha TEXTO] "
    "[--schemas PASTA]\n";

// Options "--name value" and the remaining positional arguments.
struct Argumentos {
    std::map<std::string, std::string> opcoes;
    std::vector<std::string> posicionais;
};

std::optional<Argumentos> separar(std::span<const std::string_view> args,
                                  std::initializer_list<std::string_view> nomes) {
    Argumentos a;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg.starts_with("--")) {
            if (std::find(nomes.begin(), nomes.end(), arg) == nomes.end() || i + 1 >= args.size()) return std::nullopt;
            a.opcoes[std::string(arg)] = std::string(args[++i]);
        } else {
            a.posicionais.emplace_back(arg);
        }
    }
    return a;
}

void imprimirJson(std::ostream& out, const ordered_json& j) {
    out << j.dump(2, ' ', false, ordered_json::error_handler_t::replace) << '\n';
}

// The certificate of --pfx with --senha, or with QUILLET_SENHA_PFX when --senha is absent, so a
// script need not put the password on a command line other users can see.
Result<nfe::Certificado, std::string> certificadoDe(const Argumentos& a) {
    std::string senha;
    if (const auto it = a.opcoes.find("--senha"); it != a.opcoes.end()) {
        senha = it->second;
    } else if (const char* env = std::getenv("QUILLET_SENHA_PFX")) {
        senha = env;
    }
    return nfe::Certificado::carregarPfx(a.opcoes.at("--pfx"), senha);
}

std::optional<int> numero(std::string_view s) {
    return base::parseInteger(s);
}

int chave(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    if (args.size() != 8) {
        err << kUsoNfe;
        return kUso;
    }
    int cUF = base::ufToCuf(args[0]);
    if (cUF < 0) cUF = numero(args[0]).value_or(-1);
    const auto aamm = numero(args[1]);
    const auto modelo = numero(args[3]);
    const auto serie = numero(args[4]);
    const auto nNF = numero(args[5]);
    const auto tpEmis = numero(args[6]);
    const auto cNF = numero(args[7]);
    if (cUF < 10 || cUF > 99 || args[1].size() != 4 || !aamm || !modelo || !serie || !nNF || !tpEmis || !cNF ||
        *serie < 0 || *serie > 999 || *nNF < 0 || *nNF > 999999999 || *tpEmis < 0 || *tpEmis > 9 || *cNF < 0 ||
        *cNF > 99999999) {
        err << "quillet-tool: argumentos inválidos para a chave\n" << kUsoNfe;
        return kUso;
    }
    const int ano = 2000 + *aamm / 100;
    const int mes = *aamm % 100;
    const auto data = base::DateTime::fromDate(ano, mes, 1);
    if (!data) {
        err << "quillet-tool: AAMM inválido '" << args[1] << "'\n";
        return kUso;
    }
    const std::string base = nfe::montarBaseChave(cUF, *data, args[2], *modelo, *serie, *nNF, *tpEmis, *cNF);
    out << base << nfe::calcularDigitoChave(base) << '\n';
    return kOk;
}

int ler(const std::string& arquivo, std::ostream& out, std::ostream& err) {
    nfe::TNFeComponent componente;
    auto lido = componente.NotasFiscais.LoadFromFile(arquivo);
    if (!lido) {
        err << "quillet-tool: " << lido.error() << '\n';
        return kFalha;
    }
    if (!*lido) {
        err << "quillet-tool: " << nfe::textos::kNenhumDocumento << arquivo << '\n';
        return kFalha;
    }
    if (componente.NotasFiscais.Count() == 1) {
        imprimirJson(out, nfeParaJson(componente.NotasFiscais.Items(0).NFe));
        return kOk;
    }
    ordered_json lista = ordered_json::array();
    for (std::size_t i = 0; i < componente.NotasFiscais.Count(); ++i)
        lista.push_back(nfeParaJson(componente.NotasFiscais.Items(i).NFe));
    imprimirJson(out, lista);
    return kOk;
}

// infNFe for a document, infEvento for an event request.
std::string elementoAssinado(std::string_view xml) {
    return xml.find("<infNFe") != std::string_view::npos ? "infNFe" : "infEvento";
}

// The CNPJ each signed element answers for: the issuer's (emit) of a document, the author's of an
// event (the CNPJ before chNFe); empty for a CPF.
std::vector<std::string> cnpjsDosAutores(std::string_view xml, const std::string& elemento) {
    xml::TLeitor leitor;
    leitor.setArquivo(std::string(xml));
    std::vector<std::string> cnpjs;
    for (int i = 1;; ++i) {
        const std::string grupo = leitor.rExtrai(1, elemento, {}, i);
        if (grupo.empty()) break;
        if (elemento == "infNFe") {
            cnpjs.emplace_back(xml::TLeitor::conteudoDe(xml::TLeitor::extrairGrupo(grupo, "emit"), "CNPJ"));
        } else {
            cnpjs.emplace_back(xml::TLeitor::conteudoDe(grupo, "CNPJ", "chNFe"));
        }
    }
    return cnpjs;
}

int assinar(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    const auto a = separar(args, {"--pfx", "--senha"});
    if (!a || a->posicionais.size() != 1 || !a->opcoes.contains("--pfx")) {
        err << kUsoNfe;
        return kUso;
    }
    const auto xml = readWholeFile(a->posicionais[0]);
    if (!xml) {
        err << "quillet-tool: " << xml.error() << '\n';
        return kFalha;
    }
    const auto cert = certificadoDe(*a);
    if (!cert) {
        err << "quillet-tool: " << cert.error() << '\n';
        return kFalha;
    }
    // The checks the component makes before it signs: the CNPJ root against the certificate's,
    // and the certificate's expiry.
    const std::string elemento = elementoAssinado(*xml);
    for (const std::string& cnpj : cnpjsDosAutores(*xml, elemento)) {
        if (auto conferido = nfe::conferirCertificado(*cert, cnpj, true, std::chrono::system_clock::now());
            !conferido) {
            err << "quillet-tool: " << conferido.error() << '\n';
            return kFalha;
        }
    }
    const auto assinado = nfe::assinarXml(*xml, elemento, *cert);
    if (!assinado) {
        err << "quillet-tool: " << assinado.error() << '\n';
        return kFalha;
    }
    out << *assinado;
    return kOk;
}

int verificar(const std::string& arquivo, std::ostream& out, std::ostream& err) {
    const auto xml = readWholeFile(arquivo);
    if (!xml) {
        err << "quillet-tool: " << xml.error() << '\n';
        return kFalha;
    }
    // A file may hold several documents one after the other, as `read` takes them: each one's
    // signatures are checked. Pieces with nothing signed in them (blanks, comments) are not
    // documents; a file of none is checked whole, for its error.
    std::vector<std::string_view> documentos;
    for (const std::string_view peca : nfe::separarDocumentos(*xml)) {
        if (peca.find("<infNFe") != std::string_view::npos || peca.find("<infEvento") != std::string_view::npos ||
            peca.find("Signature") != std::string_view::npos)
            documentos.push_back(peca);
    }
    if (documentos.empty()) documentos.emplace_back(*xml);
    ordered_json lista = ordered_json::array();
    for (std::size_t i = 0; i < documentos.size(); ++i) {
        const auto r = nfe::verificarAssinaturas(documentos[i]);
        if (!r) {
            err << "quillet-tool: ";
            if (documentos.size() > 1) err << "documento " << i + 1 << " de " << documentos.size() << ": ";
            err << r.error() << '\n';
            return kFalha;
        }
        for (const auto& v : *r)
            lista.push_back({{"documento", i + 1}, {"elemento", v.elemento}, {"Id", v.id}, {"valida", true}});
    }
    imprimirJson(out, lista);
    return kOk;
}

int validar(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    const auto a = separar(args, {"--schemas"});
    if (!a || a->posicionais.size() != 1) {
        err << kUsoNfe;
        return kUso;
    }
    const auto xml = readWholeFile(a->posicionais[0]);
    if (!xml) {
        err << "quillet-tool: " << xml.error() << '\n';
        return kFalha;
    }
    const std::string pasta = a->opcoes.contains("--schemas") ? a->opcoes.at("--schemas") : std::string();
    const nfe::Validador validador(pasta);
    const auto r = validador.validarDocumento(*xml);
    if (!r) {
        err << "quillet-tool: " << r.error().mensagem << '\n';
        for (const std::string& m : r.error().mensagens)
            err << m << '\n';
        return kFalha;
    }
    const auto schema = validador.schemaDoDocumento(*xml);
    // Which package validated: the shop's folder may hold a newer one than the shipped package.
    imprimirJson(out, {{"valido", true},
                       {"schema", schema ? schema->string() : std::string()},
                       {"pacote", r->nome},
                       {"leiaute", r->leiaute},
                       {"pastaDaLoja", r->daLoja},
                       {"descricao", r->descricao()}});
    return kOk;
}

int qrcode(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    const auto a = separar(args, {"--versao", "--csc-id", "--csc", "--pfx", "--senha", "--home", "--url"});
    if (!a || a->posicionais.size() != 1 || !a->opcoes.contains("--versao") ||
        (a->opcoes.contains("--home") && a->opcoes.contains("--url"))) {
        err << kUsoNfe;
        return kUso;
    }
    const auto versao = numero(a->opcoes.at("--versao"));
    if (!versao || *versao < 1 || *versao > 3) {
        err << "quillet-tool: --versao deve ser 1, 2 ou 3\n";
        return kUso;
    }
    nfe::TNFeComponent componente;
    auto lido = componente.NotasFiscais.LoadFromFile(a->posicionais[0]);
    if (!lido || !*lido) {
        err << "quillet-tool: "
            << (lido ? std::string(nfe::textos::kNenhumDocumento) + a->posicionais[0] : lido.error()) << '\n';
        return kFalha;
    }
    std::optional<nfe::Certificado> cert;
    if (a->opcoes.contains("--pfx")) {
        auto c = certificadoDe(*a);
        if (!c) {
            err << "quillet-tool: " << c.error() << '\n';
            return kFalha;
        }
        cert = std::move(*c);
    }
    const nfe::TNFe& nota = componente.NotasFiscais.Items(0).NFe;
    nfe::ParametrosQRCode p;
    p.versao = *versao;
    if (a->opcoes.contains("--csc-id")) p.idCSC = a->opcoes.at("--csc-id");
    if (a->opcoes.contains("--csc")) p.csc = a->opcoes.at("--csc");
    if (a->opcoes.contains("--url")) {
        p.urlBase = a->opcoes.at("--url");
    } else {
        // The state's address as the workflows find it: the service table, with the program
        // folder's NFeServicos.ini over it when --home names one.
        const std::string home = a->opcoes.contains("--home") ? a->opcoes.at("--home") : std::string();
        auto url = sefaz::enderecosNFCe(home)(nfe::kUrlQRCode, nota.Ide.cUF, nota.Ide.tpAmb,
                                              nfe::versaoQRCodeEfetiva(p.versao, nota));
        if (!url) {
            err << "quillet-tool: " << url.error() << '\n';
            return kFalha;
        }
        p.urlBase = std::move(*url);
    }
    const auto texto = nfe::gerarQRCode(nota, p, cert ? &*cert : nullptr);
    if (!texto) {
        err << "quillet-tool: " << texto.error() << '\n';
        return kFalha;
    }
    out << *texto << '\n';
    return kOk;
}

} // namespace

int nfeCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsoNfe;
        return kUso;
    }
    const std::string_view comando = args[0];
    const auto resto = args.subspan(1);
    if (comando == "key") return chave(resto, out, err);
    if (comando == "sign") return assinar(resto, out, err);
    if (comando == "validate") return validar(resto, out, err);
    if (comando == "qrcode") return qrcode(resto, out, err);
    if ((comando == "read" || comando == "verify") && resto.size() == 1 && !resto[0].starts_with("--")) {
        return comando == "read" ? ler(std::string(resto[0]), out, err) : verificar(std::string(resto[0]), out, err);
    }
    err << "quillet-tool: comando nfe inválido\n" << kUsoNfe;
    return kUso;
}

int benchCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    using Relogio = std::chrono::steady_clock;
    const auto inicio = Relogio::now();
    const auto a = separar(args, {"--pfx", "--senha", "--schemas"});
    static const std::vector<std::string_view> kOperacoes{"sign", "verify", "validate", "sign-validate", "parse"};
    if (!a || a->posicionais.size() != 3 ||
        std::find(kOperacoes.begin(), kOperacoes.end(), a->posicionais[0]) == kOperacoes.end()) {
        err << kUsoBench;
        return kUso;
    }
    const std::string operacao = a->posicionais[0];
    const auto vezes = numero(a->posicionais[2]);
    if (!vezes || *vezes < 1) {
        err << kUsoBench;
        return kUso;
    }
    const bool assina = operacao == "sign" || operacao == "sign-validate";
    if (assina && !a->opcoes.contains("--pfx")) {
        err << "quillet-tool: " << operacao << " precisa de --pfx\n" << kUsoBench;
        return kUso;
    }
    const auto xml = readWholeFile(a->posicionais[1]);
    if (!xml) {
        err << "quillet-tool: " << xml.error() << '\n';
        return kFalha;
    }
    std::optional<nfe::Certificado> cert;
    if (assina) {
        auto c = certificadoDe(*a);
        if (!c) {
            err << "quillet-tool: " << c.error() << '\n';
            return kFalha;
        }
        cert = std::move(*c);
    }
    const nfe::Validador validador(a->opcoes.contains("--schemas") ? a->opcoes.at("--schemas") : std::string());
    const std::string elemento = elementoAssinado(*xml);

    // One run of the operation; false on a failure, whose message is kept.
    std::string falha;
    auto executar = [&]() -> bool {
        if (operacao == "sign" || operacao == "sign-validate") {
            auto assinado = nfe::assinarXml(*xml, elemento, *cert, operacao == "sign-validate" ? &validador : nullptr);
            if (!assinado) return falha = assinado.error(), false;
            return true;
        }
        if (operacao == "verify") {
            auto r = nfe::verificarAssinaturas(*xml);
            if (!r) return falha = r.error(), false;
            return true;
        }
        if (operacao == "validate") {
            auto r = validador.validarDocumento(*xml);
            if (!r) return falha = r.error().mensagem, false;
            return true;
        }
        nfe::TNFeComponent componente;
        auto r = componente.NotasFiscais.LoadFromString(*xml);
        if (!r || !*r)
            return falha = r ? std::string(nfe::textos::kNenhumDocumento) + a->posicionais[1] : r.error(), false;
        return true;
    };
    // The set-up also compiles the schema and warms the caches: the first run is not timed.
    if (!executar()) {
        err << "quillet-tool: " << falha << '\n';
        return kFalha;
    }
    const double setupMs = std::chrono::duration<double, std::milli>(Relogio::now() - inicio).count();
    std::vector<double> tempos;
    tempos.reserve(static_cast<std::size_t>(*vezes));
    const auto comeco = Relogio::now();
    for (int i = 0; i < *vezes; ++i) {
        const auto t0 = Relogio::now();
        if (!executar()) {
            err << "quillet-tool: " << falha << '\n';
            return kFalha;
        }
        tempos.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
    }
    const double totalS = std::chrono::duration<double>(Relogio::now() - comeco).count();
    std::sort(tempos.begin(), tempos.end());
    const std::size_t n = tempos.size();
    const double mediana = n % 2 ? tempos[n / 2] : (tempos[n / 2 - 1] + tempos[n / 2]) / 2;
    char linha[160];
    std::snprintf(linha, sizeof linha, "per_doc_ms=%.4f docs_per_s=%.1f setup_ms=%.2f\n", mediana,
                  totalS > 0 ? static_cast<double>(n) / totalS : 0.0, setupMs);
    out << linha;
    return kOk;
}

} // namespace quillet::tool
