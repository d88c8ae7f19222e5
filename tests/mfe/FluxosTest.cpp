#include "mfe/CfeWorkflows.h"

#include "IntegradorSimulator.h"
#include "base/AtomicFile.h"
#include "base/FileIO.h"
#include "config/IniFile.h"
#include "mfe/MfeTexts.h"
#include "sale/SaleLoader.h"
#include "support/FakeContext.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quillet;
using engine::WorkflowOutcome;
using mfe::CfeWorkflows;
using mfe::OperacaoCfe;
using sim::FaultKind;
using std::chrono::milliseconds;

namespace {

constexpr integrador::TemposEspera kNormal{40, milliseconds(50), milliseconds(50), milliseconds(0)};

std::string venda(const std::string& kind, const std::string& pagamentos, const std::string& chave = "0") {
    return "V;1234;" + kind + ";1;0;123.456.789-09;MARIA SILVA;1;A;" + pagamentos +
           ";1.00;0;8.00;;MASTERCARD;;8.00;0;" + chave +
           ";\r\n"
           "1001;ARROZ 5KG;;5102;UN;1;3.00;18;0;0;0;102;;;;;\r\n"
           "1002;FEIJAO 1KG;;5102;UN;1;3.00;18;0;0;0;102;;;;;\r\n"
           "1003;CAFE 500G;;5102;UN;1;3.00;18;0;0;0;102;;;;;\r\n";
}

class RecordingPrinter final : public cfe::ExtratoPrinter {
public:
    void imprimirCFeExtrato(const cfe::TCFe& cfe, const cfe::ExtratoSetup&) override {
        extratos.push_back(cfe.infCFe.ID);
    }
    void imprimirCFeCancExtrato(const cfe::TCFe& cfe, const cfe::TCFeCanc& canc, const cfe::ExtratoSetup&) override {
        cancelamentos.push_back(cfe.infCFe.ID + " " + canc.infCFe.chCanc);
    }
    std::vector<std::string> extratos, cancelamentos;
};

std::string linha(const WorkflowOutcome& o) {
    return o.line ? o.line->text() : "(sem linha)";
}

struct Fluxo : ::testing::Test {
    Fluxo() {
        auto& s = ctx.mutableSettings();
        s.set(config::Key::CnpjContribuite, "53.124.786/0001-15");
        s.set(config::Key::InscEstCont, "111.111.111.111");
        s.set(config::Key::CodigoAtivacao, "12345678");
        s.set(config::Key::ChaveValidador, "chave-validador");
        s.set(config::Key::CHAVEREQUISICAO, " req ");
        s.setInteger(config::Key::Ambiente, 1);
        test::writeFile(ctx.dir() / "CFe.ini", "[CONTROLEMFE]\r\nSESSAO=41\r\n");
        sim::IntegradorSimOptions o;
        o.input = s.folder(config::Key::PastaInput);
        o.output = s.folder(config::Key::PastaOutput);
        simulador = std::make_unique<sim::IntegradorSimulator>(o);
        simulador->start();
    }
    void carregar(const std::string& mensagem) {
        ASSERT_TRUE(sale::loadSale(sale::SaleMessage::fromTestFile(mensagem), {}, ctx.tables()));
    }
    std::string controle(const char* chave) {
        return config::IniFile::load(ctx.dir() / "CFe.ini")->read("CONTROLEMFE", chave, "");
    }
    std::vector<std::string> metodos() const {
        std::vector<std::string> out;
        for (const auto& r : simulador->requests())
            out.push_back(r.request.metodo);
        return out;
    }
    sim::RecordedRequest pedido(const std::string& metodo) const {
        for (const auto& r : simulador->requests()) {
            if (r.request.metodo == metodo) return r;
        }
        throw std::runtime_error("sem pedido " + metodo);
    }
    std::filesystem::path autorizados() { return ctx.dir() / "xml/cfe/Autorizados"; }

    test::FakeContext ctx;
    RecordingPrinter printer;
    std::unique_ptr<sim::IntegradorSimulator> simulador;
    CfeWorkflows fluxos{&printer, kNormal, milliseconds(0)};
};

} // namespace

TEST_F(Fluxo, CashSaleIsAuthorizedStoredRecordedAndPosted) {
    carregar(venda("0", "DINHEIRO;1;;0"));
    const WorkflowOutcome o = fluxos.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    const auto& v = *ctx.tables().rxVenda;
    EXPECT_EQ(v.situacaoNfe, "EMITIDO COM SUCESSO");
    ASSERT_EQ(v.chave.size(), 44u);
    EXPECT_EQ(v.nnfe, "1");
    const auto xml = autorizados() / (v.chave + ".xml");
    ASSERT_TRUE(std::filesystem::exists(xml));
    EXPECT_TRUE(test::readFile(xml).ends_with("\r\n"));
    EXPECT_EQ(printer.extratos, std::vector<std::string>{v.chave});

    // The request, its copy and the control record.
    EXPECT_EQ(metodos(), std::vector<std::string>{"EnviarDadosVenda"});
    const auto r = pedido("EnviarDadosVenda");
    EXPECT_EQ(r.fileName, "EnviarVenda1234.xml");
    EXPECT_EQ(r.request.identificador, "1234");
    EXPECT_EQ(r.request.parametro("numeroSessao"), "42");
    EXPECT_EQ(r.request.parametro("nrDocumento"), "1234");
    EXPECT_EQ(test::readFile(ctx.dir() / "Logs/EnviarVenda1234.xml"), r.bytes);
    EXPECT_EQ(controle("SESSAO"), "42");
    EXPECT_EQ(controle("IDENTIFICADOR"), "1234");
    EXPECT_EQ(controle("TIPOMOVIMENTO"), "VD");

    // The per-sale record and the line for the ERP, whose XML is the stored file.
    const auto registro = test::readFile(ctx.dir() / "Vendas/1234.ini");
    EXPECT_EQ(registro, "[Venda]\r\nNumeroVenda=1234\r\nNumeroCupom=1\r\nChave=" + v.chave +
                            "\r\nChaveCancelamento=\r\nStatus=0\r\n");
    EXPECT_EQ(linha(o), "1;0;" + v.chave + ";" + test::readFile(xml) + ";;Emitido com Sucesso");
    EXPECT_FALSE(o.clearPaneIfPostFails);
}

