#pragma once

#include "app/GuiPort.h"
#include "app/MainWindow.h"
#include "config/ProgramFolder.h"
#include "config/SecretBox.h"
#include "config/Settings.h"
#include "dfe/NfeWorkflows.h"
#include "emissao/DocumentWorkflows.h"
#include "engine/Engine.h"
#include "mfe/CfeWorkflows.h"

#include "ErpSimulator.h"
#include "GuiTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace quillet::test {

// The real window over a running engine that polls an ERP simulator on loopback, in a fresh
// program folder with its own machine key.
struct WindowFixture : ::testing::Test {
    WindowFixture() {
        sim.start();
        settings.set(config::Key::edtdefURL, sim.url());
        settings.set(config::Key::edtToken, "tok");
    }
    ~WindowFixture() override {
        // The port closes before the engine stops, and the window goes before the engine it refers
        // to. The engine is null when a test never called start().
        port.close();
        if (engine) engine->stop();
        window.reset();
        engine.reset();
    }

    void start(app::TrayMode tray = app::TrayMode::Available) {
        auto opened = config::SecretBox::open(home() / "machine.key");
        ASSERT_TRUE(opened) << opened.error();
        box.emplace(std::move(*opened));
        config::createFolderTree(home());
        engine = std::make_unique<engine::Engine>(settings, port, *trabalho);
        window = std::make_unique<app::MainWindow>(*engine, port, settings, &*box, tray);
        window->setManualReprint([this](engine::WorkflowContext& ctx) { cfe.imprimirCupomManual(ctx); });
        window->setAcoesNota({.cancelarNfe = [this](engine::WorkflowContext& ctx) { nfe.cancelarArquivo(ctx); },
                              .imprimirEvento = [this](engine::WorkflowContext& ctx) { nfe.imprimirEvento(ctx); },
                              .imprimirDanfe = [this](engine::WorkflowContext& ctx) { nfe.imprimirDanfe(ctx); },
                              .statusServico = &dfe::NfeWorkflows::statusServico});
        engine->startHousekeeping();
        window->show();
        engine->start();
    }

    std::filesystem::path home() const { return std::filesystem::path(dir.path().toStdString()); }

    template <class T> T* find(const char* name) { return child<T>(window.get(), name); }

    static void writeFile(const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::filesystem::path& path) {
        // A file that cannot be opened reads as empty text.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    QTemporaryDir dir;
    sim::ErpSimulator sim{sim::ErpSimOptions{}};
    config::Settings settings = config::Settings::defaults(home());
    std::optional<config::SecretBox> box;
    app::GuiPort port;
    // Sales fail visibly (no document kind to issue); the manual reprint is the CF-e one.
    emissao::DocumentWorkflows workflows{nullptr};
    // What the engine runs; a test may point it at workflows that issue.
    engine::Workflows* trabalho = &workflows;
    mfe::CfeWorkflows cfe{nullptr, {}, std::chrono::milliseconds(0)};
    // The NF-e buttons' workflows, without a printer.
    dfe::NfeWorkflows nfe{nullptr};
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<app::MainWindow> window;
};

} // namespace quillet::test
