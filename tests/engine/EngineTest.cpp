#include "engine/Engine.h"

#include "ErpSimulator.h"
#include "config/RichText.h"
#include "sale/SaleTables.h"
#include "support/FakeClock.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

using namespace quillet;
using engine::CycleOutcome;
using engine::Engine;
using engine::ResultLine;
using engine::WorkflowContext;
using engine::WorkflowOutcome;
using test::readFile;
using test::writeFile;

namespace {

// Records which workflow ran and answers with a scripted outcome.
class RecordingWorkflows final : public engine::Workflows {
public:
    bool cupomRegistrado(WorkflowContext&) override { return registered; }
    WorkflowOutcome gerarCupom(WorkflowContext& ctx) override { return run(ctx, "gerarCupom"); }
    WorkflowOutcome reimprimirCupom(WorkflowContext& ctx) override { return run(ctx, "reimprimirCupom"); }
    WorkflowOutcome cancelarCupom(WorkflowContext& ctx) override { return run(ctx, "cancelarCupom"); }
    WorkflowOutcome gerarNota(WorkflowContext& ctx, const sale::StatusNfe& status) override {
        return run(ctx, "gerarNota " + status.texto());
    }

    std::vector<engine::Recuperacao> recuperarPendentes(WorkflowContext&, Busca busca) override {
        if (busca == Busca::Completa) ++recoveries;
        return std::exchange(recovered, {});
    }

    std::vector<std::string> calls;
    std::vector<engine::Recuperacao> recovered;
    int recoveries = 0;
    bool registered = false;
    std::optional<WorkflowOutcome> outcome; // default: done, with a line naming the call
    std::function<void()> effect;           // runs inside the workflow (a throw, ...)

private:
    WorkflowOutcome run(WorkflowContext&, std::string name) {
        calls.push_back(name);
        if (effect) effect();
        if (outcome) return *outcome;
        ResultLine line;
        line.numero = "1";
        line.mensagem = name + " ok";
        return WorkflowOutcome::done(line);
    }
};

// One item line. The sixth field is the quantity, 1 here; the refusal test sends a line with 0 in
// that place.
constexpr const char* kItem = "1001;ARROZ 5KG;;5102;UN;1;3.00;18;0;0;0;102;;;;;";

// Builds a sale message: a header line, CRLF and one item line. kind is the header's third field:
// 0 issues, 1 reprints, 2 cancels. key is its last filled field, and "0" there counts as no key.
std::string venda(const std::string& kind = "0", const std::string& key = "0", const std::string& item = kItem) {
    return "V;1234;" + kind + ";1;0;;MARIA;1;A;DINHEIRO;1;;0;0;0;3.00;;;;3.00;0;" + key + ";\r\n" + item;
}

WorkflowOutcome failure(const std::string& message, bool withLine = true) {
    return WorkflowOutcome::failed(message, withLine ? std::optional(ResultLine::failure(message)) : std::nullopt);
}

struct EngineFixture : ::testing::Test {
    EngineFixture() {
        sim.start();
        settings.set(config::Key::edtdefURL, sim.url());
        settings.set(config::Key::edtToken, "tok");
    }
    Engine& makeEngine() {
        engine = std::make_unique<Engine>(settings, ui, workflows, clock);
        engine->windowShown(); // start-up shows the window, which switches polling on
        return *engine;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& p : sim.posts())
            out.push_back(std::to_string(p.id) + " " + p.resposta);
        return out;
    }
    std::size_t waiting() const {
        std::error_code ec;
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir / "ResultadosPendentes", ec)) {
            (void)e;
            ++n;
        }
        return n;
    }
    bool logged(const std::string& part) const {
        return std::any_of(ui.events.begin(), ui.events.end(),
                           [&](const std::string& e) { return e.find(part) != std::string::npos; });
    }

    test::TempDir dir;
    sim::ErpSimulator sim{sim::ErpSimOptions{}};
    config::Settings settings = config::Settings::defaults(dir.path());
    test::ScriptedUi ui;
    test::FakeClock clock;
    RecordingWorkflows workflows;
    std::unique_ptr<Engine> engine;
};

} // namespace

