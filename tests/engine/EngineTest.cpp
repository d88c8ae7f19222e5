#include "engine/Engine.h"

#include "ErpSimulator.h"
#include "ScriptedUi.h"
#include "config/RichText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace quillet;
using engine::CycleOutcome;
using engine::Engine;
using engine::ResultLine;
using engine::WorkflowContext;
using test::readFile;
using test::writeFile;

namespace {

// Records which workflow ran and answers with a scripted result; a failing one leaves a message
// in DrvMensagemErro as the real flows do.
class RecordingWorkflows final : public engine::Workflows {
public:
    bool gerarCupom(WorkflowContext& ctx) override { return run(ctx, "gerarCupom"); }
    bool reimprimirCupom(WorkflowContext& ctx) override {
        numeroNNfe = ctx.numeroNNfe();
        return run(ctx, "reimprimirCupom");
    }
    bool cancelarCupom(WorkflowContext& ctx) override { return run(ctx, "cancelarCupom"); }
    void gerarNota(WorkflowContext& ctx, const std::string& status) override { run(ctx, "gerarNota " + status); }

    std::vector<std::string> calls;
    bool result = true;
    std::string failureMessage;
    std::string numeroNNfe;

private:
    bool run(WorkflowContext& ctx, std::string name) {
        calls.push_back(std::move(name));
        if (!result) ctx.drvMensagemErro() = failureMessage;
        return result;
    }
};

constexpr const char* kItem = "1001;ARROZ 5KG;;5102;UN;1;3.00;18;0;0;0;102;;;;;";

std::string venda(const std::string& kind = "0", const std::string& key = "0", const std::string& item = kItem) {
    return "V;1234;" + kind + ";1;0;;MARIA;1;A;DINHEIRO;1;;0;0;0;3.00;;;;3.00;0;" + key + ";\r\n" + item;
}

struct EngineFixture : ::testing::Test {
    EngineFixture() {
        sim.start();
        settings.set(config::Key::edtdefURL, sim.url());
        settings.set(config::Key::edtToken, "tok");
    }
    Engine& makeEngine() {
        engine = std::make_unique<Engine>(settings, ui, workflows);
        engine->windowShown(); // start-up shows the window, which switches polling on
        return *engine;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& p : sim.posts())
            out.push_back(std::to_string(p.id) + " " + p.resposta);
        return out;
    }
    void writeRecord(const std::string& name, const std::string& numero) {
        writeFile(dir / ("Vendas/" + name),
                  "[Venda]\r\nNumeroVenda=1234\r\nNumeroCupom=" + numero + "\r\nChave=3515\r\nStatus=0\r\n");
    }

    test::TempDir dir;
    sim::ErpSimulator sim{sim::ErpSimOptions{}};
    config::Settings settings = config::Settings::defaults(dir.path());
    test::ScriptedUi ui;
    RecordingWorkflows workflows;
    std::unique_ptr<Engine> engine;
};

} // namespace

TEST_F(EngineFixture, SemClosesTheTablesAndRearmsBothTimers) {
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::NothingPending);
    EXPECT_TRUE(e.timer1Enabled());
    EXPECT_TRUE(e.timer2Enabled());
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(workflows.calls.empty());
    EXPECT_EQ(e.logLines(), std::vector<std::string>{"sem"});
    EXPECT_EQ(config::rtfToPlainText(readFile(dir / "Log.txt")), "sem\r\n");
}

