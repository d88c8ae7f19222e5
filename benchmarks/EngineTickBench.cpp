// The engine's own CPU time per idle polling tick: fetch "sem" from the ERP simulator over HTTP
// on loopback, write Log.txt, re-arm the timers. The simulator runs on other threads, so the
// benchmark thread's CPU time is the engine's alone.
#include "emissao/DocumentWorkflows.h"
#include "engine/Engine.h"
#include "engine/UiPort.h"

#include "ErpSimulator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

class QuietUi final : public quillet::engine::UiPort {
public:
    void messageBox(const std::string&) override {}
    void errorBox(const std::string&) override {}
    quillet::engine::Resposta question(const std::string&, const std::string&, bool) override {
        return quillet::engine::Resposta::Nao;
    }
    std::optional<std::string> textInput(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<std::filesystem::path> chooseFile(const quillet::engine::FileChoice&) override {
        return std::nullopt;
    }
    void showStatus(const std::string&) override {}
    void hideStatus() override {}
    void showWait(const std::string&) override {}
    void stepWait() override {}
    void hideWait() override {}
    void logPane(const std::vector<std::string>&) override {}
    void event(const std::string&) override {}
    void showMainWindow() override {}
    void pollingChanged(bool) override {}
    void housekeeping(bool) override {}
    void saleChanged(const quillet::sale::SaleTables&) override {}
};

void BM_IdlePollingTick(benchmark::State& state) {
    using namespace quillet;
    char pattern[] = "/tmp/quillet-bench-XXXXXX";
    const std::filesystem::path home = ::mkdtemp(pattern);
    sim::ErpSimulator erp{sim::ErpSimOptions{}};
    erp.start();
    auto settings = config::Settings::defaults(home);
    settings.set(config::Key::edtdefURL, erp.url());
    QuietUi ui;
    emissao::DocumentWorkflows workflows(nullptr);
    engine::Engine e(settings, ui, workflows);
    e.windowShown();
    for (auto _ : state) {
        if (e.pollingTick() != engine::CycleOutcome::NothingPending) state.SkipWithError("tick did not see \"sem\"");
    }
    erp.stop();
    std::filesystem::remove_all(home);
}

} // namespace

BENCHMARK(BM_IdlePollingTick)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
