#include "emissao/DocumentWorkflows.h"

#include "base/Clock.h"
#include "config/Settings.h"
#include "emissao/RegistroVenda.h"
#include "sale/SaleTables.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillet;
using engine::WorkflowOutcome;

namespace {

struct Contexto final : engine::WorkflowContext {
    explicit Contexto(const std::filesystem::path& home) : settings_(config::Settings::defaults(home)) {
        tables_.rxVenda.emplace();
        tables_.rxVenda->venda = 1234;
        tables_.rxVenda->nnfe = "21";
        tables_.rxVenda->autorizacao = "AUT";
    }
    sale::SaleTables& tables() override { return tables_; }
    const config::Settings& settings() override { return settings_; }
    engine::UiPort& ui() override { return ui_; }
    base::Clock& clock() override { return base::systemClock(); }
    const std::filesystem::path& home() override { return settings_.home(); }
    void appendLogPane(const std::vector<std::string>&) override {}
    void guardarLinha(int, const engine::ResultLine&) override {}
    void ajusteGravado(config::Key, const std::string&) override {}

    config::Settings settings_;
    sale::SaleTables tables_;
    test::ScriptedUi ui_;
};

class Cupom final : public emissao::CupomWorkflows {
public:
    // Without a kind of record the sale always has its coupon; with one, its record under
    // "Vendas" says so, as the real workflows' does.
    explicit Cupom(std::string nome, std::optional<emissao::TipoRegistro> tipo = {})
        : m_nome(std::move(nome)), m_tipo(tipo) {}
    bool registrado(engine::WorkflowContext& ctx) override {
        if (!m_tipo) return true;
        const auto e = emissao::RegistroVenda::estado(ctx.home(), *m_tipo, ctx.tables().rxVenda->venda);
        return e == emissao::EstadoRegistro::Emitido || e == emissao::EstadoRegistro::Cancelado;
    }
    WorkflowOutcome gerar(engine::WorkflowContext&) override { return feito("gerar"); }
    WorkflowOutcome reimprimir(engine::WorkflowContext&) override { return feito("reimprimir"); }
    WorkflowOutcome cancelar(engine::WorkflowContext&) override { return feito("cancelar"); }
    std::vector<std::string> chamadas;

private:
    WorkflowOutcome feito(const std::string& o) {
        chamadas.push_back(m_nome + " " + o);
        return WorkflowOutcome::done(engine::ResultLine::failure(m_nome + " " + o));
    }
    std::string m_nome;
    std::optional<emissao::TipoRegistro> m_tipo;
};

} // namespace

TEST(DocumentWorkflows, TheNfceSwitchChoosesTheCouponOnEveryCall) {
    test::TempDir dir;
    Contexto ctx(dir.path());
    Cupom cfe("CF-e"), nfce("NFC-e");
    emissao::DocumentWorkflows rotas(&cfe, &nfce);
    (void)rotas.gerarCupom(ctx);
    ctx.settings_.setFlag(config::Key::cbNFCe, true);
    (void)rotas.cancelarCupom(ctx);
    ctx.settings_.setFlag(config::Key::cbNFCe, false);
    (void)rotas.reimprimirCupom(ctx);
    EXPECT_EQ(cfe.chamadas, (std::vector<std::string>{"CF-e gerar", "CF-e reimprimir"}));
    EXPECT_EQ(nfce.chamadas, (std::vector<std::string>{"NFC-e cancelar"}));
}

// A kind this build cannot issue fails visibly, with a line naming it, never a success; its
// record is still what tells an issued sale.
TEST(DocumentWorkflows, KindsThisBuildCannotIssueFailVisibly) {
    test::TempDir dir;
    Contexto ctx(dir.path());
    emissao::DocumentWorkflows rotas(nullptr);
    ctx.settings_.setFlag(config::Key::cbNFCe, true);
    const struct {
        std::function<WorkflowOutcome()> chamada;
        std::string linha;
        bool limpaPainel;
    } casos[] = {
        {[&] { return rotas.gerarCupom(ctx); }, ";0;;;AUT;Emissão de NFC-e não disponível nesta versão do Quillet",
         true},
        {[&] { return rotas.reimprimirCupom(ctx); },
         "21;0;;;AUT;Reimpressão de NFC-e não disponível nesta versão do Quillet", true},
        {[&] { return rotas.cancelarCupom(ctx); },
         ";0;;;AUT;Cancelamento de NFC-e não disponível nesta versão do Quillet", false},
        {[&] { return rotas.gerarNota(ctx, sale::StatusNfe("2")); },
         ";0;;;AUT;Operação de NF-e (status 2) não disponível nesta versão do Quillet", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha);
        const WorkflowOutcome o = c.chamada();
        EXPECT_EQ(o.kind, WorkflowOutcome::Kind::Failed);
        ASSERT_TRUE(o.line);
        EXPECT_EQ(o.line->text(), c.linha);
        EXPECT_EQ(o.message, c.linha.substr(c.linha.rfind(';') + 1));
        EXPECT_EQ(o.clearPaneIfPostFails, c.limpaPainel);
        EXPECT_TRUE(o.showWindow);
    }
    EXPECT_EQ(ctx.ui_.events.size(), 4u);

    EXPECT_FALSE(rotas.cupomRegistrado(ctx));
    ASSERT_TRUE(emissao::RegistroVenda::emitido(emissao::TipoRegistro::NFe, 1234, "1", "K").gravar(dir.path()));
    EXPECT_FALSE(rotas.cupomRegistrado(ctx)); // an NF-e is no coupon
    ASSERT_TRUE(emissao::RegistroVenda::emitido(emissao::TipoRegistro::NFCe, 1234, "1", "K").gravar(dir.path()));
    EXPECT_TRUE(rotas.cupomRegistrado(ctx));
}