TEST_F(EngineFixture, DispatchesByRequestKindRecordAndNfeStatus) {
    const struct {
        const char* name;
        std::string message;
        const char* record; // per-sale record present before the cycle
        bool nfe;
        bool nfce;
        std::vector<std::string> calls;
        std::vector<std::string> posted;
    } cases[] = {
        {"issue", venda("0"), nullptr, false, false, {"gerarCupom"}, {}},
        {"issue of an issued sale reprints", venda("0"), "1234.ini", false, false, {"reimprimirCupom"}, {}},
        {"reprint without record", venda("1", "KEY"), nullptr, false, false, {"reimprimirCupom"}, {}},
        {"cancel without record", venda("2", "KEY"), nullptr, false, false, {}, {"1234 ;0;;;;Erro no Cancelamento"}},
        {"cancel with record", venda("2", "KEY"), "1234.ini", false, false, {"cancelarCupom"}, {}},
        {"unknown request kind", venda("7", "KEY"), nullptr, false, false, {}, {}},
        {"NF-e status decides first",
         "V;1234;2;1;0;;MARIA;1;A;DINHEIRO;1;;0;0;0;3;;;;3;0;KEY;\r\n3;CLIENTE;;;;;;;;;;;;;\r\n" + std::string(kItem),
         nullptr,
         true,
         false,
         {"gerarNota 3"},
         {}},
        {"NFC-e record name", venda("0"), "NfCe1234.ini", false, true, {"reimprimirCupom"}, {}},
        {"CF-e record does not count for NFC-e", venda("0"), "1234.ini", false, true, {"gerarCupom"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir home;
        settings = config::Settings::defaults(home.path());
        settings.set(config::Key::edtdefURL, sim.url());
        settings.setFlag(config::Key::cbNFe, c.nfe);
        settings.setFlag(config::Key::cbNFCe, c.nfce);
        if (c.record) writeFile(home / (std::string("Vendas/") + c.record), "[Venda]\r\nNumeroCupom=77\r\n");
        workflows = {};
        const auto before = sim.posts().size();
        sim.enqueue(c.message);
        Engine& e = makeEngine();
        EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
        EXPECT_EQ(workflows.calls, c.calls);
        std::vector<std::string> posted;
        const auto all = lines();
        posted.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(posted, c.posted);
        EXPECT_TRUE(e.timer1Enabled());
        EXPECT_TRUE(e.timer2Enabled());
    }
}

TEST_F(EngineFixture, ASaleSentTwiceIsReprintedWithTheRecordedNumber) {
    writeRecord("1234.ini", "000456");
    sim.enqueue(venda("0"));
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
    EXPECT_EQ(workflows.calls, std::vector<std::string>{"reimprimirCupom"});
    EXPECT_EQ(workflows.numeroNNfe, "000456");
    EXPECT_TRUE(e.logLines().empty()); // cleared after the reprint
}

TEST_F(EngineFixture, RefusalsArePostedWithTheExactLine) {
    sim.enqueue(venda("0", "0", "77;SEM QTD;;5102;UN;0;3.00;18;0;0;0;102;;;;;"));
    sim.enqueue(venda("1", "0"));
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Refused);
    EXPECT_EQ(ui.messageBoxes, std::vector<std::string>{"Produto 77 sem Quantidade!"});
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Refused);
    EXPECT_EQ(ui.messageBoxes.size(), 1u); // no box for a missing key
    EXPECT_EQ(lines(), (std::vector<std::string>{"1234 ;0;;;;Produto Sem Quantidade",
                                                 "1234 ;0;;;;Venda sem chave referênciada"}));
    EXPECT_TRUE(workflows.calls.empty());
    EXPECT_TRUE(e.timer1Enabled());
    EXPECT_TRUE(e.timer2Enabled());
}

TEST_F(EngineFixture, FailedWorkflowsPostTheLastErrorWhereTheCycleOwnsIt) {
    workflows.result = false;
    workflows.failureMessage = "MF-e não respondeu";
    // A cancellation's failure is posted by the cycle.
    writeRecord("1234.ini", "1");
    sim.enqueue(venda("2", "KEY"));
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
    EXPECT_EQ(lines(), std::vector<std::string>{"1234 ;0;;;;MF-e não respondeu"});
    EXPECT_GE(ui.windowShown, 1);
    // A CF-e issue posts its own failure line, so the cycle adds none.
    std::filesystem::remove(dir / "Vendas/1234.ini");
    sim.enqueue(venda("0"));
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
    EXPECT_EQ(lines().size(), 1u);
    EXPECT_EQ(e.lastError(), "MF-e não respondeu");
}

TEST_F(EngineFixture, NfceIssueFailureIsPostedByTheCycle) {
    settings.setFlag(config::Key::cbNFCe, true);
    workflows.result = false;
    workflows.failureMessage = "Rejeição 999";
    sim.enqueue(venda("0"));
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
    EXPECT_EQ(lines(), std::vector<std::string>{"1234 ;0;;;;Rejeição 999"});
}

