#pragma once

#include "../engine/ScriptedUi.h"
#include "config/ProgramFolder.h"
#include "config/Settings.h"
#include "engine/ExtratoPrinter.h"
#include "engine/Workflows.h"
#include "sale/SaleTables.h"
#include "support/TempDir.h"

#include <string>
#include <utility>
#include <vector>

namespace quillet::test {

// A WorkflowContext over a temporary program folder, a scripted UI and recorded posts.
class FakeContext final : public engine::WorkflowContext {
public:
    // m_dir is declared before m_settings and so is built first; the settings need its path.
    FakeContext() : m_settings(config::Settings::defaults(m_dir.path())) { config::createFolderTree(m_dir.path()); }

    sale::SaleTables& tables() override { return m_tables; }
    const config::Settings& settings() override { return m_settings; }
    engine::UiPort& ui() override { return m_ui; }
    const std::filesystem::path& home() override { return m_settings.home(); }
    std::string& drvMensagemErro() override { return m_erro; }
    std::string& numeroNNfe() override { return m_numero; }
    Result<void, std::string> post(int id, const engine::ResultLine& line) override {
        posts.emplace_back(id, line.text());
        if (postFails) return fail(std::string("serviço fora"));
        return {};
    }
    void clearLogPane() override { pane.clear(); }
    void appendLogPane(const std::vector<std::string>& lines) override {
        pane.insert(pane.end(), lines.begin(), lines.end());
    }
    void imprimirCFe(const std::string& chave) override { impressos.push_back(chave); }
    engine::ExtratoPrinter* extratoPrinter() override { return printer; }

    config::Settings& mutableSettings() { return m_settings; }
    TempDir& dir() { return m_dir; }
    ScriptedUi& scripted() { return m_ui; }

    std::vector<std::pair<int, std::string>> posts;
    std::vector<std::string> pane;
    std::vector<std::string> impressos;
    // Stays null until a test sets it. The pointer is not owned, so the printer must outlive the
    // flows that use it.
    engine::ExtratoPrinter* printer = nullptr;
    bool postFails = false;

private:
    TempDir m_dir;
    config::Settings m_settings;
    ScriptedUi m_ui;
    sale::SaleTables m_tables;
    std::string m_erro;
    std::string m_numero;
};

} // namespace quillet::test
