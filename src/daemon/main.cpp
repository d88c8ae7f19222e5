// quilletd: the engine without a screen. Loads the settings of the program folder, creates its
// folders and polls the ERP every 1.5 s (or once), logging to standard error.
#include "base/Sistema.h"
#include "config/InstanceLock.h"
#include "config/ProgramFolder.h"
#include "config/SecretBox.h"
#include "config/Settings.h"
#include "core/Info.h"
#include "daemon/HeadlessUi.h"
#include "dfe/NfceWorkflows.h"
#include "dfe/NfeWorkflows.h"
#include "emissao/DocumentWorkflows.h"
#include "engine/Engine.h"
#include "mfe/CfeWorkflows.h"
#include "print/PdfPreview.h"
#include "print/QtDanfePrinter.h"
#include "print/QtExtratoPrinter.h"
#include "print/QtRuntime.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kUsage =
    "uso: quilletd [--home PASTA] [--once] [--yes] [--verbose] [--key-file ARQ]\n"
    "  --home PASTA    pasta do programa (CFe.ini, Vendas, xml, ...); senão $QUILLET_HOME\n"
    "  --once          um único ciclo de consulta, depois termina: status 0 emitido ou nada\n"
    "                  pendente, 1 recusado ou com falha, 2 erro de uso ou de partida\n"
    "  --yes           responde \"Sim\" às perguntas do modo de teste (senão \"Não\")\n"
    "  --verbose       registra também o painel, o status e a chave de consulta\n"
    "  --key-file ARQ  chave de proteção dos segredos do CFe.ini\n";

const char* outcomeText(quillet::engine::CycleOutcome o) {
    using quillet::engine::CycleOutcome;
    switch (o) {
    case CycleOutcome::Inactive:
        return "consulta inativa";
    case CycleOutcome::NothingPending:
        return "nenhuma venda pendente";
    case CycleOutcome::FetchFailed:
        return "falha na consulta";
    case CycleOutcome::Refused:
        return "venda recusada";
    case CycleOutcome::Declined:
        return "venda não processada";
    case CycleOutcome::Dispatched:
        return "venda processada";
    case CycleOutcome::Stopped:
        return "erro: consulta parada";
    }
    return "?";
}

// quilletd --once: 0 when the sale was issued (or reprinted, cancelled) or nothing was pending,
// 1 when it was refused or failed.
int exitStatus(quillet::engine::CycleOutcome outcome,
               const std::optional<quillet::engine::WorkflowOutcome::Kind>& workflow) {
    using quillet::engine::CycleOutcome;
    switch (outcome) {
    case CycleOutcome::Inactive:
    case CycleOutcome::NothingPending:
        return 0;
    case CycleOutcome::Dispatched:
        return !workflow || *workflow == quillet::engine::WorkflowOutcome::Kind::Done ? 0 : 1;
    case CycleOutcome::FetchFailed:
    case CycleOutcome::Refused:
    case CycleOutcome::Declined:
    case CycleOutcome::Stopped:
        return 1;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    using namespace quillet;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> keyFile;
    bool once = false, yes = false, verbose = false;
    base::so::saidaEmBytes();
    const std::vector<std::string> args = base::so::argumentos(argc, argv);
    const int n = static_cast<int>(args.size());
    for (int i = 1; i < n; ++i) {
        const std::string_view a = args[static_cast<std::size_t>(i)];
        if (a == "--home" && i + 1 < n)
            home = base::so::caminho(args[static_cast<std::size_t>(++i)]);
        else if (a == "--key-file" && i + 1 < n)
            keyFile = base::so::caminho(args[static_cast<std::size_t>(++i)]);
        else if (a == "--once")
            once = true;
        else if (a == "--yes")
            yes = true;
        else if (a == "--verbose")
            verbose = true;
        else if (a == "--version") {
            std::cout << "quilletd " << core::version() << '\n';
            return 0;
        } else if (a == "--help") {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << "quilletd: argumento inválido '" << a << "'\n" << kUsage;
            return 2;
        }
    }

    daemon::HeadlessUi ui(std::cerr, yes, verbose);
    const auto folder = config::resolveProgramFolder(home, base::so::executavel());
    if (!folder) {
        ui.line(folder.error());
        return 2;
    }
    // One program per program folder, or the same sales would be fetched and issued twice.
    const config::InstanceLock lock(*folder);
    if (!lock.held()) {
        ui.line(lock.error());
        return 2;
    }
    const auto box = config::SecretBox::openExisting(keyFile.value_or(config::SecretBox::defaultKeyFile()));
    const config::Settings settings = config::Settings::load(*folder, box ? &*box : nullptr);
    for (config::Key key : settings.unreadableSecrets()) {
        ui.line(std::string("aviso: o valor protegido de ") + std::string(config::keyDef(key).name) +
                " não abre com a chave desta máquina");
    }
    config::createFolderTree(*folder);
    // Writes a crash interrupted leave their temporary files behind.
    if (const auto removed = config::removeLeftoverTemporaries(*folder, {settings.folder(config::Key::PastaInput)}))
        ui.line(std::to_string(removed) + " arquivo(s) temporário(s) de gravações interrompidas removido(s)");
    ui.line("pasta do programa " + folder->string() + (settings.testMode() ? " (modo teste: venda.txt)" : ""));

    // Receipts are drawn with Qt on the offscreen platform; with no screen to preview on, a
    // preview becomes a PDF under "pdf" in the program folder.
    print::garantirAplicacaoQt();
    print::QtExtratoPrinter extratoPrinter({}, print::PdfPreview(*folder, [&ui](const std::string& l) { ui.line(l); }));
    print::QtDanfePrinter danfePrinter({}, {}, print::PdfPreview(*folder, [&ui](const std::string& l) { ui.line(l); }));
    // Coupons are CF-e through the MF-e, or NFC-e with "Habilitar Cupom Fiscal NFCe"; a sale whose
    // customer asks for one gets an NF-e.
    mfe::CfeWorkflows cfe(&extratoPrinter);
    dfe::NfceWorkflows nfce(&danfePrinter);
    dfe::NfeWorkflows nfe(&danfePrinter);
    emissao::DocumentWorkflows workflows(&cfe, &nfce, &nfe);
    engine::Engine engine(settings, ui, workflows);
    engine.windowShown();

    if (once) {
        const auto outcome = engine.pollingTick();
        ui.line(std::string("ciclo: ") + outcomeText(outcome));
        return exitStatus(outcome, engine.lastWorkflowOutcome());
    }

    // Nobody watches a daemon's error box: after an error nobody expected, polling comes back by
    // itself, first after 30 s, then after twice as long each time, up to 5 min. A sale already
    // issued has its record and is never issued again.
    engine.setRecoveryBackoff(std::chrono::seconds(30), std::chrono::minutes(5));

    // The system's request to end (a signal; on Windows Ctrl+C, the console closed, a shutdown)
    // is taken by this thread alone, between cycles: the engine finishes what it does.
    base::so::prepararParada();
    engine.startHousekeeping();
    engine.start();
    ui.line(base::so::esperarParada() + ": encerrando após o ciclo em andamento");
    engine.stop();
    ui.line("encerrado");
    return 0;
}
