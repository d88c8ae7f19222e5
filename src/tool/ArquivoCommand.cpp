#include "tool/ArquivoCommand.h"

#include "base/Sistema.h"
#include "config/SecretBox.h"
#include "config/Settings.h"
#include "mail/ArquivoXml.h"
#include "mail/ContaEmail.h"
#include "mail/MailTexts.h"
#include "mail/Mensagem.h"
#include "mail/SmtpSender.h"
#include "net/TrustStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>

namespace quillet::tool {
namespace {

constexpr std::string_view kUso =
    "uso: quillet-tool arquivo --home PASTA --de AAAA-MM-DD --ate AAAA-MM-DD [--enviar] [--key-file ARQ]\n";

// Tells the progress of a batch on standard error, for the log of a scheduled run.
class Progresso final : public mail::ObservadorEnvio {
public:
    explicit Progresso(std::ostream& err) : m_err(err) {}
    void antesDaMensagem(const std::string& destinatario, const std::string& assunto) override {
        m_err << "quillet-tool: enviando \"" << assunto << "\" para " << destinatario << '\n';
    }
    void depoisDaMensagem(const std::string& destinatario, const mail::ResultadoEnvio& r) override {
        if (r.enviado)
            m_err << "quillet-tool: " << destinatario << ": aceito pelo servidor\n";
        else
            m_err << "quillet-tool: " << destinatario << ": " << r.erro << '\n';
    }

private:
    std::ostream& m_err;
};

nlohmann::ordered_json documentosJson(const mail::ArquivoPeriodo& arquivo) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["arquivo"] = arquivo.zip ? nlohmann::ordered_json(arquivo.zip->string()) : nlohmann::ordered_json(nullptr);
    j["de"] = mail::formatarDataIso(arquivo.periodo.inicio);
    j["ate"] = mail::formatarDataIso(arquivo.periodo.fim);
    j["arquivos"] = nlohmann::ordered_json::array();
    for (const auto& d : arquivo.coleta.documentos) {
        j["arquivos"].push_back({{"nome", d.nome},
                                 {"origem", d.origem.string()},
                                 {"data", mail::formatarDataIso(d.data)},
                                 {"dataPor", d.pelaModificacao ? "modificacao" : "emissao"}});
    }
    j["ignorados"] = nlohmann::ordered_json::array();
    for (const auto& i : arquivo.coleta.ignorados)
        j["ignorados"].push_back({{"origem", i.origem.string()}, {"motivo", i.motivo}});
    j["avisos"] = arquivo.coleta.avisos;
    return j;
}

} // namespace

int arquivoCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    std::optional<std::filesystem::path> home, keyFile;
    std::optional<mail::Data> de, ate;
    bool enviar = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--home" && hasValue) {
            home = base::so::caminho(args[++i]);
        } else if (args[i] == "--key-file" && hasValue) {
            keyFile = base::so::caminho(args[++i]);
        } else if ((args[i] == "--de" || args[i] == "--ate") && hasValue) {
            const std::string_view text = args[i + 1];
            const auto day = text.size() == 10 ? mail::lerDataIso(text) : std::nullopt;
            if (!day) {
                err << "quillet-tool: data inválida '" << text << "' (use AAAA-MM-DD)\n";
                return 1;
            }
            (args[i] == "--de" ? de : ate) = day;
            ++i;
        } else if (args[i] == "--enviar") {
            enviar = true;
        } else {
            err << "quillet-tool: argumento inválido '" << args[i] << "'\n" << kUso;
            return 1;
        }
    }
    if (!home || !de || !ate) {
        err << "quillet-tool: informe --home, --de e --ate\n" << kUso;
        return 1;
    }
    if (std::chrono::sys_days(*de) > std::chrono::sys_days(*ate)) {
        err << "quillet-tool: " << mail::kDataInicialPosterior << '\n';
        return 1;
    }
    if (!std::filesystem::is_directory(*home)) {
        err << "quillet-tool: pasta do programa não encontrada: '" << home->string() << "'\n";
        return 1;
    }
    const std::filesystem::path folder = std::filesystem::absolute(*home);
    // Reading must not create a key: only an existing one opens the protected password.
    const auto box = config::SecretBox::openExisting(keyFile.value_or(config::SecretBox::defaultKeyFile()));
    const auto settings = config::Settings::load(folder, box ? &*box : nullptr);

    const mail::Periodo periodo{*de, *ate};
    const auto arquivo = mail::gerarArquivoPeriodo(settings, periodo, mail::hojeLocal());
    if (!arquivo) {
        err << "quillet-tool: " << arquivo.error() << '\n';
        return 1;
    }
    nlohmann::ordered_json j = documentosJson(*arquivo);
    if (!enviar) {
        out << j.dump(2) << '\n';
        return 0;
    }

    int status = 0;
    auto stop = [&](const std::string& why) {
        err << "quillet-tool: " << why << '\n';
        j["erro"] = why;
        out << j.dump(2) << '\n';
        return 1;
    };
    const auto& unreadable = settings.unreadableSecrets();
    if (std::find(unreadable.begin(), unreadable.end(), config::Key::edtPassword) != unreadable.end()) {
        return stop("a senha do e-mail (edtPassword) foi protegida com a chave de outra máquina ou com outra chave; "
                    "grave-a de novo na janela de envio de e-mails");
    }
    const auto destinatarios = mail::lerDestinatarios(settings.text(config::Key::edtContador));
    if (!destinatarios) return stop(destinatarios.error() + " (Email do Contador)");
    const auto conta = mail::contaDaConfiguracao(settings);
    if (!conta) return stop(conta.error());

    const auto trust = net::TrustStore::load(folder);
    for (const auto& problem : trust.problems())
        err << "quillet-tool: certificado confiável ignorado: " << problem << '\n';
    mail::Lote lote;
    lote.destinatarios = *destinatarios;
    lote.nomeDestinatario = conta->remetente;
    lote.assunto = mail::assuntoDoArquivo(periodo);
    lote.html = mail::corpoHtml(arquivo->zip ? std::string(mail::kTextoPadrao)
                                             : "\nNenhum documento fiscal no período de " +
                                                   mail::formatarDataBr(periodo.inicio) + " a " +
                                                   mail::formatarDataBr(periodo.fim) + ".");
    if (arquivo->zip) lote.anexos.push_back(*arquivo->zip);
    Progresso progresso(err);
    const mail::SmtpSender sender(*conta, trust);
    j["envios"] = nlohmann::ordered_json::array();
    for (const auto& r : mail::enviarLote(sender, lote, progresso)) {
        j["envios"].push_back({{"destinatario", r.destinatario},
                               {"enviado", r.resultado.enviado},
                               {"tentativas", r.resultado.tentativas},
                               {"erro", r.resultado.erro}});
        if (!r.resultado.enviado) status = 1;
    }
    out << j.dump(2) << '\n';
    return status;
}

} // namespace quillet::tool
