// The "Imprimir Cupom" button's reprint and the printing of extratos.
#include "mfe/CfeWorkflows.h"

#include "cfe/CFe.h"
#include "mfe/Impressao.h"
#include "support/FakeContext.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quillet;

namespace {

constexpr const char* kChave = "35150708723218000186599000040190000215133408";

class RecordingPrinter final : public cfe::ExtratoPrinter {
public:
    void imprimirCFeExtrato(const cfe::TCFe& cfe, const cfe::ExtratoSetup& setup) override {
        printed.push_back(cfe.infCFe.ID);
        lastSetup = setup;
        if (fail) throw std::runtime_error("impressora sem papel");
    }
    void imprimirCFeCancExtrato(const cfe::TCFe&, const cfe::TCFeCanc&, const cfe::ExtratoSetup&) override {}
    std::vector<std::string> printed;
    cfe::ExtratoSetup lastSetup;
    bool fail = false;
};

struct ManualReprint : ::testing::Test {
    ManualReprint() {
        const auto sample = std::filesystem::path(QUILLET_TEST_DATA) / "cfe" / "CFe-autorizado-v006-SP-2015.xml";
        test::writeFile(ctx.dir() / (std::string("xml/cfe/Autorizados/") + kChave + ".xml"), test::readFile(sample));
        test::writeFile(ctx.dir() / "Vendas/1234.ini",
                        std::string("[Venda]\r\nNumeroVenda=1234\r\nNumeroCupom=21\r\nChave=") + kChave +
                            "\r\nStatus=0\r\n");
        ctx.mutableSettings().setInteger(config::Key::ModeloImp, 1);
        ctx.fakeClock = true;
    }
    test::FakeContext ctx;
    test::ScriptedUi& ui = ctx.scripted();
    RecordingPrinter printer;
    mfe::CfeWorkflows cfe{&printer};
};

} // namespace

TEST_F(ManualReprint, BySaleNumberPrintsTheRecordedCoupon) {
    ui.inputs = {std::string("1234")};
    cfe.imprimirCupomManual(ctx);
    EXPECT_EQ(ui.prompts, std::vector<std::string>{"Impressão de Cupom: Número da Venda"});
    EXPECT_EQ(printer.printed, std::vector<std::string>{kChave});
    EXPECT_TRUE(printer.lastSetup.resumido); // "Normal" is the summary extrato
    EXPECT_EQ(printer.lastSetup.larguraBobina, 290);
    EXPECT_EQ(ui.statuses, std::vector<std::string>{"Imprimindo Cupom..."});
    EXPECT_EQ(ctx.fake().slept.load(), 1000); // the MF-e's files are given a second to settle
    EXPECT_EQ(ui.windowShown, 0);             // printing never pulls the window up
    EXPECT_TRUE(ui.errorBoxes.empty());
}

TEST_F(ManualReprint, UnknownNumberExplainsAndPrintsNothing) {
    for (const char* numero : {"999", "../1234", "12 34", "99999999999999"}) {
        SCOPED_TRACE(numero);
        ui.inputs = {std::string(numero)};
        cfe.imprimirCupomManual(ctx);
    }
    EXPECT_EQ(ui.messageBoxes.size(), 4u);
    EXPECT_EQ(ui.messageBoxes[0], "Não há venda registrada com este Número\rInforme o número corretamente ou deixa em "
                                  "brando para abrir opção de escolha do xml");
    EXPECT_TRUE(printer.printed.empty());
    EXPECT_TRUE(ui.choices.empty());
}

TEST_F(ManualReprint, EmptyNumberOpensTheFileChooserAndAsks) {
    ui.inputs = {std::string(""), std::nullopt};
    ui.chosenFile = ctx.dir() / (std::string("xml/cfe/Autorizados/") + kChave + ".xml");
    ui.answers = {engine::Resposta::Nao, engine::Resposta::Sim};
    cfe.imprimirCupomManual(ctx); // empty number, then "Não"
    cfe.imprimirCupomManual(ctx); // cancelled prompt, then "Sim"
    ASSERT_EQ(ui.choices.size(), 2u);
    EXPECT_EQ(ui.choices[0].title, "Selecione a NFE");
    EXPECT_EQ(ui.choices[0].filter, "Arquivos XML (*.XML)|*.XML|Todos os Arquivos (*.*)|*.*");
    EXPECT_EQ(ui.choices[0].initialFolder, ctx.dir() / "xml/cfe/Autorizados");
    EXPECT_EQ(ui.questions, (std::vector<std::string>{"Reimpressão: Deseja Reimprimir o Cupom Fiscal de Nº: 21.?",
                                                      "Reimpressão: Deseja Reimprimir o Cupom Fiscal de Nº: 21.?"}));
    EXPECT_EQ(printer.printed, std::vector<std::string>{kChave});
}

TEST_F(ManualReprint, ABadKeyOrAMissingFileIsAnErrorNotAPath) {
    test::writeFile(ctx.dir() / "Vendas/77.ini", "[Venda]\r\nChave=../../../etc/passwd\r\n");
    test::writeFile(ctx.dir() / "Vendas/78.ini", "[Venda]\r\nChave=35150708723218000186599000040190000215133409\r\n");
    EXPECT_THROW(
        {
            ui.inputs = {std::string("77")};
            cfe.imprimirCupomManual(ctx);
        },
        std::runtime_error);
    try {
        ui.inputs = {std::string("78")};
        cfe.imprimirCupomManual(ctx);
        ADD_FAILURE() << "a missing file must be reported";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("35150708723218000186599000040190000215133409"), std::string::npos);
    }
    EXPECT_TRUE(printer.printed.empty());
}

TEST_F(ManualReprint, PrintingErrorsAreSwallowedAndLogged) {
    cfe::TCFe cupom;
    cupom.loadFromFile(ctx.dir() / (std::string("xml/cfe/Autorizados/") + kChave + ".xml"));
    printer.fail = true;
    mfe::ImpressaoCfe(&printer).imprimirCFe(ctx, cupom);
    EXPECT_EQ(printer.printed.size(), 1u);
    EXPECT_TRUE(ui.errorBoxes.empty());
    EXPECT_NE(std::find(ui.events.begin(), ui.events.end(), "falha ao imprimir o extrato: impressora sem papel"),
              ui.events.end());

    mfe::ImpressaoCfe(nullptr).imprimirCFe(ctx, cupom);
    EXPECT_NE(ui.events.back().find("não disponível"), std::string::npos);
}