// A sale whose coupon was issued as one kind, offered again after "Habilitar Cupom Fiscal NFCe"
// changed: it has its coupon, so the engine reprints; the reprint and a cancellation go to the
// kind that issued it, with that kind's lines; nothing new is issued. A coupon of the other kind
// still unsettled holds the issue.
TEST(DocumentWorkflows, ACouponOfTheOtherKindCoversTheSale) {
    using emissao::RegistroVenda;
    using emissao::TipoRegistro;
    const struct {
        const char* nome;
        TipoRegistro emitido;
        bool nfceDepois; // the switch when the sale comes again
    } casos[] = {
        {"CF-e, then the NFC-e switched on", TipoRegistro::CFe, true},
        {"NFC-e, then the NFC-e switched off", TipoRegistro::NFCe, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        test::TempDir dir;
        Contexto ctx(dir.path());
        Cupom cfe("CF-e", TipoRegistro::CFe), nfce("NFC-e", TipoRegistro::NFCe);
        emissao::DocumentWorkflows rotas(&cfe, &nfce);
        const std::string dono = c.emitido == TipoRegistro::CFe ? "CF-e" : "NFC-e";
        ASSERT_TRUE(RegistroVenda::emitido(c.emitido, 1234, "21", "K").gravar(dir.path()));
        ctx.settings_.setFlag(config::Key::cbNFCe, c.nfceDepois);

        EXPECT_TRUE(rotas.cupomRegistrado(ctx));
        for (const auto& [chamada, oque] :
             std::initializer_list<std::pair<std::function<WorkflowOutcome()>, std::string>>{
                 {[&] { return rotas.reimprimirCupom(ctx); }, "reimprimir"},
                 {[&] { return rotas.cancelarCupom(ctx); }, "cancelar"},
                 {[&] { return rotas.gerarCupom(ctx); }, "reimprimir"},
             }) {
            const WorkflowOutcome o = chamada();
            ASSERT_TRUE(o.line);
            EXPECT_EQ(o.line->mensagem, dono + " " + oque);
        }
        EXPECT_EQ(cfe.chamadas.size() + nfce.chamadas.size(), 3u);
        for (const auto* f : {&cfe, &nfce}) {
            for (const auto& chamada : f->chamadas)
                EXPECT_TRUE(chamada.starts_with(dono + " ")) << chamada;
        }
    }

    // Sent as a CF-e before the switch and not settled yet: no NFC-e until it is.
    test::TempDir dir;
    Contexto ctx(dir.path());
    Cupom cfe("CF-e", TipoRegistro::CFe), nfce("NFC-e", TipoRegistro::NFCe);
    emissao::DocumentWorkflows rotas(&cfe, &nfce);
    ASSERT_TRUE(RegistroVenda::pendenteNovo(TipoRegistro::CFe, 1234).gravar(dir.path()));
    ctx.settings_.setFlag(config::Key::cbNFCe, true);
    EXPECT_FALSE(rotas.cupomRegistrado(ctx));
    const WorkflowOutcome o = rotas.gerarCupom(ctx);
    EXPECT_FALSE(o.ok());
    EXPECT_NE(o.message.find("CF-e"), std::string::npos) << o.message;
    EXPECT_TRUE(nfce.chamadas.empty());
    EXPECT_TRUE(cfe.chamadas.empty());
    // Settled as never issued, the sale gets its NFC-e.
    ASSERT_TRUE(emissao::RegistroVenda::carregar(dir.path(), TipoRegistro::CFe, 1234)->apagar(dir.path()));
    (void)rotas.gerarCupom(ctx);
    EXPECT_EQ(nfce.chamadas, std::vector<std::string>{"NFC-e gerar"});
}