// Every failure line carries the text of its own failure: a refusal's answer, a silent
// Integrador, a sale without payment, an answer that cannot be read.
TEST_F(Fluxo, RefusalsSilenceAndGarbageLeaveNoCouponAndSayWhy) {
    // No payment at all: nothing goes to the Integrador.
    carregar(venda("0", ";1;;0"));
    WorkflowOutcome o = fluxos.gerar(ctx);
    EXPECT_EQ(o.kind, WorkflowOutcome::Kind::Failed);
    EXPECT_EQ(ctx.scripted().avisos,
              std::vector<std::string>{"Aviso: Nenhum pagamento informado, favor efetuar o pagamento!"});
    EXPECT_EQ(linha(o), ";0;;;;Nenhum pagamento informado, favor efetuar o pagamento!");
    EXPECT_TRUE(o.clearPaneIfPostFails);
    EXPECT_TRUE(simulador->requests().empty());

    // A refusal: the MF-e's answer reaches the ERP with its prefix, logged and shown.
    simulador->setFault("EnviarDadosVenda", FaultKind::Refusal, 1);
    carregar(venda("0", "DINHEIRO;1;;0"));
    o = fluxos.gerar(ctx);
    EXPECT_EQ(o.kind, WorkflowOutcome::Kind::Refused);
    EXPECT_TRUE(o.message.starts_with("Erro Retorno Sefaz - ")) << o.message;
    EXPECT_NE(o.message.find("06001"), std::string::npos);
    EXPECT_EQ(linha(o), ";0;;;;" + o.message);
    EXPECT_EQ(ctx.pane.size(), 3u);
    EXPECT_EQ(ctx.scripted().messageBoxes.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(autorizados()));
    EXPECT_FALSE(std::filesystem::exists(ctx.dir() / "Vendas/1234.ini"));

    // No answer at all: "Verifique o integrador!", and the line says the MF-e did not answer.
    // The fake clock lets the whole 31-second wait pass at once.
    ctx.fakeClock = true;
    CfeWorkflows pacientes{&printer, {}, milliseconds(0)};
    simulador->setFault("EnviarDadosVenda", FaultKind::NoAnswer, 1);
    carregar(venda("0", "DINHEIRO;1;;0"));
    o = pacientes.gerar(ctx);
    EXPECT_EQ(ctx.scripted().avisos.back(), "Aviso: Verifique o integrador!");
    EXPECT_EQ(linha(o), ";0;;;;" + std::string(mfe::texts::VerifiqueIntegrador));
    EXPECT_NEAR(static_cast<double>(ctx.fake().slept.load()), 31'400, 1);
    ctx.fakeClock = false;
    // The wait ended at once: let the simulator take the request it did not answer first.
    ASSERT_TRUE(simulador->waitHandled(2, std::chrono::seconds(5)));

    // An answer nobody can read ends the sale with that reason, and nothing is thrown.
    simulador->setFault("EnviarDadosVenda", FaultKind::Garbage, 1);
    carregar(venda("0", "DINHEIRO;1;;0"));
    CfeWorkflows breves{&printer, {3, milliseconds(20), milliseconds(20), milliseconds(0)}, milliseconds(0)};
    o = breves.gerar(ctx);
    EXPECT_EQ(o.kind, WorkflowOutcome::Kind::Failed);
    EXPECT_TRUE(o.message.starts_with("Retorno do Integrador ilegível")) << o.message;

    // None of them is replayed: the sale is issued on the next try.
    carregar(venda("0", "DINHEIRO;1;;0"));
    EXPECT_TRUE(fluxos.gerar(ctx).ok());
}

TEST_F(Fluxo, CardSaleGoesThroughTheValidator) {
    auto& s = ctx.mutableSettings();
    s.setInteger(config::Key::MULTPAG, 0);            // "Sim"
    s.setInteger(config::Key::CONTROLEANTIFRAUDE, 1); // "Não"
    carregar(venda("0", "CARTAO CREDITO;1;;0"));
    const WorkflowOutcome o = fluxos.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(metodos(), (std::vector<std::string>{"EnviarPagamento", "VerificarStatusValidador", "EnviarDadosVenda",
                                                   "RespostaFiscal"}));
    const auto pagamento = pedido("EnviarPagamento");
    EXPECT_TRUE(pagamento.bytes.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"));
    EXPECT_EQ(pagamento.request.parametro("ValorTotalVenda"), "8,00");
    EXPECT_EQ(pagamento.request.parametro("ChaveRequisicao"), "req");
    EXPECT_EQ(pagamento.request.parametro("OrigemPagamento"), "PEDIDO N- 1234");
    EXPECT_EQ(pagamento.request.parametro("HabilitarMultiplosPagamentos"), "true");
    EXPECT_EQ(pagamento.request.parametro("HabilitarControleAntiFraude"), "false");
    EXPECT_EQ(pedido("VerificarStatusValidador").request.identificador, pagamento.request.identificador);

    const auto& v = *ctx.tables().rxVenda;
    EXPECT_EQ(v.codIdentificador, pagamento.request.identificador);
    EXPECT_FALSE(v.idFila.empty());
    EXPECT_EQ(v.autorizacao.size(), 5u);
    EXPECT_FALSE(v.respostaFiscal.empty());
    EXPECT_DOUBLE_EQ(v.valorPagamento, 8.0);

    const auto fiscal = pedido("RespostaFiscal");
    EXPECT_EQ(fiscal.request.identificador, "1234");
    EXPECT_EQ(fiscal.request.parametro("ChaveAcesso"), v.chave);
    EXPECT_EQ(fiscal.request.parametro("Bandeira"), "MasterCard");
    EXPECT_EQ(fiscal.request.parametro("NumerodeAprovacao"), v.autorizacao);
    EXPECT_EQ(fiscal.request.parametro("NumeroDocumento"), v.nnfe);
    EXPECT_TRUE(std::filesystem::exists(ctx.dir() / "xml/cfe/pagamentos" / (v.chave + ".xml")));
    // Two session numbers, the last one for the sale.
    EXPECT_EQ(controle("SESSAO"), "43");
    EXPECT_EQ(controle("TIPOMOVIMENTO"), "VC");
    EXPECT_TRUE(linha(o).ends_with(";" + v.autorizacao + ";Emitido com Sucesso"));
}

// The fiscal answer names the coupon that covers the payment: for a refused CF-e there is none,
// and the refusal's text must reach the ERP, not be wiped by another wait.
TEST_F(Fluxo, ARefusedCardSaleSendsNoFiscalAnswerAndKeepsItsReason) {
    simulador->setFault("EnviarDadosVenda", FaultKind::Refusal, 1);
    carregar(venda("0", "CARTAO CREDITO;1;;0"));
    const WorkflowOutcome o = fluxos.gerar(ctx);
    EXPECT_EQ(metodos(), (std::vector<std::string>{"EnviarPagamento", "VerificarStatusValidador", "EnviarDadosVenda"}));
    EXPECT_EQ(o.kind, WorkflowOutcome::Kind::Refused);
    EXPECT_TRUE(o.message.starts_with("Erro Retorno Sefaz - ")) << o.message;
    EXPECT_EQ(linha(o), ";0;;;" + ctx.tables().rxVenda->autorizacao + ";" + o.message);
}

TEST_F(Fluxo, CardPaymentNotAcceptedOrQueued) {
    OperacaoCfe op;
    simulador->setFault("EnviarPagamento", FaultKind::Refusal, 1);
    carregar(venda("0", "CARTAO DEBITO;1;;0"));
    ASSERT_TRUE(fluxos.fisco(ctx, op, "1234"));
    EXPECT_TRUE(op.pagamentoPendente);
    EXPECT_EQ(ctx.scripted().avisos, (std::vector<std::string>{"Orvalia: Ficará pendente o enviar pagamento!",
                                                               "Orvalia: Ficará pendente o enviar pagamento!"}));
    EXPECT_EQ(metodos(), (std::vector<std::string>{"EnviarPagamento", "EnviarDadosVenda"}));
    EXPECT_EQ(ctx.tables().rxVenda->autorizacao, "");

    // A new operation starts clean: the pending payment of the last sale is not this one's.
    OperacaoCfe op2;
    simulador->setFault("VerificarStatusValidador", FaultKind::Queue, 1);
    carregar(venda("0", "CARTAO CREDITO;1;;0"));
    ASSERT_TRUE(fluxos.fisco(ctx, op2, "1234"));
    EXPECT_FALSE(op2.pagamentoPendente);
    const auto& v = *ctx.tables().rxVenda;
    EXPECT_EQ(v.autorizacao, "123456");
    EXPECT_EQ(v.bin, "123456");
    EXPECT_EQ(v.dataExpiracao, "12/50");
    EXPECT_EQ(v.ultimosQuatrosDigitos, "1234");
    EXPECT_EQ(std::to_string(v.codigoPagamento), v.idFila);
    EXPECT_FALSE(
        std::filesystem::exists(ctx.settings().folder(config::Key::PastaInput) / "VerificarStatusValidador.xml"));
    EXPECT_EQ(pedido("RespostaFiscal").request.parametro("NumerodeAprovacao"), "123456");
}

TEST_F(Fluxo, CancellationReprintAndTheirRecords) {
    carregar(venda("0", "DINHEIRO;1;;0"));
    ASSERT_TRUE(fluxos.gerar(ctx).ok());
    const std::string chave = ctx.tables().rxVenda->chave;

    // Reprint with the record: printed from the authorized folder, posted with the XML.
    carregar(venda("1", "DINHEIRO;1;;0", chave));
    WorkflowOutcome o = fluxos.reimprimir(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(printer.extratos.back(), chave);
    EXPECT_TRUE(linha(o).starts_with(";0;" + chave + ";<?xml"));
    EXPECT_TRUE(linha(o).ends_with(";;Reimpresso com Sucesso"));
    EXPECT_TRUE(o.clearPaneIfPostFails);

    // Cancellation with code 7000: stored as CFe + key, the record moves to "2".
    carregar(venda("2", "DINHEIRO;1;;0", chave));
    o = fluxos.cancelar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    const auto r = pedido("CancelarUltimaVenda");
    EXPECT_EQ(r.fileName, "CancelaVenda" + chave + ".xml");
    EXPECT_EQ(r.request.parametro("chave"), chave);
    EXPECT_NE(r.request.parametro("dadosCancelamento").find("chCanc=\"CFe" + chave + "\""), std::string::npos);
    const auto cancelado = ctx.dir() / "xml/cfe/Cancelados" / ("CFe" + chave + ".xml");
    EXPECT_TRUE(std::filesystem::exists(cancelado));
    EXPECT_EQ(printer.cancelamentos, std::vector<std::string>{chave + " CFe" + chave});
    const auto registro = config::IniFile::load(ctx.dir() / "Vendas/1234.ini");
    EXPECT_EQ(registro->read("Venda", "Status"), "2");
    EXPECT_EQ(registro->read("Venda", "ChaveCancelamento"), "CFe" + chave);
    EXPECT_EQ(registro->read("Venda", "Chave"), chave);
    EXPECT_EQ(linha(o), ";0;CFe" + chave + ";" + test::readFile(cancelado) + ";;Cancelado com Sucesso");
    EXPECT_EQ(controle("TIPOMOVIMENTO"), "C");
}

// While a cancellation waits, answers of an earlier cancellation of the same sale land: a
// refusal and an error, each naming that try's session. Neither is this cancellation's answer.
TEST_F(Fluxo, ACancellationTakesOnlyTheAnswerOfItsOwnSession) {
    carregar(venda("0", "DINHEIRO;1;;0"));
    ASSERT_TRUE(fluxos.gerar(ctx).ok()); // session 42
    const std::string chave = ctx.tables().rxVenda->chave;
    const auto output = ctx.settings().folder(config::Key::PastaOutput);
    auto resposta = [](const std::string& corpo) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Integrador><Identificador><Valor>1234</Valor>"
               "</Identificador>" +
               corpo + "</Integrador>";
    };
    ctx.scripted().aoEsperar = [&](const std::string& espera) {
        if (espera != "Cancelamento do CFe.") return;
        ASSERT_TRUE(base::writeFileAtomically(
            output / "a-cancelamento-anterior.xml",
            resposta("<Resposta><retorno>000041|07001|0000|Cupom fora do prazo de cancelamento|0000|x</retorno>"
                     "</Resposta>")));
        ASSERT_TRUE(base::writeFileAtomically(
            output / "b-erro-anterior.xml",
            resposta("<Resposta><retorno>000041|07098|0000|SAT em processamento|0000|x</retorno></Resposta>"
                     "<Erro><Valor>Falha da tentativa anterior</Valor></Erro>")));
    };
    simulador->setFault("CancelarUltimaVenda", FaultKind::Slow, 1, {}, {}, milliseconds(500));
    carregar(venda("2", "DINHEIRO;1;;0", chave));
    const WorkflowOutcome o = fluxos.cancelar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(pedido("CancelarUltimaVenda").request.parametro("numeroSessao"), "43");
    EXPECT_TRUE(linha(o).ends_with(";;Cancelado com Sucesso"));
    EXPECT_EQ(config::IniFile::load(ctx.dir() / "Vendas/1234.ini")->read("Venda", "Status"), "2");
}

TEST_F(Fluxo, MissingRecordsAndBadKeys) {
    carregar(venda("1", "DINHEIRO;1;;0", "35150708723218000186599000040190000215133408"));
    EXPECT_EQ(linha(fluxos.reimprimir(ctx)), ";0;;;;Erro na Reimpresso, xml não localizado");
    EXPECT_EQ(linha(fluxos.cancelar(ctx)), ";0;;;;Erro no Cancelamento");

    // A record whose XML went missing: the same reprint text, not an error nobody handles.
    test::writeFile(ctx.dir() / "Vendas/1234.ini", "[Venda]\r\nChave=35150708723218000186599000040190000215133408\r\n");
    EXPECT_EQ(linha(fluxos.reimprimir(ctx)), ";0;;;;Erro na Reimpresso, xml não localizado");

    // A key that is no key never becomes a path.
    test::writeFile(ctx.dir() / "Vendas/1234.ini", "[Venda]\r\nChave=../../etc/passwd\r\nNumeroCupom=9\r\n");
    EXPECT_EQ(linha(fluxos.reimprimir(ctx)), ";0;;;;Chave de acesso inválida no registro da venda: '../../etc/passwd'");
    const WorkflowOutcome o = fluxos.cancelar(ctx);
    EXPECT_EQ(o.message, "Chave de acesso inválida no registro da venda: '../../etc/passwd'");
    EXPECT_TRUE(simulador->requests().empty());
}

TEST(FluxoCartao, BrandNamesAndAmounts) {
    const std::pair<const char*, const char*> marcas[] = {
        {"MASTERCARD", "MasterCard"},
        {"ELO CREDITO", "Elo"},
        {"", "Visa"},
        {"AMERICAN EXPRESS", "American Express"},
        {"HIPERCARD", "Hiper Card"},
        {"DISCOVER", "Discover Network"},
        {"CABAL", "Visa"},
        {"VISA ELECTRON", "Visa"},
    };
    for (const auto& [bandeira, nome] : marcas)
        EXPECT_EQ(mfe::nomeBandeira(bandeira), nome) << bandeira;
    EXPECT_EQ(mfe::formatarValor(1234.5, '.', ','), "1.234,50");
    EXPECT_EQ(mfe::formatarValor(1234.5, ',', '.'), "1,234.50");
    EXPECT_EQ(mfe::formatarValor(0.5, '.', ','), "0,50");
    EXPECT_EQ(mfe::formatarValor(1234567.005, '.', ','), "1.234.567,01");
}

// --- requests whose outcome was not known at once -------------------------------------------

namespace {

constexpr integrador::TemposEspera kBreve{3, milliseconds(50), milliseconds(50), milliseconds(0)};

// Writes into the named folders fail as on a full disk.
struct FalhaDeGravacao {
    explicit FalhaDeGravacao(std::vector<std::string> trechos) {
        base::setBeforeRenameHookForTesting([trechos](const std::filesystem::path& p) {
            for (const auto& t : trechos) {
                if (p.generic_string().find(t) != std::string::npos) throw std::runtime_error("disco cheio");
            }
        });
    }
    ~FalhaDeGravacao() { base::setBeforeRenameHookForTesting(nullptr); }
};

} // namespace

// The wait gave up, but the MF-e answered later: the next offer finds the answer by its session
// and the sale has its one coupon, stored, recorded and posted as an issue.
TEST_F(Fluxo, ALateAnswerIsFoundOnTheNextOfferAndNothingIsIssuedTwice) {
    CfeWorkflows breves{&printer, kBreve, milliseconds(0)};
    simulador->setFault("EnviarDadosVenda", FaultKind::Slow, 1, {}, {}, milliseconds(800));
    carregar(venda("0", "DINHEIRO;1;;0"));
    WorkflowOutcome o = breves.gerar(ctx);
    EXPECT_EQ(linha(o), ";0;;;;Verifique o integrador!");
    auto registro = config::IniFile::load(ctx.dir() / "Vendas/1234.ini");
    EXPECT_EQ(registro->read("Venda", "Status"), "1");
    EXPECT_EQ(registro->read("Venda", "Sessao"), "42");
    ASSERT_TRUE(simulador->waitHandled(1, std::chrono::seconds(5)));
    std::this_thread::sleep_for(milliseconds(1200)); // the answer is written meanwhile

    carregar(venda("0", "DINHEIRO;1;;0"));
    o = breves.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(metodos(), std::vector<std::string>{"EnviarDadosVenda"});
    registro = config::IniFile::load(ctx.dir() / "Vendas/1234.ini");
    EXPECT_EQ(registro->read("Venda", "Status"), "0");
    const std::string chave = registro->read("Venda", "Chave", "");
    EXPECT_EQ(linha(o),
              "1;0;" + chave + ";" + test::readFile(autorizados() / (chave + ".xml")) + ";;Emitido com Sucesso");
    EXPECT_EQ(printer.extratos, std::vector<std::string>{chave});
}

// The MF-e authorized it but no answer file was ever written: the MF-e is asked what it did
// with that session.
TEST_F(Fluxo, AnAnswerNeverWrittenIsAskedOfTheMfeBySession) {
    CfeWorkflows breves{&printer, kBreve, milliseconds(0)};
    simulador->setFault("EnviarDadosVenda", FaultKind::LostAnswer, 1);
    carregar(venda("0", "DINHEIRO;1;;0"));
    EXPECT_EQ(linha(breves.gerar(ctx)), ";0;;;;Verifique o integrador!");
    carregar(venda("0", "DINHEIRO;1;;0"));
    const WorkflowOutcome o = breves.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(metodos(), (std::vector<std::string>{"EnviarDadosVenda", "ConsultarNumeroSessao"}));
    const auto consulta = pedido("ConsultarNumeroSessao");
    EXPECT_EQ(consulta.request.parametro("cNumeroDeSessao"), "42");
    EXPECT_EQ(consulta.request.parametro("numeroSessao"), "43");
    EXPECT_EQ(config::IniFile::load(ctx.dir() / "Vendas/1234.ini")->read("Venda", "Status"), "0");
    EXPECT_TRUE(linha(o).ends_with(";;Emitido com Sucesso"));
}

// The Integrador was not running when the sale was sent, and its request still waits in the
// input folder when the sale is offered again. Asked about that session then, the Integrador
// would take the query first (name order), answer "no such session", and hand the old request
// on as well: two coupons. Withdrawn first, the request never reaches the MF-e.
TEST_F(Fluxo, AnUntakenRequestIsWithdrawnBeforeTheMfeIsAsked) {
    simulador->stop();
    CfeWorkflows breves{&printer, kBreve, milliseconds(0)};
    carregar(venda("0", "DINHEIRO;1;;0"));
    EXPECT_EQ(linha(breves.gerar(ctx)), ";0;;;;Verifique o integrador!");
    const auto input = ctx.settings().folder(config::Key::PastaInput);
    ASSERT_TRUE(std::filesystem::exists(input / "EnviarVenda1234.xml"));

    // The Integrador comes back while the next offer waits: it finds every waiting file at once.
    ctx.scripted().aoEsperar = [&](const std::string&) { simulador->start(); };
    carregar(venda("0", "DINHEIRO;1;;0"));
    const WorkflowOutcome o = fluxos.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    std::this_thread::sleep_for(milliseconds(300)); // anything else that waited is taken by now
    int autorizados = 0;
    for (const auto& r : simulador->requests()) {
        if (r.request.metodo == "EnviarDadosVenda" && r.retorno.find("|06000|") != std::string::npos) ++autorizados;
    }
    EXPECT_EQ(autorizados, 1);
    EXPECT_EQ(metodos(), std::vector<std::string>{"EnviarDadosVenda"});
    EXPECT_EQ(pedido("EnviarDadosVenda").request.parametro("numeroSessao"), "43");
    EXPECT_TRUE(std::filesystem::is_empty(input));
    EXPECT_EQ(config::IniFile::load(ctx.dir() / "Vendas/1234.ini")->read("Venda", "Status"), "0");
}

// A request that waits in the input folder and cannot be withdrawn may still reach the MF-e:
// the sale stays pending, and neither a query nor a second request is sent.
TEST_F(Fluxo, ARequestThatCannotBeWithdrawnKeepsTheSalePending) {
    simulador->stop();
    CfeWorkflows breves{&printer, kBreve, milliseconds(0)};
    carregar(venda("0", "DINHEIRO;1;;0"));
    EXPECT_EQ(linha(breves.gerar(ctx)), ";0;;;;Verifique o integrador!");
    // Something in its place that will not go away (a folder with a file in it).
    const auto pedidoVenda = ctx.settings().folder(config::Key::PastaInput) / "EnviarVenda1234.xml";
    std::filesystem::remove(pedidoVenda);
    test::writeFile(pedidoVenda / "x", "x");
    simulador->start();

    carregar(venda("0", "DINHEIRO;1;;0"));
    const WorkflowOutcome o = breves.gerar(ctx);
    EXPECT_FALSE(o.ok());
    EXPECT_EQ(o.message, std::string(mfe::texts::vendaPendente(mfe::texts::pedidoNaoRetirado("EnviarVenda1234.xml"))));
    EXPECT_EQ(linha(o), ";0;;;;" + o.message);
    EXPECT_FALSE(simulador->waitHandled(1, milliseconds(200)));
    EXPECT_TRUE(simulador->requests().empty());
    EXPECT_EQ(config::IniFile::load(ctx.dir() / "Vendas/1234.ini")->read("Venda", "Status"), "1");
}

// Started again after a crash, the program finds out first what its pending requests became:
// an authorized coupon is stored, recorded and reported to its sale; a session the MF-e never
// saw loses its mark, and the sale may be issued again.
TEST_F(Fluxo, PendingSalesAreResolvedAtStartUp) {
    CfeWorkflows breves{&printer, kBreve, milliseconds(0)};
    simulador->setFault("EnviarDadosVenda", FaultKind::LostAnswer, 1);
    carregar(venda("0", "DINHEIRO;1;;0"));
    (void)breves.gerar(ctx);
    test::writeFile(ctx.dir() / "Vendas/77.ini",
                    "[Venda]\r\nNumeroVenda=77\r\nStatus=1\r\nSessao=900\r\nIdentificador=77\r\n");
    ctx.tables().close();

    const auto recuperadas = breves.recuperarPendentes(ctx, engine::Workflows::Busca::Completa);
    ASSERT_EQ(recuperadas.size(), 1u);
    EXPECT_EQ(recuperadas[0].venda, 1234);
    // The line is kept in the outbox before the record: the ERP may never offer the sale again.
    ASSERT_EQ(ctx.guardadas.size(), 1u);
    EXPECT_EQ(ctx.guardadas[0].first, 1234);
    EXPECT_TRUE(ctx.guardadas[0].second.starts_with("1;0;"));
    EXPECT_TRUE(ctx.guardadas[0].second.ends_with(";;Emitido com Sucesso"));
    EXPECT_EQ(config::IniFile::load(ctx.dir() / "Vendas/1234.ini")->read("Venda", "Status"), "0");
    EXPECT_FALSE(std::filesystem::exists(ctx.dir() / "Vendas/77.ini"));
    EXPECT_TRUE(printer.extratos.empty()); // nobody waits at the till for these
}

// The disk refuses the authorized coupon: the sale stays pending and the person is told; once
// the disk takes it again the coupon comes from the MF-e's answer, not from a second sale.
TEST_F(Fluxo, ACouponThatCannotBeStoredKeepsTheSalePending) {
    carregar(venda("0", "DINHEIRO;1;;0"));
    {
        const FalhaDeGravacao cheio({"Autorizados"});
        const WorkflowOutcome o = fluxos.gerar(ctx);
        EXPECT_FALSE(o.ok());
        EXPECT_NE(o.message.find("a venda fica pendente"), std::string::npos) << o.message;
        EXPECT_NE(o.message.find("disco cheio"), std::string::npos) << o.message;
        ASSERT_FALSE(ctx.scripted().messageBoxes.empty());
        EXPECT_EQ(ctx.scripted().messageBoxes.back(), o.message);
    }
    EXPECT_EQ(config::IniFile::load(ctx.dir() / "Vendas/1234.ini")->read("Venda", "Status"), "1");
    carregar(venda("0", "DINHEIRO;1;;0"));
    ASSERT_TRUE(fluxos.gerar(ctx).ok());
    EXPECT_EQ(metodos(), std::vector<std::string>{"EnviarDadosVenda"});
}

// Copies of requests and answers are a trace: a disk that refuses them does not cost the coupon.
TEST_F(Fluxo, CopiesThatCannotBeWrittenDoNotCostTheCoupon) {
    carregar(venda("0", "DINHEIRO;1;;0"));
    const FalhaDeGravacao cheio({"cfe/Status", "Logs"});
    const WorkflowOutcome o = fluxos.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(config::IniFile::load(ctx.dir() / "Vendas/1234.ini")->read("Venda", "Status"), "0");
    EXPECT_TRUE(std::filesystem::is_empty(ctx.dir() / "xml/cfe/Status"));
    EXPECT_NE(std::find_if(ctx.scripted().events.begin(), ctx.scripted().events.end(),
                           [](const std::string& e) { return e.starts_with("cópia não gravada"); }),
              ctx.scripted().events.end());
}

// After the card coupon is authorized and recorded, neither its fiscal answer's request nor the
// coupon's copy under "Pagamentos" is worth the sale: the extrato is printed and the issue's line
// goes out. A fiscal answer that could not be sent is told.
TEST_F(Fluxo, ACardCouponIsIssuedWhenItsFiscalAnswerOrItsCopyCannotBeWritten) {
    const struct {
        const char* caso;
        const char* trecho;
        bool respostaFiscal; // the request still reached the Integrador
    } casos[] = {
        {"cópia em Pagamentos", "cfe/pagamentos/.", true},
        {"pedido da resposta fiscal", "Input/.RespostaFiscal", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::filesystem::remove(ctx.dir() / "Vendas/1234.ini");
        const auto antes = simulador->requests().size();
        const auto avisos = ctx.scripted().messageBoxes.size();
        carregar(venda("0", "CARTAO CREDITO;1;;0"));
        WorkflowOutcome o;
        {
            const FalhaDeGravacao cheio({c.trecho});
            o = fluxos.gerar(ctx);
        }
        ASSERT_TRUE(o.ok()) << o.message;
        const std::string chave = ctx.tables().rxVenda->chave;
        EXPECT_TRUE(linha(o).ends_with(";" + ctx.tables().rxVenda->autorizacao + ";Emitido com Sucesso"));
        EXPECT_EQ(config::IniFile::load(ctx.dir() / "Vendas/1234.ini")->read("Venda", "Status"), "0");
        EXPECT_EQ(printer.extratos.back(), chave);
        const auto feitos = metodos();
        EXPECT_EQ(std::count(feitos.begin() + static_cast<long>(antes), feitos.end(), "RespostaFiscal"),
                  c.respostaFiscal ? 1 : 0);
        if (!c.respostaFiscal) {
            ASSERT_EQ(ctx.scripted().messageBoxes.size(), avisos + 1);
            EXPECT_TRUE(ctx.scripted().messageBoxes.back().starts_with(
                "CF-e autorizado, mas a resposta fiscal do pagamento com cartão não foi enviada ao validador ("))
                << ctx.scripted().messageBoxes.back();
        }
    }
}

// A card coupon whose answer was lost is recovered from its pending mark (at start-up, or when
// the sale is offered again): the validator still hears which coupon covers the payment. A mark
// written before it kept the payment's queue id is read all the same, and only logged.
TEST_F(Fluxo, ACardCouponRecoveredFromItsMarkGetsItsFiscalAnswer) {
    CfeWorkflows breves{&printer, kBreve, milliseconds(0)};
    enum class Como { Partida, Oferta, MarcaAntiga };
    for (const Como como : {Como::Partida, Como::Oferta, Como::MarcaAntiga}) {
        SCOPED_TRACE(static_cast<int>(como));
        std::filesystem::remove(ctx.dir() / "Vendas/1234.ini");
        simulador->setFault("EnviarDadosVenda", FaultKind::LostAnswer, 1);
        carregar(venda("0", "CARTAO CREDITO;1;;0"));
        const WorkflowOutcome perdida = breves.gerar(ctx);
        const std::string autorizacao = ctx.tables().rxVenda->autorizacao;
        EXPECT_EQ(linha(perdida), ";0;;;" + autorizacao + ";Verifique o integrador!");
        const std::string idFila = ctx.tables().rxVenda->idFila;
        const auto marca = ctx.dir() / "Vendas/1234.ini";
        std::string texto = test::readFile(marca);
        EXPECT_NE(texto.find("\r\nIdFila=" + idFila + "\r\n"), std::string::npos) << texto;
        EXPECT_NE(texto.find("\r\nBandeira=MasterCard\r\n"), std::string::npos) << texto;
        if (como == Como::MarcaAntiga) {
            for (const char* chave : {"IdFila=", "Bandeira="}) {
                const auto i = texto.find(chave);
                texto.erase(i, texto.find("\r\n", i) + 2 - i);
            }
            test::writeFile(marca, texto);
        }
        const auto antes = simulador->requests().size();

        if (como == Como::Oferta) {
            carregar(venda("0", "CARTAO CREDITO;1;;0"));
            ASSERT_TRUE(breves.gerar(ctx).ok());
        } else {
            ctx.tables().close();
            ASSERT_EQ(breves.recuperarPendentes(ctx, engine::Workflows::Busca::Completa).size(), 1u);
        }
        const auto registro = config::IniFile::load(marca);
        ASSERT_EQ(registro->read("Venda", "Status"), "0");
        const std::string chave = registro->read("Venda", "Chave", "");
        const auto todos = simulador->requests();
        std::vector<sim::RecordedRequest> fiscais;
        for (auto r = todos.begin() + static_cast<long>(antes); r != todos.end(); ++r) {
            if (r->request.metodo == "RespostaFiscal") fiscais.push_back(*r);
        }
        if (como == Como::MarcaAntiga) {
            EXPECT_TRUE(fiscais.empty());
            continue;
        }
        ASSERT_EQ(fiscais.size(), 1u);
        const auto& q = fiscais[0].request;
        EXPECT_EQ(q.identificador, "1234");
        EXPECT_EQ(q.parametro("ChaveAcesso"), chave);
        EXPECT_EQ(q.parametro("idFila"), idFila);
        EXPECT_EQ(q.parametro("Nsu"), idFila);
        EXPECT_EQ(q.parametro("NumerodeAprovacao"), autorizacao);
        EXPECT_EQ(q.parametro("Bandeira"), "MasterCard");
        EXPECT_EQ(q.parametro("NumeroDocumento"), registro->read("Venda", "NumeroCupom", ""));
        EXPECT_TRUE(std::filesystem::exists(ctx.dir() / "xml/cfe/pagamentos" / (chave + ".xml")));
    }
}

// The ERP lost the issue's line (a crash between the record and the post) and sends the issue
// again: the reprint's line carries the coupon's own number, not the empty one of the request.
TEST_F(Fluxo, AnIssueSentAgainGetsALineWithTheCouponsNumber) {
    carregar(venda("0", "DINHEIRO;1;;0"));
    ASSERT_TRUE(fluxos.gerar(ctx).ok());
    const std::string chave = ctx.tables().rxVenda->chave;
    carregar(venda("0", "DINHEIRO;1;;0"));
    ASSERT_TRUE(fluxos.registrado(ctx));
    const WorkflowOutcome o = fluxos.reimprimir(ctx);
    EXPECT_TRUE(linha(o).starts_with("1;0;" + chave + ";")) << linha(o);
    EXPECT_TRUE(linha(o).ends_with(";;Reimpresso com Sucesso"));
}

// The ERP heard "Verifique o integrador!" and will not offer the sale again: the answer that
// comes late is picked up by the next cycles, which ask nobody, and reported to its sale.
TEST_F(Fluxo, ALateAnswerIsPickedUpByTheNextCyclesWithoutAnOffer) {
    CfeWorkflows breves{&printer, kBreve, milliseconds(0)};
    simulador->setFault("EnviarDadosVenda", FaultKind::Slow, 1, {}, {}, milliseconds(800));
    carregar(venda("0", "DINHEIRO;1;;0"));
    EXPECT_EQ(linha(breves.gerar(ctx)), ";0;;;;Verifique o integrador!");
    ctx.tables().close();
    EXPECT_TRUE(breves.recuperarPendentes(ctx, engine::Workflows::Busca::SoRespostas).empty()); // not yet
    std::this_thread::sleep_for(milliseconds(1500));
    const auto recuperadas = breves.recuperarPendentes(ctx, engine::Workflows::Busca::SoRespostas);
    ASSERT_EQ(recuperadas.size(), 1u);
    EXPECT_EQ(recuperadas[0].venda, 1234);
    ASSERT_EQ(ctx.guardadas.size(), 1u);
    EXPECT_TRUE(ctx.guardadas[0].second.ends_with(";;Emitido com Sucesso"));
    EXPECT_EQ(metodos(), std::vector<std::string>{"EnviarDadosVenda"}); // nobody was asked
    EXPECT_TRUE(breves.recuperarPendentes(ctx, engine::Workflows::Busca::SoRespostas).empty());
}

// An error of the Integrador itself says nothing of what the MF-e did with the sale: it keeps the
// sale pending, and the next offer asks the MF-e before issuing anything.
TEST_F(Fluxo, AnIntegradorErrorKeepsTheSalePendingUntilTheMfeIsAsked) {
    simulador->setFault("EnviarDadosVenda", FaultKind::Error, 1, "Integrador reiniciado durante a chamada");
    carregar(venda("0", "DINHEIRO;1;;0"));
    const WorkflowOutcome o = fluxos.gerar(ctx);
    EXPECT_EQ(linha(o), ";0;;;;Erro Retorno Sefaz - Integrador reiniciado durante a chamada");
    EXPECT_EQ(config::IniFile::load(ctx.dir() / "Vendas/1234.ini")->read("Venda", "Status"), "1");
    carregar(venda("0", "DINHEIRO;1;;0"));
    ASSERT_TRUE(fluxos.gerar(ctx).ok());
    EXPECT_EQ(metodos(), (std::vector<std::string>{"EnviarDadosVenda", "ConsultarNumeroSessao", "EnviarDadosVenda"}));
}
