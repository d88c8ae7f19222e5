// quillet: the tray application. The same engine as quilletd, with the main window, the
// settings pages and the dialogs.
#include "app/AppTexts.h"
#include "app/GuiPort.h"
#include "app/Icons.h"
#include "app/MainWindow.h"
#include "app/Screenshots.h"
#include "base/Sistema.h"
#include "config/InstanceLock.h"
#include "config/ProgramFolder.h"
#include "config/SecretBox.h"
#include "config/Settings.h"
#include "core/Info.h"
#include "dfe/NfceWorkflows.h"
#include "dfe/NfeWorkflows.h"
#include "emissao/DocumentWorkflows.h"
#include "engine/Engine.h"
#include "mfe/CfeWorkflows.h"
#include "print/QtDanfePrinter.h"
#include "print/QtExtratoPrinter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include <iostream>

int main(int argc, char** argv) {
    using namespace quillet;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillet"));
    QApplication::setApplicationVersion(
        QString::fromUtf8(core::version().data(), static_cast<qsizetype>(core::version().size())));
    QApplication::setDesktopFileName(QStringLiteral("quillet"));
    QApplication::setWindowIcon(app::applicationIcon());
    // Closing the window hides it in the tray; the program ends only when asked to.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser cli;
    cli.setApplicationDescription(QString::fromUtf8("Quillet: emissor de documentos fiscais do caixa."));
    cli.addHelpOption();
    cli.addVersionOption();
    const QCommandLineOption homeOption(QStringLiteral("home"),
                                        QStringLiteral("pasta do programa (CFe.ini, Vendas, xml, ...)"),
                                        QStringLiteral("PASTA"));
    const QCommandLineOption keyOption(QStringLiteral("key-file"),
                                       QString::fromUtf8("chave de proteção dos segredos do CFe.ini"),
                                       QStringLiteral("ARQ"));
    const QCommandLineOption shotsOption(
        QStringLiteral("screenshots"),
        QString::fromUtf8("grava imagens das duas páginas nesta pasta assim que uma venda "
                          "aparecer nas grades, e termina"),
        QStringLiteral("PASTA"));
    cli.addOptions({homeOption, keyOption, shotsOption});
    // Help and version on standard output, as on Linux: on Windows Qt would show them in a
    // message box, which a script or an installer checking the version cannot read.
    base::so::saidaEmBytes();
    if (!cli.parse(QCoreApplication::arguments())) {
        std::cerr << "quillet: " << cli.errorText().toStdString() << '\n';
        return 1;
    }
    if (cli.isSet(QStringLiteral("version"))) {
        std::cout << "quillet " << core::version() << '\n';
        return 0;
    }
    if (cli.isSet(QStringLiteral("help"))) {
        std::cout << cli.helpText().toStdString();
        return 0;
    }

    std::optional<std::filesystem::path> home;
    if (cli.isSet(homeOption)) home = cli.value(homeOption).toStdString();
    const auto folder = config::resolveProgramFolder(home, QApplication::applicationFilePath().toStdString());
    if (!folder) {
        std::cerr << "quillet: " << folder.error() << '\n';
        return 1;
    }
    const config::InstanceLock lock(*folder);
    if (!lock.held()) {
        const QString text =
            lock.heldByAnother()
                ? QString::fromUtf8("O Quillet já está em execução para a pasta %1 (%2).\n"
                                    "Use o ícone da área de notificação para abrir a janela.")
                      .arg(QString::fromStdString(folder->string()), QString::fromStdString(lock.holder()))
                : QString::fromStdString(lock.error());
        std::cerr << "quillet: " << text.toStdString() << '\n';
        QMessageBox::warning(nullptr, QString::fromUtf8(app::kApplicationTitle), text);
        return 1;
    }
    const auto keyFile = cli.isSet(keyOption) ? std::filesystem::path(cli.value(keyOption).toStdString())
                                              : config::SecretBox::defaultKeyFile();
    auto box = config::SecretBox::open(keyFile);
    if (!box) std::cerr << "quillet: " << box.error() << '\n';
    const config::SecretBox* boxPtr = box ? &*box : nullptr;
    const config::Settings settings = config::Settings::load(*folder, boxPtr);
    config::createFolderTree(*folder);
    // Writes a crash interrupted leave their temporary files behind.
    config::removeLeftoverTemporaries(*folder, {settings.folder(config::Key::PastaInput)});

    app::GuiPort port;
    // Receipts are previewed on screen (Impressao "Tela") or sent to the chosen printer.
    print::QtExtratoPrinter extratoPrinter({},
                                           [&port](const print::ExtratoDocument& doc) { port.previewExtrato(doc); });
    print::QtDanfePrinter danfePrinter({}, {},
                                       [&port](const print::DocumentoImpresso& doc) { port.previewDocumento(doc); });
    // Coupons are CF-e through the MF-e, or NFC-e with "Habilitar Cupom Fiscal NFCe"; a sale whose
    // customer asks for one gets an NF-e.
    mfe::CfeWorkflows cfe(&extratoPrinter);
    dfe::NfceWorkflows nfce(&danfePrinter);
    dfe::NfeWorkflows nfe(&danfePrinter);
    emissao::DocumentWorkflows workflows(&cfe, &nfce, &nfe);
    engine::Engine engine(settings, port, workflows);
    app::MainWindow window(engine, port, settings, boxPtr);
    window.setManualReprint([&cfe](engine::WorkflowContext& ctx) { cfe.imprimirCupomManual(ctx); });
    window.setAcoesNota({.cancelarNfe = [&nfe](engine::WorkflowContext& ctx) { nfe.cancelarArquivo(ctx); },
                         .imprimirEvento = [&nfe](engine::WorkflowContext& ctx) { nfe.imprimirEvento(ctx); },
                         .imprimirDanfe = [&nfe](engine::WorkflowContext& ctx) { nfe.imprimirDanfe(ctx); },
                         .statusServico = &dfe::NfeWorkflows::statusServico});
    QObject::connect(&window, &app::MainWindow::quitRequested, &application, &QApplication::quit, Qt::QueuedConnection);
    for (config::Key key : settings.unreadableSecrets()) {
        port.event(std::string("aviso: o valor protegido de ") + std::string(config::keyDef(key).name) +
                   " não abre com a chave desta máquina");
    }

    engine.startHousekeeping();
    window.show(); // start-up shows the window once, which switches polling on
    engine.start();
    if (cli.isSet(shotsOption)) app::takeScreenshotsWhenSaleShown(window, port, cli.value(shotsOption));

    const int status = QApplication::exec();
    // Questions still open are answered "Cancela" so the cycle in progress can end; then the
    // engine stops after it.
    port.close();
    engine.stop();
    return status;
}