TEST_F(EngineFixture, ConversionErrorStopsPollingUntilSwitchedOnAgain) {
    sim.enqueue(""); // an empty text is a header without sale number
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Stopped);
    EXPECT_EQ(ui.errorBoxes, std::vector<std::string>{"'' não é um valor inteiro válido (linha 1, campo 2)"});
    EXPECT_FALSE(e.timer1Enabled());
    EXPECT_FALSE(e.timer2Enabled());
    EXPECT_TRUE(e.pollingActive()); // the switch still says "Desativar"
    e.togglePolling();
    EXPECT_EQ(ui.caption, "Ativar");
    EXPECT_FALSE(e.timer1Enabled());
    e.togglePolling();
    EXPECT_EQ(ui.caption, "Desativar");
    EXPECT_TRUE(e.timer1Enabled());
    EXPECT_EQ(e.pollingTick(), CycleOutcome::NothingPending);
}

TEST_F(EngineFixture, UnreachableServiceCostsOneTick) {
    Engine& e = makeEngine();
    sim.setFailure(sim::FailMode::Http500, 1);
    EXPECT_EQ(e.pollingTick(), CycleOutcome::FetchFailed);
    ASSERT_EQ(e.logLines().size(), 1u);
    EXPECT_NE(e.logLines()[0].find("HTTP 500"), std::string::npos);
    EXPECT_NE(config::rtfToPlainText(readFile(dir / "Log.txt")).find("HTTP 500"), std::string::npos);
    EXPECT_EQ(ui.windowShown, 1);
    EXPECT_TRUE(e.timer1Enabled());
    EXPECT_FALSE(e.timer2Enabled());
    EXPECT_EQ(e.pollingTick(), CycleOutcome::NothingPending); // the next tick retries

    settings.set(config::Key::edtdefURL, "");
    Engine& unconfigured = makeEngine();
    EXPECT_EQ(unconfigured.pollingTick(), CycleOutcome::FetchFailed);
    EXPECT_NE(unconfigured.logLines().back().find("defURL"), std::string::npos);
}

TEST_F(EngineFixture, TestModeReadsVendaTxtAndAsksFirst) {
    settings.setFlag(config::Key::CheckBox1, true);
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::FetchFailed); // no venda.txt yet
    writeFile(dir / "venda.txt", "");
    EXPECT_EQ(e.pollingTick(), CycleOutcome::NothingPending);

    writeFile(dir / "venda.txt", venda("0") + "\r\n");
    ui.answers = {engine::Resposta::Nao, engine::Resposta::Sim};
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Declined);
    EXPECT_EQ(ui.questions, std::vector<std::string>{"Atenção: Processa cupom?"});
    EXPECT_FALSE(e.timer1Enabled());
    EXPECT_FALSE(e.timer2Enabled());
    EXPECT_TRUE(e.pollingActive());
    EXPECT_EQ(e.saleTables().rxItens.size(), 1u); // the tables stay open
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
    EXPECT_EQ(workflows.calls, std::vector<std::string>{"gerarCupom"});
    EXPECT_EQ(sim.fetches(), 0);

    // A venda.txt saved by a word processor is read as its text.
    writeFile(dir / "VENDA.TXT", config::linesToRtf({"sem"}));
    std::filesystem::remove(dir / "venda.txt");
    EXPECT_EQ(e.pollingTick(), CycleOutcome::NothingPending);
}

TEST_F(EngineFixture, InactivePollingFetchesNothingAndHousekeepingClearsThePane) {
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::NothingPending);
    e.togglePolling();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Inactive);
    EXPECT_EQ(sim.fetches(), 1);
    EXPECT_FALSE(e.timer1Enabled());
    e.housekeepingTick();
    EXPECT_FALSE(ui.lastHousekeeping);
    EXPECT_TRUE(e.logLines().empty());
}

TEST_F(EngineFixture, UnavailableDocumentKindsFailVisibly) {
    engine::UnavailableWorkflows unavailable;
    sim.enqueue(venda("0"));
    Engine e(settings, ui, unavailable);
    e.windowShown();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
    EXPECT_EQ(lines(), std::vector<std::string>{"1234 ;0;;;;Emissão de CF-e não disponível nesta versão do Quillet"});
    EXPECT_NE(std::find(ui.events.begin(), ui.events.end(), "Emissão de CF-e não disponível nesta versão do Quillet"),
              ui.events.end());
}

TEST_F(EngineFixture, TheEngineThreadPollsOnItsTimer) {
    sim.enqueue(venda("1", "0")); // refused: posts a line without any workflow
    Engine& e = makeEngine();
    e.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sim.posts().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    e.stop();
    EXPECT_EQ(lines(), std::vector<std::string>{"1234 ;0;;;;Venda sem chave referênciada"});
    EXPECT_GE(sim.fetches(), 1);
}
