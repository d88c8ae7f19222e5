#pragma once

#include "base/Sistema.h"
#include "config/ProgramFolder.h"
#include "config/Settings.h"
#include "engine/Workflows.h"
#include "sale/SaleTables.h"
#include "support/FakeClock.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace quillet::test {

// A WorkflowContext over a temporary program folder, a scripted UI, a log pane and a clock: the
// real one by default (the simulators answer in real time), or a fake one that lets a 31-second
// wait pass at once.
class FakeContext final : public engine::WorkflowContext {
public:
    FakeContext() : m_settings(config::Settings::defaults(m_dir.path())) {
        config::createFolderTree(m_dir.path());
#ifdef _WIN32
        // Windows' defaults name the Integrador's own C:\Integrador; a test keeps to its folder.
        m_settings.set(config::Key::PastaInput, base::so::utf8(m_dir / "Integrador" / "Input"));
        m_settings.set(config::Key::PastaOutput, base::so::utf8(m_dir / "Integrador" / "Output"));
#endif
    }

    sale::SaleTables& tables() override {
        return m_tables;
    }
    const config::Settings& settings() override {
        return m_settings;
    }
    engine::UiPort& ui() override {
        return m_ui;
    }
    base::Clock& clock() override {
        return fakeClock ? static_cast<base::Clock&>(m_fake) : base::systemClock();
    }
    const std::filesystem::path& home() override {
        return m_settings.home();
    }
    void appendLogPane(const std::vector<std::string>& lines) override {
        pane.insert(pane.end(), lines.begin(), lines.end());
    }
    void guardarLinha(int venda, const engine::ResultLine& line) override {
        guardadas.emplace_back(venda, line.text());
    }
    void ajusteGravado(config::Key key, const std::string& valor) override {
        m_settings.set(key, valor);
    }

    config::Settings& mutableSettings() {
        return m_settings;
    }
    TempDir& dir() {
        return m_dir;
    }
    ScriptedUi& scripted() {
        return m_ui;
    }
    FakeClock& fake() {
        return m_fake;
    }

    std::vector<std::string> pane;
    std::vector<std::pair<int, std::string>> guardadas; // lines kept for the outbox
    bool fakeClock = false;

private:
    TempDir m_dir;
    config::Settings m_settings;
    ScriptedUi m_ui;
    FakeClock m_fake;
    sale::SaleTables m_tables;
};

} // namespace quillet::test
