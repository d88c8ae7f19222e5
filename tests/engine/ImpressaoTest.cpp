#include "engine/Engine.h"
#include "engine/ExtratoPrinter.h"

#include "ScriptedUi.h"
#include "cfe/CFe.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quillet;
using engine::Engine;

namespace {

// Names the stored XML, fills Chave in 1234.ini and is the ID expected at the printer, so it has
// to match the infCFe.ID read from the sample.
constexpr const char* kChave = "35150708723218000186599000040190000215133408";

class RecordingPrinter final : public engine::ExtratoPrinter {
public:
    // Records before throwing, so a failed attempt still leaves an entry in printed.
    void imprimirCFeExtrato(const cfe::TCFe& cfe, const engine::ExtratoSetup& setup) override {
        printed.push_back(cfe.infCFe.ID);
        lastSetup = setup;
        if (fail) throw std::runtime_error("impressora sem papel");
    }
    void imprimirCFeCancExtrato(const cfe::TCFe&, const cfe::TCFeCanc&, const engine::ExtratoSetup&) override {}
    std::vector<std::string> printed;
    engine::ExtratoSetup lastSetup;
    bool fail = false;
};

struct ManualReprint : ::testing::Test {
    ManualReprint() {
        const auto sample = std::filesystem::path(QUILLET_TEST_DATA) / "cfe" / "CFe-autorizado-v006-SP-2015.xml";
        test::writeFile(dir / (std::string("xml/cfe/Autorizados/") + kChave + ".xml"), test::readFile(sample));
        test::writeFile(dir / "Vendas/1234.ini",
                        std::string("[Venda]\r\nNumeroVenda=1234\r\nNumeroCupom=21\r\nChave=") + kChave +
                            "\r\nStatus=0\r\n");
        settings.setInteger(config::Key::ModeloImp, 1);
        engine.setSettings(settings);
        engine.setExtratoPrinter(&printer);
        engine.setPrintDelayForTesting(std::chrono::milliseconds(0));
        engine.windowShown();
    }
    test::TempDir dir;
    config::Settings settings = config::Settings::defaults(dir.path());
    test::ScriptedUi ui;
    engine::UnavailableWorkflows workflows;
    RecordingPrinter printer;
    Engine engine{settings, ui, workflows};
};

} // namespace

TEST_F(ManualReprint, BySaleNumberPrintsTheRecordedCoupon) {
    ui.inputs = {std::string("1234")};
    engine.imprimirCupomManual();
    EXPECT_EQ(ui.prompts, std::vector<std::string>{"Impressão de Cupom: Número da Venda"});
    EXPECT_EQ(printer.printed, std::vector<std::string>{kChave});
    EXPECT_TRUE(printer.lastSetup.resumido); // "Normal" is the summary extrato
    EXPECT_EQ(printer.lastSetup.larguraBobina, 290);
    EXPECT_EQ(ui.statuses, (std::vector<std::string>{"Imprimindo Cupom...", "Imprimindo Cupom..."}));
    EXPECT_TRUE(engine.timer1Enabled()); // the polling timer is back on
    EXPECT_TRUE(ui.errorBoxes.empty());
}

TEST_F(ManualReprint, UnknownNumberExplainsAndPrintsNothing) {
    // Only 1234.ini exists under Vendas, so none of these finds a record. Messages accumulate over
    // the passes, which gives three at the end, and the chooser must stay closed.
    for (const char* numero : {"999", "../1234", "12 34"}) {
        SCOPED_TRACE(numero);
        ui.inputs = {std::string(numero)};
        engine.imprimirCupomManual();
    }
    EXPECT_EQ(ui.messageBoxes.size(), 3u);
    EXPECT_EQ(ui.messageBoxes[0], "Não há venda registrada com este Número\rInforme o número corretamente ou deixa em "
                                  "brando para abrir opção de escolha do xml");
    EXPECT_TRUE(printer.printed.empty());
    EXPECT_TRUE(ui.choices.empty());
}

TEST_F(ManualReprint, EmptyNumberOpensTheFileChooserAndAsks) {
    // The empty string is a confirmed empty field and nullopt a cancelled prompt; both must lead
    // to the file chooser.
    ui.inputs = {std::string(""), std::nullopt};
    ui.chosenFile = dir / (std::string("xml/cfe/Autorizados/") + kChave + ".xml");
    // Taken in order, one per call: two questions are asked, but only the second reply prints, so
    // one coupon is expected.
    ui.answers = {engine::Resposta::Nao, engine::Resposta::Sim};
    engine.imprimirCupomManual(); // empty number, then "Não"
    engine.imprimirCupomManual(); // cancelled prompt, then "Sim"
    ASSERT_EQ(ui.choices.size(), 2u);
    EXPECT_EQ(ui.choices[0].title, "Selecione a NFE");
    EXPECT_EQ(ui.choices[0].filter, "Arquivos XML (*.XML)|*.XML|Todos os Arquivos (*.*)|*.*");
    EXPECT_EQ(ui.choices[0].initialFolder, dir / "xml/cfe/Autorizados");
    EXPECT_EQ(ui.questions, (std::vector<std::string>{"Reimpressão: Deseja Reimprimir o Cupom Fiscal de Nº: 21.?",
                                                      "Reimpressão: Deseja Reimprimir o Cupom Fiscal de Nº: 21.?"}));
    EXPECT_EQ(printer.printed, std::vector<std::string>{kChave});
}

TEST_F(ManualReprint, ABadKeyOrAMissingFileIsAnErrorNotAPath) {
    test::writeFile(dir / "Vendas/77.ini", "[Venda]\r\nChave=../../../etc/passwd\r\n");
    // This key differs from kChave only in its last digit, 9 instead of 8, and no XML is stored
    // under it.
    test::writeFile(dir / "Vendas/78.ini", "[Venda]\r\nChave=35150708723218000186599000040190000215133409\r\n");
    ui.inputs = {std::string("77"), std::string("78")};
    engine.imprimirCupomManual();
    engine.imprimirCupomManual();
    ASSERT_EQ(ui.errorBoxes.size(), 2u);
    EXPECT_EQ(ui.errorBoxes[0], "Chave de acesso inválida: '../../../etc/passwd'");
    EXPECT_NE(ui.errorBoxes[1].find("35150708723218000186599000040190000215133409"), std::string::npos);
    EXPECT_TRUE(printer.printed.empty());
    EXPECT_TRUE(engine.timer1Enabled());
}

TEST_F(ManualReprint, PrintingErrorsAreSwallowedAndLogged) {
    printer.fail = true;
    // Calls the printing step directly, so no prompt is scripted. The printer's exception must end
    // up as an event, neither reaching the test nor opening an error box.
    engine.imprimirCFe(kChave);
    EXPECT_EQ(printer.printed.size(), 1u);
    EXPECT_TRUE(ui.errorBoxes.empty());
    EXPECT_NE(std::find(ui.events.begin(), ui.events.end(), "falha ao imprimir o extrato: impressora sem papel"),
              ui.events.end());

    // Without a printer the call must still return normally and leave its explanation as the
    // latest event.
    engine.setExtratoPrinter(nullptr);
    engine.imprimirCFe(kChave);
    EXPECT_NE(ui.events.back().find("não disponível"), std::string::npos);
}
