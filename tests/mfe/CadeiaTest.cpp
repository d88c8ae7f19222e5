// The whole chain: the ERP simulator hands out a sale, the engine loads and dispatches it, the
// MF-e flows get it authorized through the Integrador simulator, the extrato is printed, the
// record written and the result line posted back to the ERP.
#include "emissao/DocumentWorkflows.h"
#include "engine/Engine.h"
#include "mfe/CfeWorkflows.h"

#include "ErpSimulator.h"
#include "IntegradorSimulator.h"
#include "config/IniFile.h"
#include "config/ProgramFolder.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillet;
using std::chrono::milliseconds;

namespace {

class CountingPrinter final : public cfe::ExtratoPrinter {
public:
    void imprimirCFeExtrato(const cfe::TCFe& cfe, const cfe::ExtratoSetup&) override {
        extratos.push_back(cfe.infCFe.ID);
    }
    void imprimirCFeCancExtrato(const cfe::TCFe& cfe, const cfe::TCFeCanc&, const cfe::ExtratoSetup&) override {
        cancelamentos.push_back(cfe.infCFe.ID);
    }
    std::vector<std::string> extratos, cancelamentos;
};

std::string venda(const std::string& kind, const std::string& chave) {
    return "V;777;" + kind + ";1;0;;JOSE;1;A;DINHEIRO;1;;0;0;0;6.00;;;;6.00;0;" + chave +
           ";\r\n"
           "1;PAO;;5102;UN;2;3.00;18;0;0;0;102;;;;;";
}

} // namespace

TEST(Cadeia, FromTheErpToTheCouponAndBack) {
    test::TempDir dir;
    config::createFolderTree(dir.path());
    sim::ErpSimulator erp{sim::ErpSimOptions{}};
    erp.start();
    auto settings = config::Settings::defaults(dir.path());
    settings.set(config::Key::edtdefURL, erp.url());
    settings.set(config::Key::CnpjContribuite, "53124786000115");
    settings.set(config::Key::CodigoAtivacao, "12345678");
    sim::IntegradorSimOptions opcoes;
    opcoes.input = settings.folder(config::Key::PastaInput);
    opcoes.output = settings.folder(config::Key::PastaOutput);
    sim::IntegradorSimulator integrador(opcoes);
    integrador.start();

    test::ScriptedUi ui;
    CountingPrinter impressora;
    mfe::CfeWorkflows cfe(&impressora, {40, milliseconds(50), milliseconds(50), milliseconds(0)}, milliseconds(0));
    emissao::DocumentWorkflows fluxos(&cfe);
    engine::Engine engine(settings, ui, fluxos);
    engine.windowShown();

    erp.enqueue(venda("0", "0"));
    ASSERT_EQ(engine.pollingTick(), engine::CycleOutcome::Dispatched) << engine.lastError();
    auto posts = erp.posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].id, 777);
    EXPECT_TRUE(posts[0].resposta.ends_with(";;Emitido com Sucesso")) << posts[0].resposta;
    const auto registro = config::IniFile::load(dir / "Vendas/777.ini");
    const std::string chave = registro->read("Venda", "Chave", "");
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_TRUE(posts[0].resposta.starts_with("1;0;" + chave + ";<?xml"));
    EXPECT_EQ(impressora.extratos, std::vector<std::string>{chave});

    // The ERP sends the same sale again: it is reprinted, not issued a second time.
    erp.enqueue(venda("0", "0"));
    ASSERT_EQ(engine.pollingTick(), engine::CycleOutcome::Dispatched);
    EXPECT_EQ(integrador.requests().size(), 1u);
    EXPECT_TRUE(erp.posts().back().resposta.ends_with(";;Reimpresso com Sucesso"));

    // And then asks for its cancellation.
    erp.enqueue(venda("2", chave));
    ASSERT_EQ(engine.pollingTick(), engine::CycleOutcome::Dispatched) << engine.lastError();
    posts = erp.posts();
    EXPECT_TRUE(posts.back().resposta.starts_with(";0;CFe" + chave + ";")) << posts.back().resposta;
    EXPECT_TRUE(posts.back().resposta.ends_with(";;Cancelado com Sucesso"));
    EXPECT_EQ(impressora.cancelamentos, std::vector<std::string>{chave});
    EXPECT_EQ(config::IniFile::load(dir / "Vendas/777.ini")->read("Venda", "Status"), "2");
    EXPECT_TRUE(ui.errorBoxes.empty());
}