// With nothing queued the service answers "sem", which is logged but starts no workflow and posts
// nothing.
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
        bool registered; // the coupon's per-sale record exists
        bool nfe;
        std::vector<std::string> calls;
        std::vector<std::string> posted;
    } cases[] = {
        {"issue", venda("0"), false, false, {"gerarCupom"}, {"1234 1;0;;;;gerarCupom ok"}},
        {"issue of an issued sale reprints",
         venda("0"),
         true,
         false,
         {"reimprimirCupom"},
         {"1234 1;0;;;;reimprimirCupom ok"}},
        {"reprint without record",
         venda("1", "KEY"),
         false,
         false,
         {"reimprimirCupom"},
         {"1234 1;0;;;;reimprimirCupom ok"}},
        {"cancel without record", venda("2", "KEY"), false, false, {}, {"1234 ;0;;;;Erro no Cancelamento"}},
        {"cancel with record", venda("2", "KEY"), true, false, {"cancelarCupom"}, {"1234 1;0;;;;cancelarCupom ok"}},
        {"unknown request kind", venda("7", "KEY"), false, false, {}, {}},
        {"NF-e status decides first",
         "V;1234;2;1;0;;MARIA;1;A;DINHEIRO;1;;0;0;0;3;;;;3;0;KEY;\r\n3;CLIENTE;;;;;;;;;;;;;\r\n" + std::string(kItem),
         true,
         true,
         {"gerarNota 3"},
         {"1234 1;0;;;;gerarNota 3 ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setFlag(config::Key::cbNFe, c.nfe);
        workflows = {};
        workflows.registered = c.registered;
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

TEST_F(EngineFixture, ASaleSentTwiceIsReprintedAndThePaneCleared) {
    workflows.registered = true;
    sim.enqueue(venda("0"));
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
    EXPECT_EQ(workflows.calls, std::vector<std::string>{"reimprimirCupom"});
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

TEST_F(EngineFixture, AFailedWorkflowPostsItsOwnTextAndBringsTheWindowUp) {
    // Each failure line carries the text of its own failure, never one left by an earlier sale.
    workflows.registered = true;
    workflows.outcome = failure("MF-e não respondeu");
    sim.enqueue(venda("2", "KEY"));
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
    EXPECT_EQ(lines(), std::vector<std::string>{"1234 ;0;;;;MF-e não respondeu"});
    EXPECT_EQ(e.lastError(), "MF-e não respondeu");
    EXPECT_EQ(e.lastWorkflowOutcome(), WorkflowOutcome::Kind::Failed);
    EXPECT_GE(ui.windowShown, 1);
    EXPECT_TRUE(e.logLines().empty());
    EXPECT_TRUE(e.saleTables().rxItens.empty());

    workflows.registered = false;
    workflows.outcome = failure("Nenhum pagamento informado, favor efetuar o pagamento!");
    sim.enqueue(venda("0"));
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
    EXPECT_EQ(lines().back(), "1234 ;0;;;;Nenhum pagamento informado, favor efetuar o pagamento!");
    // A failure without a line posts nothing.
    workflows.outcome = failure("sem linha", false);
    sim.enqueue(venda("0"));
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
    EXPECT_EQ(lines().size(), 2u);
    EXPECT_TRUE(e.timer1Enabled());
}

// A message that cannot become a sale ends that sale, not polling: the ERP hears why when the
// sale's number can be read, and the next tick fetches the next sale.
TEST_F(EngineFixture, AMessageThatCannotBeLoadedKeepsPollingGoing) {
    const struct {
        const char* name;
        std::string message;
        const char* posted; // empty: only logged
    } cases[] = {
        {"sale number that is not an integer",
         "V;12a4;0;1;0;;MARIA;1;A;DINHEIRO;1;;0;0;0;3;;;;3;0;0;\r\n" + std::string(kItem), ""},
        {"a ';' inside the customer's name",
         "V;1234;0;1;0;;MARIA;DA SILVA;1;A;DINHEIRO;1;;0;0;0;3;;;;3;0;0;\r\n" + std::string(kItem),
         "1234 ;0;;;;'DINHEIRO' não é um valor inteiro válido (linha 1, campo 11)"},
        {"a quantity of 1e308", venda("0", "0", "1001;ARROZ;;5102;UN;1e308;3.00;18;0;0;0;102;;;;;"),
         "1234 ;0;;;;Quantidade ou valor fora do intervalo suportado (linha 2)"},
        {"a blank message", "", ""},
    };
    Engine& e = makeEngine();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = lines().size();
        ui.events.clear();
        sim.enqueue(c.message);
        EXPECT_EQ(e.pollingTick(), CycleOutcome::Refused);
        EXPECT_TRUE(ui.errorBoxes.empty());
        EXPECT_TRUE(e.timer1Enabled());
        EXPECT_TRUE(e.timer2Enabled());
        EXPECT_TRUE(logged("a venda não pôde ser lida: "));
        if (*c.posted) {
            ASSERT_EQ(lines().size(), before + 1);
            EXPECT_EQ(lines().back(), c.posted);
        } else {
            EXPECT_EQ(lines().size(), before);
        }
        EXPECT_EQ(e.pollingTick(), CycleOutcome::NothingPending);
    }
    EXPECT_TRUE(workflows.calls.empty());
}

// The ERP refusing or timing out on a result must neither lose the line nor stop polling: the
// line waits in the outbox and goes out, oldest first and once, when the ERP takes it.
TEST_F(EngineFixture, LinesTheErpDoesNotTakeWaitInTheOutbox) {
    Engine& e = makeEngine();
    sim.setFailure(sim::FailMode::Fault, 3, 0, "setVendaFiscal");
    sim.enqueue(venda("0"));
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(waiting(), 1u);
    EXPECT_TRUE(ui.errorBoxes.empty());
    EXPECT_TRUE(e.timer1Enabled());

    // The next sale's line queues behind it while the ERP still refuses.
    workflows.outcome = failure("Rejeição 999");
    sim.enqueue(venda("0"));
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(waiting(), 2u);

    // The ERP is back: both go out in order before the next fetch, and only once.
    EXPECT_EQ(e.pollingTick(), CycleOutcome::NothingPending);
    EXPECT_EQ(lines(), (std::vector<std::string>{"1234 1;0;;;;gerarCupom ok", "1234 ;0;;;;Rejeição 999"}));
    EXPECT_EQ(waiting(), 0u);
    EXPECT_EQ(e.pollingTick(), CycleOutcome::NothingPending);
    EXPECT_EQ(lines().size(), 2u);
}

TEST_F(EngineFixture, ALineThatWaitsSurvivesARestart) {
    sim.setFailure(sim::FailMode::Http500, 1, 0, "setVendaFiscal");
    sim.enqueue(venda("0"));
    makeEngine().pollingTick();
    ASSERT_EQ(waiting(), 1u);
    Engine& restarted = makeEngine();
    EXPECT_EQ(restarted.pollingTick(), CycleOutcome::NothingPending);
    EXPECT_EQ(lines(), std::vector<std::string>{"1234 1;0;;;;gerarCupom ok"});
}

// A full disk must not turn a fetched sale into a failed fetch: the sale is handled anyway.
TEST_F(EngineFixture, ALogFileThatCannotBeWrittenDoesNotDropTheSale) {
    std::filesystem::create_directories(dir / "Log.txt" / "ocupado"); // a folder where the file goes
    sim.enqueue(venda("0"));
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
    EXPECT_EQ(workflows.calls, std::vector<std::string>{"gerarCupom"});
    EXPECT_TRUE(logged("falha ao gravar Log.txt"));
}

// The first cycle of a run asks what the last run's pending documents became, and reports the
// ones found issued to their own sales before anything else.
TEST_F(EngineFixture, TheFirstCyclePostsWhatPendingRequestsTurnedOutToBe) {
    ResultLine line;
    line.numero = "7";
    line.chave = "K";
    line.mensagem = "Emitido com Sucesso";
    workflows.recovered = {{555, WorkflowOutcome::done(line)}};
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::NothingPending);
    EXPECT_EQ(lines(), std::vector<std::string>{"555 7;0;K;;;Emitido com Sucesso"});
    EXPECT_EQ(e.pollingTick(), CycleOutcome::NothingPending);
    EXPECT_EQ(workflows.recoveries, 1);
}

TEST_F(EngineFixture, NfeOperationsGoToTheNfeWorkflowWhateverTheRequestKind) {
    settings.setFlag(config::Key::cbNFe, true);
    sim.enqueue("V;1234;0;1;0;;MARIA;1;A;DINHEIRO;1;;0;0;0;3;;;;3;0;0;\r\n4;CLIENTE;;;;;;;;;;;;;\r\n" +
                std::string(kItem));
    workflows.outcome = failure("NF-e não encontrada");
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Dispatched);
    EXPECT_EQ(workflows.calls, std::vector<std::string>{"gerarNota 4"});
    EXPECT_EQ(lines(), std::vector<std::string>{"1234 ;0;;;;NF-e não encontrada"});
    EXPECT_EQ(e.lastWorkflowOutcome(), WorkflowOutcome::Kind::Failed);
}

TEST_F(EngineFixture, AnUnexpectedErrorStopsPollingUntilSwitchedOnAgain) {
    workflows.effect = [] { throw std::runtime_error("disco cheio"); };
    sim.enqueue(venda("0"));
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Stopped);
    EXPECT_EQ(ui.errorBoxes, std::vector<std::string>{"disco cheio"});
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

// Without anybody to switch polling on again (the daemon), it comes back by itself after a pause
// that doubles with each further error, up to the limit, and starts over after a good cycle.
TEST_F(EngineFixture, RecoveryBackoffDoublesAndResetsAfterAGoodCycle) {
    using std::chrono::seconds;
    Engine& e = makeEngine();
    e.setRecoveryBackoff(seconds(30), seconds(100));
    workflows.effect = [] { throw std::runtime_error("falha inesperada"); };
    auto until = [](auto done) {
        for (int i = 0; i < 500 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    // A failed cycle is over once it said when polling comes back.
    auto errors = [&] {
        std::lock_guard lock(ui.m);
        return std::count_if(ui.events.begin(), ui.events.end(),
                             [](const std::string& ev) { return ev.find("volta sozinha") != std::string::npos; });
    };
    // After `pause` polling is back (and not a second earlier); its next tick runs one sale.
    auto cycleAfter = [&](seconds pause, bool fails) {
        sim.enqueue(venda("0"));
        const auto errorsBefore = errors();
        const auto postsBefore = sim.posts().size();
        if (pause > seconds(0)) {
            clock.advance(pause - seconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            EXPECT_FALSE(e.timer1Enabled());
            clock.advance(seconds(1));
            EXPECT_TRUE(until([&] { return e.timer1Enabled(); }));
        }
        clock.advance(Engine::kPollingInterval);
        if (fails) return until([&] { return errors() == errorsBefore + 1; });
        return until([&] { return sim.posts().size() > postsBefore && e.timer1Enabled(); });
    };
    e.start();
    EXPECT_TRUE(cycleAfter(seconds(0), true));
    EXPECT_TRUE(cycleAfter(seconds(30), true));
    EXPECT_TRUE(cycleAfter(seconds(60), true));
    EXPECT_TRUE(cycleAfter(seconds(100), true)); // 120 s, held at the limit
    workflows.effect = nullptr;
    EXPECT_TRUE(cycleAfter(seconds(100), false)); // a good cycle
    workflows.effect = [] { throw std::runtime_error("falha inesperada"); };
    EXPECT_TRUE(cycleAfter(seconds(0), true));
    EXPECT_TRUE(cycleAfter(seconds(30), true)); // the pause started over
    e.stop();
    EXPECT_EQ(workflows.calls.size(), 7u);
    EXPECT_EQ(ui.errorBoxes.size(), 6u);
    EXPECT_TRUE(logged("a consulta volta sozinha em 100 s"));
}

TEST_F(EngineFixture, UnreachableServiceCostsOneTick) {
    Engine& e = makeEngine();
    // Only the next request fails; the one after it is answered normally.
    sim.setFailure(sim::FailMode::Http500, 1);
    EXPECT_EQ(e.pollingTick(), CycleOutcome::FetchFailed);
    ASSERT_EQ(e.logLines().size(), 1u);
    EXPECT_NE(e.logLines()[0].find("HTTP 500"), std::string::npos);
    EXPECT_NE(config::rtfToPlainText(readFile(dir / "Log.txt")).find("HTTP 500"), std::string::npos);
    EXPECT_EQ(ui.windowShown, 1);
    // The polling timer is armed again so that the next tick retries, while the other timer stays
    // off after a failed fetch.
    EXPECT_TRUE(e.timer1Enabled());
    EXPECT_FALSE(e.timer2Enabled());
    EXPECT_EQ(e.pollingTick(), CycleOutcome::NothingPending); // the next tick retries

    settings.set(config::Key::edtdefURL, "");
    // This destroys the engine behind e, which must not be used from here on.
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
    std::filesystem::remove(dir / "venda.txt");
    writeFile(dir / "VENDA.TXT", config::linesToRtf({"sem"}));
    EXPECT_EQ(e.pollingTick(), CycleOutcome::NothingPending);
}

TEST_F(EngineFixture, InactivePollingFetchesNothingAndHousekeepingClearsThePane) {
    Engine& e = makeEngine();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::NothingPending);
    e.togglePolling();
    EXPECT_EQ(e.pollingTick(), CycleOutcome::Inactive);
    // The one fetch is from the first tick; the inactive tick returned before asking the service.
    EXPECT_EQ(sim.fetches(), 1);
    EXPECT_FALSE(e.timer1Enabled());
    e.housekeepingTick();
    EXPECT_FALSE(ui.lastHousekeeping);
    EXPECT_TRUE(e.logLines().empty());
}

TEST_F(EngineFixture, TheEngineThreadPollsOnItsTimer) {
    sim.enqueue(venda("1", "0")); // refused: posts a line without any workflow
    Engine& e = makeEngine();
    e.start();
    // Nothing happens before the interval has passed on the engine's clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sim.fetches(), 0);
    clock.advance(Engine::kPollingInterval);
    for (int i = 0; i < 500 && sim.posts().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    e.stop();
    EXPECT_EQ(lines(), std::vector<std::string>{"1234 ;0;;;;Venda sem chave referênciada"});
    EXPECT_EQ(sim.fetches(), 1);
}

TEST_F(EngineFixture, ManualActionsPausePollingAndReportErrorsWithoutStoppingIt) {
    Engine& e = makeEngine();
    bool pausedMeanwhile = false;
    e.runManual([&](WorkflowContext&) { pausedMeanwhile = !e.timer1Enabled(); });
    EXPECT_TRUE(pausedMeanwhile);
    EXPECT_TRUE(e.timer1Enabled());
    e.runManual([](WorkflowContext&) { throw std::runtime_error("Chave de acesso inválida"); });
    EXPECT_EQ(ui.errorBoxes, std::vector<std::string>{"Chave de acesso inválida"});
    EXPECT_TRUE(e.timer1Enabled());
}
