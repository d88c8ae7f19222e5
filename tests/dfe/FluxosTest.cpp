// The NFC-e and NF-e workflows from a loaded sale to the tax-authority simulator over real TLS:
// issue, the number in CFe.ini, the record, the XML file, the line; rejection, denial, a lost
// answer, a duplicate, cancellation, reprint and the offline queue.
#include "../nfe/Apoio.h"
#include "../sefaz/Apoio.h"
#include "SefazSimulator.h"
#include "base/FileIO.h"
#include "config/IniFile.h"
#include "config/Settings.h"
#include "dfe/FilaContingencia.h"
#include "dfe/NfceWorkflows.h"
#include "dfe/NfeWorkflows.h"
#include "emissao/RegistroVenda.h"
#include "mail/ArquivoXml.h"
#include "nfe/ChaveAcesso.h"
#include "nfe/DanfePrinter.h"
#include "sale/SaleLoader.h"
#include "support/FakeContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace quillet;
using emissao::CampoRegistro;
using emissao::EstadoRegistro;
using emissao::RegistroVenda;
using emissao::TipoRegistro;
using engine::WorkflowOutcome;
using sefazsim::ServicoSim;
using sefazsim::TipoFalha;

namespace {

// Keeps what the workflows asked to print.
class Impressora final : public nfe::DanfePrinter {
public:
    void imprimirDANFCe(const nfe::TNFe& n, const nfe::DanfeSetup& s) override {
        impressos.push_back("danfce " + id(n));
        consultas.push_back(n.infNFeSupl.urlChave.empty() ? s.urlConsulta : n.infNFeSupl.urlChave);
    }
    void imprimirDANFCeCancelamento(const nfe::TNFe& n, const nfe::DanfeSetup&) override {
        impressos.push_back("cancelamento " + id(n));
    }
    void imprimirDANFE(const nfe::TNFe& n, const nfe::DanfeSetup& s) override {
        impressos.push_back(std::string(s.cancelada ? "danfe cancelada " : "danfe ") + id(n));
    }
    void imprimirEvento(const nfe::TNFe& n, std::string_view, const nfe::DanfeSetup&) override {
        impressos.push_back("evento " + id(n));
    }
    std::vector<std::string> impressos;
    std::vector<std::string> consultas; // the consultation address each DANFCe got to print

private:
    static std::string id(const nfe::TNFe& n) {
        return std::to_string(n.Ide.nNF) + (n.procNFe.nProt.empty() ? " sem protocolo" : "");
    }
};

constexpr const char* kItem = "1001;ARROZ 5KG;10063021;5102;UN;2;3.50;18;0;0;0;102;;;;;";

// A sale request; a cancellation (kind 2) names the coupon's key.
std::string cupom(int venda, int tipo = 0, const std::string& chave = "0", const std::string& cpf = "") {
    return "V;" + std::to_string(venda) + ";" + std::to_string(tipo) + ";1;0;" + cpf +
           ";MARIA SILVA;1;A;DINHEIRO;1;;0;0;0;7.00;;;;7.00;0;" + chave + ";\r\n" + kItem;
}

// The protocol of the authority's answer (retEvento) inside a registered event.
std::string protocoloDoEvento(const std::string& procEvento) {
    const auto ret = procEvento.find("<retEvento");
    const auto inicio = ret == std::string::npos ? ret : procEvento.find("<nProt>", ret);
    if (inicio == std::string::npos) return {};
    return procEvento.substr(inicio + 7, procEvento.find("</nProt>", inicio) - inicio - 7);
}

std::string nota(int venda, const std::string& status) {
    return "V;" + std::to_string(venda) + ";0;1;0;;CLIENTE TESTE;1;A;DINHEIRO;1;;0;0;0;7.00;;;;7.00;0;0;\r\n" + status +
           ";CLIENTE TESTE;11.222.333/0001-81;;Rua A;12;;Cidade;SP;Centro;01001-000;50308;1058;;\r\n" + kItem;
}

// A shop in São Paulo, homologação, whose NFeServicos.ini sends everything to the simulator.
struct Fluxos : ::testing::Test {
    // `digitosProtocolo`: the length of the protocols the simulator gives (15, or 17 as the
    // authorities give them from the PL_010 layout on).
    explicit Fluxos(int digitosProtocolo = 15) {
        sefazsim::OpcoesSefazSim o;
        o.digitosProtocolo = digitosProtocolo;
        o.certificado = sefaz::teste::pki() / "servidor.pem";
        o.chave = sefaz::teste::pki() / "servidor.key";
        o.caClientes = nfe::teste::certificados().ca();
        o.assinaturaCertificado = sefaz::teste::pki() / "assinatura.pem";
        o.assinaturaChave = sefaz::teste::pki() / "assinatura.key";
        o.schemas = QUILLET_SCHEMAS;
        o.autorizados = ctx.dir().path() / "sefaz-autorizados";
        sim = std::make_unique<sefazsim::SefazSimulator>(o);
        sim->start();
        test::writeFile(home() / "Certificados/confiaveis/sefaz-teste.pem",
                        test::readFile(sefaz::teste::pki() / "ca.pem"));
        test::writeFile(home() / "NFeServicos.ini", sim->servicosIni());
        test::writeFile(home() / "CFe.ini", "[Geral]\r\nedtSeqNfce=41\r\nedtSeqNfe=99\r\n");

        config::Settings& s = ctx.mutableSettings();
        s.set(config::Key::edtEmitCNPJ, "12.345.678/0001-95"); // the test certificate's
        s.set(config::Key::edtEmitIE, "111.222.333.444");
        s.set(config::Key::RazaoSocial, "Padaria São João Ltda");
        s.set(config::Key::Fone, "(11) 3333-4444");
        s.set(config::Key::CEP, "01001-000");
        s.set(config::Key::Logradouro, "Rua das Flores");
        s.set(config::Key::Numero, "100");
        s.set(config::Key::Bairro, "Centro");
        s.set(config::Key::CodCidade, "3550308");
        s.set(config::Key::Cidade, "Sao Paulo");
        s.set(config::Key::Estado, "SP");
        s.setInteger(config::Key::Ambiente, 1);
        s.setInteger(config::Key::edtSeqNfce, 41);
        s.setInteger(config::Key::edtSeqNfe, 99);
        s.set(config::Key::Caminho, nfe::teste::certificados().aes().string());
        s.set(config::Key::Senha, nfe::teste::kSenha);
        s.set(config::Key::edtCodToken, "000001");
        s.set(config::Key::edtNumToken, "123456789012345678901234567890123456");
        s.set(config::Key::PathSchemasNFe, QUILLET_SCHEMAS);
        s.setFlag(config::Key::cbNFCe, true);
        s.set(config::Key::TimeOut, "5000");
        nfce.setIntervalos(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
        nfe.setIntervaloConsulta(std::chrono::milliseconds(0));
    }
    ~Fluxos() override { sim->stop(); }

    [[nodiscard]] std::filesystem::path home() { return ctx.home(); }

    void carregar(const std::string& mensagem, bool ehNota = false) {
        sale::LoadOptions o;
        o.nfe = ehNota;
        // As the engine loads it: the tax situation by the shop's regime.
        o.regime =
            ctx.settings().regTributario() == 1 ? sale::RegimeTributario::Normal : sale::RegimeTributario::Simples;
        const auto r = sale::loadSale(sale::SaleMessage::fromTestFile(mensagem), o, ctx.tables());
        ASSERT_TRUE(r) << r.error().message;
    }
    [[nodiscard]] std::string seq(const char* chave) {
        const auto ini = config::IniFile::load(home() / "CFe.ini");
        return ini ? ini->read("Geral", chave).value_or("") : "";
    }
    [[nodiscard]] std::string campo(TipoRegistro tipo, int venda, CampoRegistro c) {
        const auto r = RegistroVenda::carregar(home(), tipo, venda);
        return r ? r->ler(c) : "(sem registro)";
    }
    // The cancellation event the simulator registered for a key, as it keeps it.
    [[nodiscard]] std::string eventoNoSimulador(const std::string& chave) {
        const auto arquivo = ctx.dir().path() / "sefaz-autorizados" / ("110111" + chave + "01-procEventoNFe.xml");
        return std::filesystem::exists(arquivo) ? test::readFile(arquivo) : std::string();
    }
    // The answer codes the simulator gave to a service, in order.
    [[nodiscard]] std::vector<int> respostas(ServicoSim s) const {
        std::vector<int> r;
        for (const auto& p : sim->pedidos()) {
            if (p.servico == s) r.push_back(p.cStat);
        }
        return r;
    }
    [[nodiscard]] std::size_t pedidos(ServicoSim s) const {
        std::size_t n = 0;
        for (const auto& p : sim->pedidos())
            n += p.servico == s ? 1 : 0;
        return n;
    }

    test::FakeContext ctx;
    std::unique_ptr<sefazsim::SefazSimulator> sim;
    Impressora impressora;
    dfe::NfceWorkflows nfce{&impressora};
    dfe::NfeWorkflows nfe{&impressora};
};

struct Fluxos17 : Fluxos {
    Fluxos17() : Fluxos(17) {}
};

} // namespace

TEST_F(Fluxos, AnNfceIsAuthorizedRecordedSavedPrintedAndAnswered) {
    carregar(cupom(501));
    const WorkflowOutcome o = nfce.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(o.line->mensagem, "NFCe emitido com sucesso");
    EXPECT_EQ(o.line->numero, "42");
    const std::string chave = o.line->chave;
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_EQ(chave.substr(20, 2), "65");
    EXPECT_NE(o.line->xml.find("<protNFe"), std::string::npos) << "the line carries the authorized nfeProc";
    EXPECT_EQ(seq("edtSeqNfce"), "42");
    EXPECT_EQ(ctx.settings().integer(config::Key::edtSeqNfce), 42);

    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, 501), EstadoRegistro::Emitido);
    EXPECT_EQ(campo(TipoRegistro::NFCe, 501, CampoRegistro::Numero), "42");
    EXPECT_EQ(campo(TipoRegistro::NFCe, 501, CampoRegistro::Chave), chave);
    EXPECT_FALSE(campo(TipoRegistro::NFCe, 501, CampoRegistro::Protocolo).empty());
    const std::string arquivo = test::readFile(home() / "Notas/NFCe/Emitidas" / (chave + "-nfe.xml"));
    EXPECT_NE(arquivo.find("<nfeProc"), std::string::npos);
    // What the workflow keeps is the authority's layout, signed by the issuer, as other tools read it.
    const auto assinatura = nfe::teste::verificarComXmlsec(arquivo, sefaz::teste::pki() / "ca.pem");
    EXPECT_EQ(assinatura.status, 0) << assinatura.texto;
    const auto schema = nfe::teste::validarComXmllint(arquivo, "procNFe_v4.00.xsd");
    EXPECT_EQ(schema.status, 0) << schema.texto;
    EXPECT_EQ(impressora.impressos, std::vector<std::string>{"danfce 42"});
    // The status window followed the sending.
    EXPECT_NE(std::find(ctx.scripted().statuses.begin(), ctx.scripted().statuses.end(), "Enviando dados da NFCe..."),
              ctx.scripted().statuses.end());
    EXPECT_GE(ctx.scripted().statusHidden, 1);
    EXPECT_TRUE(nfce.registrado(ctx));

    // Offered again, it is not issued again: the reprint gives the same document.
    const WorkflowOutcome r = nfce.reimprimir(ctx);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.line->mensagem, "Reimpresso com Sucesso");
    EXPECT_EQ(r.line->chave, chave);
    EXPECT_EQ(impressora.impressos.size(), 2u);
    EXPECT_EQ(sim->autorizadas(), 1u);
}

TEST_F(Fluxos, TheShopsServiceTableGivesTheQrCodeAndConsultationAddresses) {
    test::writeFile(home() / "NFeServicos.ini", sim->servicosIni() +
                                                    "[NFCe_SP_H]\r\nURL-QRCode=https://qr.loja.test/nfce\r\n"
                                                    "URL-ConsultaNFCe=https://consulta.loja.test/nfce\r\n");
    carregar(cupom(510));
    const WorkflowOutcome o = nfce.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    const std::string chave = o.line->chave;
    const auto arquivo = home() / "Notas/NFCe/Emitidas" / (chave + "-nfe.xml");
    const std::string xml = test::readFile(arquivo);
    EXPECT_NE(xml.find("<qrCode>https://qr.loja.test/nfce?p=" + chave + "|3|2<"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<urlChave>https://consulta.loja.test/nfce</urlChave>"), std::string::npos);
    EXPECT_EQ(impressora.consultas, std::vector<std::string>{"https://consulta.loja.test/nfce"});

    // A saved NFC-e without urlChave (outside the signed part) is reprinted with the table's.
    std::string semUrl = xml;
    const auto i = semUrl.find("<urlChave>");
    semUrl.erase(i, semUrl.find("</urlChave>") + 11 - i);
    test::writeFile(arquivo, semUrl);
    test::writeFile(home() / "NFeServicos.ini",
                    sim->servicosIni() + "[NFCe_SP_H]\r\nURL-ConsultaNFCe=https://outra.loja.test/nfce\r\n");
    ASSERT_TRUE(nfce.reimprimir(ctx).ok());
    ASSERT_EQ(impressora.consultas.size(), 2u);
    EXPECT_EQ(impressora.consultas[1], "https://outra.loja.test/nfce");
}

TEST_F(Fluxos, ARejectedNfceLeavesNoRecordAndGivesItsNumberBack) {
    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::rejeicao(225, "Rejeicao: Falha no Schema XML da NFe"));
    carregar(cupom(502));
    const WorkflowOutcome o = nfce.gerar(ctx);
    EXPECT_FALSE(o.ok());
    EXPECT_EQ(o.message, "225 - Rejeicao: Falha no Schema XML da NFe") << "the authority's reason, not the lot's";
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, 502), EstadoRegistro::Ausente);
    EXPECT_EQ(seq("edtSeqNfce"), "41");
    EXPECT_TRUE(impressora.impressos.empty());

    // The next try uses the same number and is authorized.
    const WorkflowOutcome de_novo = nfce.gerar(ctx);
    ASSERT_TRUE(de_novo.ok()) << de_novo.message;
    EXPECT_EQ(de_novo.line->numero, "42");
}

// The authority authorized it and the answer never came: the key is asked before anything else,
// and the sale gets the NFC-e that exists, never a second one.
TEST_F(Fluxos, ALostAnswerIsSettledByAskingForTheKey) {
    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::falha(TipoFalha::SemResposta));
    carregar(cupom(503));
    const WorkflowOutcome o = nfce.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(o.line->mensagem, "NFCe emitido com sucesso");
    EXPECT_EQ(sim->autorizadas(), 1u);
    EXPECT_GE(pedidos(ServicoSim::Consulta), 1u);
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, 503), EstadoRegistro::Emitido);
    // The status window said so: sending, then asking for the key.
    const auto& textos = ctx.scripted().statuses;
    const auto enviando = std::find(textos.begin(), textos.end(), "Enviando dados da NFCe...");
    EXPECT_NE(std::find(enviando, textos.end(), "Consultando NFCe..."), textos.end());
}

TEST_F(Fluxos, AnUnsettledNfceStaysPendingAndIsSettledWhenTheSaleComesAgain) {
    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::falha(TipoFalha::SemResposta));
    sim->definirFalha(ServicoSim::Consulta, sefazsim::falha(TipoFalha::Http500, -1));
    carregar(cupom(504));
    const WorkflowOutcome o = nfce.gerar(ctx);
    EXPECT_FALSE(o.ok());
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, 504), EstadoRegistro::Pendente);
    EXPECT_EQ(seq("edtSeqNfce"), "42") << "the number stays reserved while its fate is unknown";
    EXPECT_TRUE(impressora.impressos.empty());

    // Offered again while the authority still cannot say: nothing new is sent.
    const WorkflowOutcome espera = nfce.gerar(ctx);
    EXPECT_FALSE(espera.ok());
    EXPECT_EQ(pedidos(ServicoSim::Autorizacao), 1u);

    sim->limparFalhas();
    const WorkflowOutcome o2 = nfce.gerar(ctx);
    ASSERT_TRUE(o2.ok()) << o2.message;
    EXPECT_EQ(o2.line->numero, "42");
    EXPECT_EQ(pedidos(ServicoSim::Autorizacao), 1u);
    EXPECT_EQ(sim->autorizadas(), 1u);
    EXPECT_EQ(seq("edtSeqNfce"), "42");
}

// At start-up, with no sale loaded, a pending NFC-e the authority holds is recorded and its line
// kept in the outbox for its sale.
TEST_F(Fluxos, StartUpSettlesEveryPendingNfce) {
    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::falha(TipoFalha::SemResposta));
    sim->definirFalha(ServicoSim::Consulta, sefazsim::falha(TipoFalha::Http500, -1));
    carregar(cupom(505));
    ASSERT_FALSE(nfce.gerar(ctx).ok());
    sim->limparFalhas();

    dfe::NfceWorkflows depois(&impressora);
    const auto achadas = depois.recuperarPendentes(ctx, engine::Workflows::Busca::Completa);
    ASSERT_EQ(achadas.size(), 1u);
    EXPECT_EQ(achadas[0].venda, 505);
    ASSERT_EQ(ctx.guardadas.size(), 1u);
    EXPECT_EQ(ctx.guardadas[0].first, 505);
    EXPECT_NE(ctx.guardadas[0].second.find("NFCe emitido com sucesso"), std::string::npos);
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, 505), EstadoRegistro::Emitido);
    // The customer left long ago: nothing printed for nobody, and the log says how to get it.
    EXPECT_TRUE(impressora.impressos.empty());
    const auto& eventos = ctx.scripted().events;
    EXPECT_NE(std::find_if(eventos.begin(), eventos.end(),
                           [](const std::string& e) { return e.find("DANFCe") != std::string::npos; }),
              eventos.end());
}

// Two sales left pending by a crash, the later one killed before its number reached CFe.ini, and
// neither known to the authority: settling them at start-up leaves every number up to CFe.ini's
// either given back or listed to be voided.
TEST_F(Fluxos, StartUpAccountsForEveryNumberOfUnsettledNfce) {
    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::falha(TipoFalha::Http500, -1));
    sim->definirFalha(ServicoSim::Consulta, sefazsim::falha(TipoFalha::Http500, -1));
    carregar(cupom(511));
    ASSERT_FALSE(nfce.gerar(ctx).ok());
    carregar(cupom(512));
    ASSERT_FALSE(nfce.gerar(ctx).ok());
    ASSERT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, 512), EstadoRegistro::Pendente);
    ASSERT_EQ(seq("edtSeqNfce"), "43");
    test::writeFile(home() / "CFe.ini", "[Geral]\r\nedtSeqNfce=42\r\nedtSeqNfe=99\r\n");
    sim->limparFalhas();

    dfe::NfceWorkflows depois(&impressora);
    EXPECT_TRUE(depois.recuperarPendentes(ctx, engine::Workflows::Busca::Completa).empty());
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, 511), EstadoRegistro::Ausente);
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, 512), EstadoRegistro::Ausente);
    const int ultimo = std::stoi(seq("edtSeqNfce"));
    std::string lista;
    if (std::filesystem::exists(home() / "Notas/NFCe/Inutiliza/NumerosAInutilizar.txt"))
        lista = test::readFile(home() / "Notas/NFCe/Inutiliza/NumerosAInutilizar.txt");
    for (int n = 42; n <= ultimo; ++n)
        EXPECT_NE(lista.find(";" + std::to_string(n) + ";"), std::string::npos) << "número " << n << " perdido";
}

// A number the authority already used under another key (539) is never a success.
// A number the authority says belongs to another key (539) is never taken as this sale's
// document: it is passed over, and the sale gets the next one. When every number comes back so
// (another till on this series), the sale is refused after ten, saying why.
TEST_F(Fluxos, ANumberUsedByAnotherDocumentIsPassedOverNotTakenAsAuthorized) {
    sim->definirFalha(ServicoSim::Autorizacao,
                      sefazsim::rejeicao(539, "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso"));
    carregar(cupom(506));
    const WorkflowOutcome o = nfce.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(o.line->numero, "43");
    EXPECT_EQ(impressora.impressos, std::vector<std::string>{"danfce 43"});
    EXPECT_EQ(sim->autorizadas(), 1u);

    sim->definirFalha(ServicoSim::Autorizacao,
                      sefazsim::rejeicao(539, "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso", -1));
    carregar(cupom(509));
    const WorkflowOutcome todas = nfce.gerar(ctx);
    EXPECT_FALSE(todas.ok());
    EXPECT_NE(todas.message.find("539"), std::string::npos) << todas.message;
    EXPECT_NE(RegistroVenda::estado(home(), TipoRegistro::NFCe, 509), EstadoRegistro::Emitido);
    EXPECT_EQ(pedidos(ServicoSim::Autorizacao), 2u + 11u);
    EXPECT_EQ(seq("edtSeqNfce"), "54") << "the numbers the authority holds stay used";
    EXPECT_EQ(impressora.impressos.size(), 1u);
}

TEST_F(Fluxos, CancellingAnNfceRegistersTheEventAndMarksTheRecord) {
    carregar(cupom(507));
    const WorkflowOutcome o = nfce.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    const std::string chave = o.line->chave;

    carregar(cupom(507, 2, chave));
    const WorkflowOutcome c = nfce.cancelar(ctx);
    ASSERT_TRUE(c.ok()) << c.message;
    EXPECT_EQ(c.line->mensagem, "Cancelado com Sucesso");
    EXPECT_EQ(c.line->chave, chave);
    EXPECT_NE(c.line->xml.find("110111"), std::string::npos) << "the line carries the cancellation event";
    EXPECT_TRUE(sim->cancelada(chave));
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, 507), EstadoRegistro::Cancelado);
    EXPECT_EQ(impressora.impressos.back(), "cancelamento 42");
    // The record keeps the cancellation event's own protocol, the one the authority registered.
    const std::string protocolo = protocoloDoEvento(eventoNoSimulador(chave));
    ASSERT_FALSE(protocolo.empty());
    EXPECT_EQ(campo(TipoRegistro::NFCe, 507, CampoRegistro::ChaveCancelamento), protocolo);
    EXPECT_EQ(protocoloDoEvento(c.line->xml), protocolo);
    EXPECT_NE(std::find(ctx.scripted().statuses.begin(), ctx.scripted().statuses.end(), "Enviando Evento..."),
              ctx.scripted().statuses.end());

    // Asked again (its line lost to a crash): the same line, with the event, not the NFC-e; the
    // authority is not sent a second event.
    const WorkflowOutcome de_novo = nfce.cancelar(ctx);
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, 507), EstadoRegistro::Cancelado);
    ASSERT_TRUE(de_novo.ok()) << de_novo.message;
    EXPECT_EQ(de_novo.line->text(), c.line->text());
    EXPECT_EQ(de_novo.line->xml.find("<nfeProc"), std::string::npos);
    EXPECT_EQ(pedidos(ServicoSim::Evento), 1u);

    // Without the saved event, the authority's answer by key gives it.
    std::filesystem::remove_all(home() / "Notas/NFCe/Eventos");
    const WorkflowOutcome sem_arquivo = nfce.cancelar(ctx);
    ASSERT_TRUE(sem_arquivo.ok()) << sem_arquivo.message;
    EXPECT_EQ(sem_arquivo.line->mensagem, "Cancelado com Sucesso");
    EXPECT_EQ(protocoloDoEvento(sem_arquivo.line->xml), protocolo);
    EXPECT_EQ(sem_arquivo.line->xml.find("<nfeProc"), std::string::npos);
    EXPECT_EQ(pedidos(ServicoSim::Evento), 1u);
}

// Empty save and event folders in the settings: the document and its cancellation are kept in the
// default save folder, and the accountant's archive finds them there (not in the program folder).
TEST_F(Fluxos, WithEmptyFolderSettingsTheArchiveFindsWhatTheWorkflowsWrote) {
    using namespace std::chrono_literals;
    for (config::Key k : {config::Key::PathSalvarNFCe, config::Key::PathEventoNFCe})
        ctx.mutableSettings().set(k, "");
    carregar(cupom(509));
    const WorkflowOutcome o = nfce.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    const std::string chave = o.line->chave;
    carregar(cupom(509, 2, chave));
    const WorkflowOutcome c = nfce.cancelar(ctx);
    ASSERT_TRUE(c.ok()) << c.message;

    const auto pasta = home() / "Notas/NFCe/Emitidas";
    EXPECT_TRUE(std::filesystem::exists(pasta / (chave + "-nfe.xml")));
    EXPECT_TRUE(std::filesystem::exists(pasta / ("110111" + chave + "01-procEventoNFe.xml")));
    // Not a copy in whatever folder the process happens to run in.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / (chave + "-nfe.xml")));
    const auto coleta = mail::coletarDocumentos(ctx.settings(), {2000y / 1 / 1, 2099y / 12 / 31});
    std::set<std::string> nomes;
    for (const auto& d : coleta.documentos)
        nomes.insert(d.nome);
    EXPECT_EQ(nomes,
              (std::set<std::string>{"NFCe/" + chave + "-nfe.xml", "Eventos/110111" + chave + "01-procEventoNFe.xml"}));
}

// Refused, the event itself or the whole lot: the staff and the ERP read the authority's reason.
TEST_F(Fluxos, ACancellationTheAuthorityRefusesIsAFailure) {
    const struct {
        int venda;
        sefazsim::Falha falha;
        const char* motivo;
    } casos[] = {
        {508, sefazsim::rejeicao(501, "Rejeicao: Prazo de cancelamento superior ao previsto"),
         "501 - Rejeicao: Prazo de cancelamento superior ao previsto"},
        {514, sefazsim::falha(TipoFalha::Paralisado108), "108 - Servico Paralisado Momentaneamente (curto prazo)"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.motivo);
        carregar(cupom(caso.venda));
        const WorkflowOutcome o = nfce.gerar(ctx);
        ASSERT_TRUE(o.ok()) << o.message;
        sim->definirFalha(ServicoSim::Evento, caso.falha);
        carregar(cupom(caso.venda, 2, o.line->chave));
        const WorkflowOutcome c = nfce.cancelar(ctx);
        EXPECT_FALSE(c.ok());
        EXPECT_NE(c.message.find(caso.motivo), std::string::npos) << c.message;
        ASSERT_TRUE(c.line);
        EXPECT_NE(c.line->mensagem.find(caso.motivo), std::string::npos) << c.line->mensagem;
        EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, caso.venda), EstadoRegistro::Emitido);
    }
}

// Offline (tpEmis 9): printed and answered at once, queued, and sent when the authority is back.
TEST_F(Fluxos, AnOfflineNfceIsQueuedAndTransmittedLater) {
    ctx.mutableSettings().setInteger(config::Key::FormaEmissao, 8);
    sim->definirFalha(ServicoSim::Status, sefazsim::falha(TipoFalha::Http500, -1));
    carregar(cupom(509));
    const WorkflowOutcome o = nfce.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(o.line->mensagem, "NFCe emitido com sucesso");
    EXPECT_EQ(sim->autorizadas(), 0u);
    EXPECT_EQ(campo(TipoRegistro::NFCe, 509, CampoRegistro::Contingencia), "1");
    EXPECT_EQ(dfe::FilaContingencia::daNfce(home()).itens().size(), 1u);
    EXPECT_EQ(impressora.impressos, std::vector<std::string>{"danfce 42 sem protocolo"});

    nfce.manutencao(ctx); // the service is down: nothing goes
    EXPECT_EQ(sim->autorizadas(), 0u);
    EXPECT_EQ(dfe::FilaContingencia::daNfce(home()).itens().size(), 1u);

    sim->limparFalhas();
    nfce.manutencao(ctx);
    EXPECT_EQ(sim->autorizadas(), 1u);
    EXPECT_TRUE(dfe::FilaContingencia::daNfce(home()).itens().empty());
    EXPECT_EQ(campo(TipoRegistro::NFCe, 509, CampoRegistro::Contingencia), "");
    EXPECT_FALSE(campo(TipoRegistro::NFCe, 509, CampoRegistro::Protocolo).empty());
}

TEST_F(Fluxos, AnNfeIsAuthorizedWithItsDanfeAndCancelledFromTheSale) {
    carregar(nota(601, "2"), true);
    const WorkflowOutcome o = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(o.line->mensagem, "Danfe emitido com sucesso");
    EXPECT_EQ(o.line->numero, "100");
    EXPECT_EQ(o.line->chave.substr(20, 2), "55");
    EXPECT_EQ(seq("edtSeqNfe"), "100");
    EXPECT_EQ(seq("edtSeqNfce"), "41");
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFe, 601), EstadoRegistro::Emitido);
    EXPECT_EQ(impressora.impressos, std::vector<std::string>{"danfe 100"});
    const std::string arquivo = test::readFile(home() / "Notas/NFe/Emitidas" / (o.line->chave + "-nfe.xml"));
    const auto assinatura = nfe::teste::verificarComXmlsec(arquivo, sefaz::teste::pki() / "ca.pem");
    EXPECT_EQ(assinatura.status, 0) << assinatura.texto;
    const auto schema = nfe::teste::validarComXmllint(arquivo, "procNFe_v4.00.xsd");
    EXPECT_EQ(schema.status, 0) << schema.texto;

    // Offered again with "2": the same NF-e's line, not a second NF-e.
    const WorkflowOutcome outra = nfe.executar(ctx, ctx.tables().statusNfe);
    EXPECT_EQ(sim->autorizadas(), 1u);
    EXPECT_EQ(seq("edtSeqNfe"), "100");
    if (outra.line) {
        EXPECT_EQ(outra.line->chave, o.line->chave);
    }

    carregar(nota(601, "3"), true);
    const WorkflowOutcome r = nfe.executar(ctx, ctx.tables().statusNfe);
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(impressora.impressos.back(), "danfe 100");

    carregar(nota(601, "4"), true);
    const WorkflowOutcome c = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(c.ok()) << c.message;
    EXPECT_EQ(c.line->mensagem, "Cancelado com Sucesso");
    EXPECT_TRUE(sim->cancelada(o.line->chave));
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFe, 601), EstadoRegistro::Cancelado);
    const std::string protocolo = protocoloDoEvento(eventoNoSimulador(o.line->chave));
    ASSERT_FALSE(protocolo.empty());
    EXPECT_EQ(campo(TipoRegistro::NFe, 601, CampoRegistro::ChaveCancelamento), protocolo);

    // Its NF-e cancelled, the sale asked for again with "2" is refused: no line of a dead NF-e.
    carregar(nota(601, "2"), true);
    const WorkflowOutcome depois = nfe.executar(ctx, ctx.tables().statusNfe);
    EXPECT_FALSE(depois.ok());
    EXPECT_EQ(sim->autorizadas(), 1u);
}

// Denied (302): the number is used up, the sale has no document, nothing prints as valid.
TEST_F(Fluxos, ADeniedNfeIsRecordedAsDeniedAndReportedAsAFailure) {
    sim->definirFalha(ServicoSim::Autorizacao,
                      sefazsim::rejeicao(302, "Uso Denegado: Irregularidade fiscal do destinatario"));
    carregar(nota(602, "2"), true);
    const WorkflowOutcome o = nfe.executar(ctx, ctx.tables().statusNfe);
    EXPECT_FALSE(o.ok());
    EXPECT_NE(o.message.find("Irregularidade fiscal do destinatario"), std::string::npos) << o.message;
    ASSERT_TRUE(o.line);
    EXPECT_NE(o.line->mensagem, "Danfe emitido com sucesso");
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFe, 602), EstadoRegistro::Denegado);
    EXPECT_EQ(seq("edtSeqNfe"), "100") << "a denied number is used up";
    EXPECT_TRUE(impressora.impressos.empty());

    // Offered again: refused without a second document.
    sim->limparFalhas();
    const WorkflowOutcome de_novo = nfe.executar(ctx, ctx.tables().statusNfe);
    EXPECT_FALSE(de_novo.ok());
    EXPECT_EQ(pedidos(ServicoSim::Autorizacao), 1u);
}

TEST_F(Fluxos, TheServiceStatusButtonAsksTheAuthority) {
    ctx.mutableSettings().setFlag(config::Key::cbNFCe, false);
    dfe::NfeWorkflows::statusServico(ctx);
    EXPECT_EQ(pedidos(ServicoSim::Status), 1u);
    ASSERT_EQ(ctx.scripted().messageBoxes.size(), 1u);
    EXPECT_NE(ctx.scripted().messageBoxes[0].find("107"), std::string::npos) << ctx.scripted().messageBoxes[0];

    // A stopped service is an error for the engine's error box.
    sim->definirFalha(ServicoSim::Status, sefazsim::falha(TipoFalha::Paralisado108));
    EXPECT_THROW(dfe::NfeWorkflows::statusServico(ctx), std::runtime_error);
}

// A consumer who gives a CPF is named on the NFC-e the authority authorizes.
TEST_F(Fluxos, AnIdentifiedConsumersNfceIsAuthorized) {
    carregar(cupom(513, 0, "0", "123.456.789-09"));
    const WorkflowOutcome o = nfce.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(o.line->mensagem, "NFCe emitido com sucesso");
    EXPECT_EQ(sim->autorizadas(), 1u);
    const auto autorizada = sim->nfeProc(o.line->chave);
    ASSERT_TRUE(autorizada);
    // In homologation the recipient's name is the environment's text the authority requires.
    EXPECT_NE(autorizada->find("<dest><CPF>12345678909</CPF><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM "
                               "VALOR FISCAL</xNome>"),
              std::string::npos);
    const std::string arquivo = test::readFile(home() / "Notas/NFCe/Emitidas" / (o.line->chave + "-nfe.xml"));
    EXPECT_NE(arquivo.find("<CPF>12345678909</CPF>"), std::string::npos);
    EXPECT_NE(arquivo.find("<protNFe"), std::string::npos);
}

// Only an event bound to the NFC-e cancels it: 136 registers an event the authority did not bind
// to the document, and a 573 ("already registered") that the key's situation does not bear out
// is no cancellation either. The record stays issued, and the ERP hears the authority's reason.
TEST_F(Fluxos, OnlyAnEventBoundToTheNfceCancelsIt) {
    const struct {
        int venda, cStat;
        const char* motivo;
    } casos[] = {
        {531, 136, "Evento registrado, mas nao vinculado a NF-e"},
        {532, 573, "Rejeicao: Duplicidade de Evento"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cStat);
        sim->limparFalhas();
        carregar(cupom(c.venda));
        const WorkflowOutcome o = nfce.gerar(ctx);
        ASSERT_TRUE(o.ok()) << o.message;
        sim->definirFalha(ServicoSim::Evento, sefazsim::rejeicao(c.cStat, c.motivo));
        carregar(cupom(c.venda, 2, o.line->chave));
        const WorkflowOutcome r = nfce.cancelar(ctx);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.message.find(std::to_string(c.cStat)), std::string::npos) << r.message;
        ASSERT_TRUE(r.line);
        EXPECT_NE(r.line->mensagem, "Cancelado com Sucesso");
        EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, c.venda), EstadoRegistro::Emitido);
        EXPECT_EQ(campo(TipoRegistro::NFCe, c.venda, CampoRegistro::ChaveCancelamento), "");
        EXPECT_FALSE(sim->cancelada(o.line->chave));
        EXPECT_NE(impressora.impressos.back().rfind("cancelamento", 0), 0u) << "no cancellation receipt";
    }
}

// The event reached the authority and its answer was lost, and the key could not be asked: the
// cancellation is unsettled. Sent again, the authority says the event is registered (573); the
// key's situation confirms it, and the record takes the protocol of the event it holds.
TEST_F(Fluxos, AnEventAlreadyRegisteredCountsWhenTheKeysSituationSaysCancelled) {
    carregar(nota(611, "2"), true);
    const WorkflowOutcome o = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(o.ok()) << o.message;
    const std::string chave = o.line->chave;

    sim->definirFalha(ServicoSim::Evento, sefazsim::falha(TipoFalha::SemResposta));
    sim->definirFalha(ServicoSim::Consulta, sefazsim::falha(TipoFalha::Http500, -1));
    carregar(nota(611, "4"), true);
    const WorkflowOutcome incerto = nfe.executar(ctx, ctx.tables().statusNfe);
    EXPECT_FALSE(incerto.ok());
    EXPECT_TRUE(sim->cancelada(chave));
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFe, 611), EstadoRegistro::Emitido);

    sim->limparFalhas();
    const WorkflowOutcome c = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(c.ok()) << c.message;
    EXPECT_EQ(c.line->mensagem, "Cancelado com Sucesso");
    EXPECT_EQ(respostas(ServicoSim::Evento).back(), 573);
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFe, 611), EstadoRegistro::Cancelado);
    const std::string protocolo = protocoloDoEvento(eventoNoSimulador(chave));
    ASSERT_FALSE(protocolo.empty());
    EXPECT_EQ(campo(TipoRegistro::NFe, 611, CampoRegistro::ChaveCancelamento), protocolo);
    // The event the query gave is kept with the others, for the shop's books.
    const auto arquivo = home() / "Notas/NFe/Eventos" / ("110111" + chave + "01-procEventoNFe.xml");
    ASSERT_TRUE(std::filesystem::exists(arquivo));
    EXPECT_EQ(protocoloDoEvento(test::readFile(arquivo)), protocolo);
}

// An offline NFC-e the authority took while its answer was lost is sent again from the queue:
// the authority answers 204 (a duplicate), the key is asked, and its protocol is recorded once.
TEST_F(Fluxos, ADuplicateIsSettledByAskingForTheKey) {
    ctx.mutableSettings().setInteger(config::Key::FormaEmissao, 8);
    carregar(cupom(520));
    const WorkflowOutcome o = nfce.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::falha(TipoFalha::SemResposta));
    sim->definirFalha(ServicoSim::Consulta, sefazsim::falha(TipoFalha::Http500, -1));
    nfce.manutencao(ctx);
    EXPECT_EQ(sim->autorizadas(), 1u);
    EXPECT_EQ(dfe::FilaContingencia::daNfce(home()).itens().size(), 1u) << "unsettled, it stays queued";
    EXPECT_EQ(campo(TipoRegistro::NFCe, 520, CampoRegistro::Contingencia), "1");

    sim->limparFalhas();
    nfce.manutencao(ctx);
    const std::vector<int> autorizacoes = respostas(ServicoSim::Autorizacao);
    EXPECT_EQ(autorizacoes.front(), 100);
    EXPECT_EQ(autorizacoes.back(), 204) << "sent again, a duplicate";
    EXPECT_EQ(respostas(ServicoSim::Consulta).back(), 100);
    EXPECT_EQ(sim->autorizadas(), 1u);
    EXPECT_TRUE(dfe::FilaContingencia::daNfce(home()).itens().empty());
    EXPECT_EQ(campo(TipoRegistro::NFCe, 520, CampoRegistro::Contingencia), "");
    const std::string nProt = campo(TipoRegistro::NFCe, 520, CampoRegistro::Protocolo);
    ASSERT_FALSE(nProt.empty());
    EXPECT_NE(sim->nfeProc(o.line->chave)->find("<nProt>" + nProt + "</nProt>"), std::string::npos);
    const std::string arquivo = test::readFile(home() / "Notas/NFCe/Emitidas" / (o.line->chave + "-nfe.xml"));
    EXPECT_NE(arquivo.find("<nProt>" + nProt + "</nProt>"), std::string::npos);
}

// An offline NFC-e the authority refuses when it is finally sent: the person is told, the
// document goes aside for a replacement, and its number is listed to be voided.
TEST_F(Fluxos, AnOfflineNfceRejectedWhenSentIsShownAndItsNumberListedToBeVoided) {
    ctx.mutableSettings().setInteger(config::Key::FormaEmissao, 8);
    carregar(cupom(521));
    const WorkflowOutcome o = nfce.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::rejeicao(778, "Rejeicao: Informado NCM inexistente"));
    nfce.manutencao(ctx);
    EXPECT_EQ(sim->autorizadas(), 0u);
    const auto& avisos = ctx.scripted().avisos;
    EXPECT_NE(std::find_if(avisos.begin(), avisos.end(),
                           [&](const std::string& a) {
                               return a.find("A NFC-e 42 emitida em contingência") != std::string::npos &&
                                      a.find("778") != std::string::npos;
                           }),
              avisos.end());
    const std::string lista = test::readFile(home() / "Notas/NFCe/Inutiliza/NumerosAInutilizar.txt");
    EXPECT_NE(lista.find(";42;521;" + o.line->chave + ";"), std::string::npos) << lista;
    EXPECT_TRUE(dfe::FilaContingencia::daNfce(home()).itens().empty());
    EXPECT_TRUE(std::filesystem::exists(dfe::FilaContingencia::daNfce(home()).pasta() / "Rejeitadas"));
}

// A rejected NF-e leaves no record and its number unused; the ERP hears the authority's reason
// and the failure is kept for support.
TEST_F(Fluxos, ARejectedNfeKeepsItsNumberAndPostsTheReason) {
    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::rejeicao(233, "Rejeicao: IE do destinatario nao cadastrada"));
    carregar(nota(603, "2"), true);
    const WorkflowOutcome o = nfe.executar(ctx, ctx.tables().statusNfe);
    EXPECT_FALSE(o.ok());
    ASSERT_TRUE(o.line);
    EXPECT_EQ(o.line->mensagem, "233 - Rejeicao: IE do destinatario nao cadastrada");
    EXPECT_EQ(o.line->numero, "");
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFe, 603), EstadoRegistro::Ausente);
    EXPECT_EQ(seq("edtSeqNfe"), "99");
    EXPECT_TRUE(impressora.impressos.empty());
    EXPECT_TRUE(std::filesystem::exists(home() / "Métudo_Enviar-Erro-Venda-603.txt"));

    sim->limparFalhas();
    const WorkflowOutcome de_novo = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(de_novo.ok()) << de_novo.message;
    EXPECT_EQ(de_novo.line->numero, "100");
}

// The authority authorized the NF-e and the answer never came: asked by its key, the sale gets
// that NF-e, once.
TEST_F(Fluxos, AnNfeWhoseAnswerWasLostIsSettledByItsKey) {
    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::falha(TipoFalha::SemResposta));
    carregar(nota(604, "2"), true);
    const WorkflowOutcome o = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(o.line->mensagem, "Danfe emitido com sucesso");
    EXPECT_EQ(o.line->numero, "100");
    EXPECT_EQ(sim->autorizadas(), 1u);
    EXPECT_EQ(pedidos(ServicoSim::Autorizacao), 1u);
    EXPECT_GE(pedidos(ServicoSim::Consulta), 1u);
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFe, 604), EstadoRegistro::Emitido);
    EXPECT_EQ(campo(TipoRegistro::NFe, 604, CampoRegistro::Chave), o.line->chave);
    EXPECT_EQ(impressora.impressos, std::vector<std::string>{"danfe 100"});
}

// Every denial code: the number is used up, the sale has no document, nothing prints, and the
// authority's reason is the failure.
TEST_F(Fluxos, EveryDenialIsRecordedAsDeniedAndNeverAsIssued) {
    const struct {
        int cStat;
        const char* motivo;
    } casos[] = {
        {110, "Uso Denegado"},
        {301, "Uso Denegado: Irregularidade fiscal do emitente"},
        {302, "Uso Denegado: Irregularidade fiscal do destinatario"},
        {303, "Uso Denegado: Destinatario nao habilitado a operar na UF"},
    };
    int venda = 620;
    int numero = 99;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cStat);
        sim->definirFalha(ServicoSim::Autorizacao, sefazsim::rejeicao(c.cStat, c.motivo));
        carregar(nota(++venda, "2"), true);
        const WorkflowOutcome o = nfe.executar(ctx, ctx.tables().statusNfe);
        EXPECT_FALSE(o.ok());
        EXPECT_EQ(o.kind, WorkflowOutcome::Kind::Refused);
        EXPECT_NE(o.message.find(c.motivo), std::string::npos) << o.message;
        ASSERT_TRUE(o.line);
        EXPECT_NE(o.line->mensagem.find(c.motivo), std::string::npos) << o.line->mensagem;
        EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFe, venda), EstadoRegistro::Denegado);
        EXPECT_EQ(campo(TipoRegistro::NFe, venda, CampoRegistro::Status), "3");
        EXPECT_EQ(seq("edtSeqNfe"), std::to_string(++numero)) << "a denied number is used up";
        EXPECT_TRUE(impressora.impressos.empty());
    }
}

// "Cancelar Nfe" runs between sales, with no sale loaded: the record of the sale that NF-e
// belongs to is found by its key and says cancelled, so the ERP asking for that sale again
// gets no living NF-e, and its reprint carries the cancelled mark.
TEST_F(Fluxos, CancelarNfeBetweenSalesMarksTheRecordOfItsSale) {
    carregar(nota(612, "2"), true);
    const WorkflowOutcome o = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(o.ok()) << o.message;
    const std::string chave = o.line->chave;
    ctx.tables().close();

    ctx.scripted().chosenFile = home() / "Notas/NFe/Emitidas" / (chave + "-nfe.xml");
    nfe.cancelarArquivo(ctx);
    EXPECT_TRUE(sim->cancelada(chave));
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFe, 612), EstadoRegistro::Cancelado);
    const std::string protocolo = protocoloDoEvento(eventoNoSimulador(chave));
    ASSERT_FALSE(protocolo.empty());
    EXPECT_EQ(campo(TipoRegistro::NFe, 612, CampoRegistro::ChaveCancelamento), protocolo);
    ASSERT_FALSE(ctx.guardadas.empty());
    EXPECT_EQ(ctx.guardadas.back().first, 0) << "the line names the loaded sale, none";
    EXPECT_TRUE(ctx.guardadas.back().second.starts_with("100;"));
    EXPECT_TRUE(ctx.guardadas.back().second.ends_with("Cancelado com Sucesso"));
    EXPECT_EQ(impressora.impressos.back(), "danfe cancelada 100");

    carregar(nota(612, "2"), true);
    const WorkflowOutcome de_novo = nfe.executar(ctx, ctx.tables().statusNfe);
    EXPECT_FALSE(de_novo.ok());
    ASSERT_TRUE(de_novo.line);
    EXPECT_NE(de_novo.line->mensagem, "Danfe emitido com sucesso");
    carregar(nota(612, "3"), true);
    (void)nfe.executar(ctx, ctx.tables().statusNfe);
    EXPECT_EQ(impressora.impressos.back(), "danfe cancelada 100");
    EXPECT_EQ(sim->autorizadas(), 1u);
}

// The authorities give 17-digit protocols: every one the workflows keep or hand on is the
// authority's whole number, for the NFC-e and its cancellation event, online and from the queue.
TEST_F(Fluxos17, AnNfceWithSeventeenDigitProtocolsKeepsThemWhole) {
    carregar(cupom(541));
    const WorkflowOutcome o = nfce.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    const std::string chave = o.line->chave;
    const std::string nProt = campo(TipoRegistro::NFCe, 541, CampoRegistro::Protocolo);
    ASSERT_EQ(nProt.size(), 17u) << nProt;
    EXPECT_NE(sim->nfeProc(chave)->find("<nProt>" + nProt + "</nProt>"), std::string::npos);
    EXPECT_NE(o.line->xml.find("<nProt>" + nProt + "</nProt>"), std::string::npos);
    const std::string arquivo = test::readFile(home() / "Notas/NFCe/Emitidas" / (chave + "-nfe.xml"));
    EXPECT_NE(arquivo.find("<nProt>" + nProt + "</nProt>"), std::string::npos);
    EXPECT_EQ(nfe::teste::validarComXmllint(arquivo, "procNFe_v4.00.xsd").status, 0);

    carregar(cupom(541, 2, chave));
    const WorkflowOutcome c = nfce.cancelar(ctx);
    ASSERT_TRUE(c.ok()) << c.message;
    EXPECT_TRUE(sim->cancelada(chave));
    const std::string evento = eventoNoSimulador(chave);
    EXPECT_NE(evento.find("<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>" + nProt),
              std::string::npos)
        << "the event names the document's whole protocol";
    const std::string protocolo = protocoloDoEvento(evento);
    ASSERT_EQ(protocolo.size(), 17u) << protocolo;
    EXPECT_EQ(campo(TipoRegistro::NFCe, 541, CampoRegistro::ChaveCancelamento), protocolo);
    EXPECT_EQ(protocoloDoEvento(c.line->xml), protocolo);

    // Issued offline, authorized from the queue.
    ctx.mutableSettings().setInteger(config::Key::FormaEmissao, 8);
    carregar(cupom(542));
    ASSERT_TRUE(nfce.gerar(ctx).ok());
    ctx.mutableSettings().setInteger(config::Key::FormaEmissao, 0);
    nfce.manutencao(ctx);
    EXPECT_TRUE(dfe::FilaContingencia::daNfce(home()).itens().empty());
    EXPECT_EQ(campo(TipoRegistro::NFCe, 542, CampoRegistro::Contingencia), "");
    EXPECT_EQ(campo(TipoRegistro::NFCe, 542, CampoRegistro::Protocolo).size(), 17u);
}

// An NF-e's 17-digit protocol goes into its cancellation, into the cancellation's line to the ERP
// and, with the event's own, into the record; an answer lost is settled by the key with the
// protocol the authority holds.
TEST_F(Fluxos17, AnNfeWithSeventeenDigitProtocolsKeepsThemWhole) {
    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::falha(TipoFalha::SemResposta));
    carregar(nota(641, "2"), true);
    const WorkflowOutcome o = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(o.ok()) << o.message;
    const std::string chave = o.line->chave;
    const auto autorizada = sim->nfeProc(chave);
    ASSERT_TRUE(autorizada);
    const std::size_t i = autorizada->find("<nProt>");
    ASSERT_NE(i, std::string::npos);
    const std::string nProt = autorizada->substr(i + 7, autorizada->find("</nProt>", i) - i - 7);
    ASSERT_EQ(nProt.size(), 17u);
    EXPECT_EQ(campo(TipoRegistro::NFe, 641, CampoRegistro::Protocolo), nProt);
    EXPECT_NE(o.line->xml.find("<nProt>" + nProt + "</nProt>"), std::string::npos);

    carregar(nota(641, "4"), true);
    const WorkflowOutcome c = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(c.ok()) << c.message;
    EXPECT_EQ(c.line->autorizacao, nProt);
    EXPECT_NE(c.line->text().find(";" + nProt + ";Cancelado com Sucesso"), std::string::npos) << c.line->text();
    const std::string protocolo = protocoloDoEvento(eventoNoSimulador(chave));
    ASSERT_EQ(protocolo.size(), 17u) << protocolo;
    EXPECT_EQ(campo(TipoRegistro::NFe, 641, CampoRegistro::ChaveCancelamento), protocolo);
}

// The authority's four-digit codes (the tax reform's 1115, 1118, 1119 and the like) are refusals
// of the document like any other: the ERP gets the whole code and reason, no record stays, the
// number comes back, and an offline document refused so goes aside with its number to be voided.
TEST_F(Fluxos, FourDigitRejectionsAreRefusalsWithTheirWholeCode) {
    const struct {
        int cStat;
        const char* motivo;
    } casos[] = {
        {1115, "Rejeicao: Nao informado o grupo de tributacao do IBS/CBS"},
        {1118, "Rejeicao: Informado grupo de totais do IBS/CBS sem informar grupo de tributacao nos itens"},
        {1119, "Rejeicao: Informado grupo de tributacao do IBS/CBS nos itens sem informar grupo de totais"},
    };
    int venda = 550;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cStat);
        const std::string esperado = std::to_string(c.cStat) + " - " + c.motivo;
        sim->definirFalha(ServicoSim::Autorizacao, sefazsim::rejeicao(c.cStat, c.motivo));
        carregar(cupom(++venda));
        const WorkflowOutcome o = nfce.gerar(ctx);
        EXPECT_FALSE(o.ok());
        EXPECT_EQ(o.message, esperado);
        ASSERT_TRUE(o.line);
        EXPECT_EQ(o.line->mensagem, esperado);
        EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, venda), EstadoRegistro::Ausente);
        EXPECT_EQ(seq("edtSeqNfce"), "41");

        sim->definirFalha(ServicoSim::Autorizacao, sefazsim::rejeicao(c.cStat, c.motivo));
        carregar(nota(venda + 100, "2"), true);
        const WorkflowOutcome n = nfe.executar(ctx, ctx.tables().statusNfe);
        EXPECT_FALSE(n.ok());
        ASSERT_TRUE(n.line);
        EXPECT_EQ(n.line->mensagem, esperado);
        EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFe, venda + 100), EstadoRegistro::Ausente);
        EXPECT_EQ(seq("edtSeqNfe"), "99");
    }
    EXPECT_EQ(sim->autorizadas(), 0u);

    ctx.mutableSettings().setInteger(config::Key::FormaEmissao, 8);
    carregar(cupom(560));
    ASSERT_TRUE(nfce.gerar(ctx).ok());
    ctx.mutableSettings().setInteger(config::Key::FormaEmissao, 0);
    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::rejeicao(casos[1].cStat, casos[1].motivo));
    nfce.manutencao(ctx);
    EXPECT_TRUE(dfe::FilaContingencia::daNfce(home()).itens().empty());
    const auto rejeitadas = home() / "Notas/NFCe/Contingencia/Rejeitadas";
    std::string motivo;
    for (const auto& e : std::filesystem::directory_iterator(rejeitadas)) {
        if (e.path().extension() == ".txt") motivo = test::readFile(e.path());
    }
    EXPECT_EQ(motivo, std::to_string(casos[1].cStat) + " - " + casos[1].motivo + "\r\n");
    EXPECT_NE(test::readFile(home() / "Notas/NFCe/Inutiliza/NumerosAInutilizar.txt").find(";1118 - "),
              std::string::npos);
}

// A shop whose CNPJ is alphanumeric, typed in the settings with its mask and in lower case, sells
// to customers with alphanumeric CNPJs: the NFC-e and the NF-e carry the letters in capitals in
// the issuer, the customer and the key, are authorized, kept under their keys and cancelled.
TEST_F(Fluxos, AnAlphanumericCnpjShopIssuesAndCancelsBothModels) {
    config::Settings& s = ctx.mutableSettings();
    s.set(config::Key::edtEmitCNPJ, "12.abc.345/01de-35");
    s.set(config::Key::Caminho, nfe::teste::certificados().alfa().string());

    carregar(cupom(801, 0, "0", "ab.1cd.2ef/0001-70"));
    const WorkflowOutcome o = nfce.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    const std::string chave = o.line->chave;
    EXPECT_EQ(chave.substr(6, 14), "12ABC34501DE35");
    EXPECT_EQ(campo(TipoRegistro::NFCe, 801, CampoRegistro::Chave), chave);
    const std::string arquivo = test::readFile(home() / "Notas/NFCe/Emitidas" / (chave + "-nfe.xml"));
    EXPECT_NE(arquivo.find("<emit><CNPJ>12ABC34501DE35</CNPJ>"), std::string::npos);
    EXPECT_NE(arquivo.find("<dest><CNPJ>AB1CD2EF000170</CNPJ>"), std::string::npos);
    const auto schema = nfe::teste::validarComXmllint(arquivo, "procNFe_v4.00.xsd");
    EXPECT_EQ(schema.status, 0) << schema.texto;

    carregar(cupom(801, 2, chave));
    const WorkflowOutcome c = nfce.cancelar(ctx);
    ASSERT_TRUE(c.ok()) << c.message;
    EXPECT_EQ(c.line->mensagem, "Cancelado com Sucesso");
    EXPECT_TRUE(sim->cancelada(chave));
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, 801), EstadoRegistro::Cancelado);
    EXPECT_NE(eventoNoSimulador(chave).find("<CNPJ>12ABC34501DE35</CNPJ>"), std::string::npos);

    const std::string cliente = ";CLIENTE ALFA SA;ab.1cd.2ef/0001-70;110.042.490.114;Rua A;12;;Cidade;SP;Centro;"
                                "01001-000;50308;1058;;\r\n";
    const std::string cabecalho = "V;802;0;1;0;;CLIENTE ALFA SA;1;A;DINHEIRO;1;;0;0;0;7.00;;;;7.00;0;0;\r\n";
    carregar(cabecalho + "2" + cliente + kItem, true);
    const WorkflowOutcome n = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(n.ok()) << n.message;
    EXPECT_EQ(n.line->chave.substr(6, 14), "12ABC34501DE35");
    const auto autorizada = sim->nfeProc(n.line->chave);
    ASSERT_TRUE(autorizada);
    EXPECT_NE(autorizada->find("<dest><CNPJ>AB1CD2EF000170</CNPJ><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO"),
              std::string::npos);
    EXPECT_NE(autorizada->find("<indIEDest>1</indIEDest><IE>110042490114</IE>"), std::string::npos) << *autorizada;

    carregar(cabecalho + "4" + cliente + kItem, true);
    const WorkflowOutcome nc = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(nc.ok()) << nc.message;
    EXPECT_TRUE(sim->cancelada(n.line->chave));
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFe, 802), EstadoRegistro::Cancelado);
}

// --- the authority's rules, through the workflows and the simulator -------------------------

namespace {

// A sale of an NFC-e (no customer line) or of an NF-e ("2" customer line in `cliente`), whose
// header names its payments, discount and total.
std::string vendaDe(int venda, const std::string& cpf, const std::string& pagamentos, const std::string& desconto,
                    const std::string& total, const std::string& itens, const std::string& cliente = {}) {
    return "V;" + std::to_string(venda) + ";0;1;0;" + cpf + ";MARIA SILVA;1;A;" + pagamentos + ";" + desconto + ";0;" +
           total + ";;;;" + total + ";0;0;\r\n" + (cliente.empty() ? "" : cliente + "\r\n") + itens;
}

// An element's text in a document (the first one).
std::string elemento(const std::string& xml, const std::string& nome) {
    const auto a = xml.find("<" + nome + ">");
    if (a == std::string::npos) return "(sem " + nome + ")";
    const auto b = xml.find("</" + nome + ">", a);
    return xml.substr(a + nome.size() + 2, b - a - nome.size() - 2);
}

} // namespace

// One sale per rule of the authority, issued through the workflow against the simulator, which
// applies the rules on its own reading: either the authorized document carries the field as the
// rule wants (and xmllint and xmlsec1 take it), or the sale is refused with a line naming the
// rule, nothing is sent and no number is used.
TEST_F(Fluxos, EveryRuleHoldsInTheDocumentOrRefusesTheSaleBeforeANumberIsUsed) {
    test::writeFile(home() / "TabelaIBPTaxSP26.1.A.csv",
                    "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
                    "vigenciafim;chave;versao;fonte\r\n"
                    "10063021;;0;Arroz;13.45;15.45;18.00;0.00;01/01/2026;31/12/2099;A1B2C3;26.1.A;IBPT\r\n"
                    "85287200;;0;TV;15.00;17.00;18.00;0.00;01/01/2026;31/12/2099;A1B2C3;26.1.A;IBPT\r\n");
    std::string seteItens;
    for (const char* preco : {"8.98", "9.86", "13.44", "16.61", "16.71", "1.04", "15.25"})
        seteItens +=
            std::string(seteItens.empty() ? "" : "\r\n") + "7;ITEM;19052090;5102;UN;1;" + preco + ";0;0;0;0;102;;;;;";
    const std::string tv = "9;TV;85287200;5102;UN;1;100.00;18;0;0;0;102;;;;;";
    const struct {
        const char* regra;
        bool nfe;
        std::string venda;
        std::function<void(const std::string& xml)> confere; // the authorized document
        const char* recusa;                                  // or the refused line
    } casos[] = {
        {"homologation texts (373, 598)", false, vendaDe(701, "123.456.789-09", "DINHEIRO;1;;0", "0", "7.00", kItem),
         [](const std::string& xml) {
             EXPECT_EQ(elemento(xml, "xProd"), "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
             EXPECT_EQ(elemento(xml, "xNome").find("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO"), std::string::npos)
                 << "the first xNome is the issuer's";
             EXPECT_NE(xml.find("<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>"),
                       std::string::npos);
         },
         nullptr},
        {"a discount the sale tables round past is spread exactly (535)", false,
         vendaDe(702, "", "DINHEIRO;1;;0", "7.77", "74.12", seteItens),
         [](const std::string& xml) {
             const std::string tot = xml.substr(xml.find("<ICMSTot>"));
             EXPECT_EQ(elemento(tot, "vDesc"), "7.77");
             EXPECT_EQ(elemento(tot, "vProd"), "81.89");
             EXPECT_EQ(elemento(tot, "vNF"), "74.12");
         },
         nullptr},
        {"a header total the items do not make (610)",
         false,
         vendaDe(703, "", "DINHEIRO;1;;0", "0", "100.00", "1;PAO;19052090;5102;UN;2;3.00;0;0;0;0;102;;;;;"),
         {},
         "Total da venda (R$ 100,00) diferente do total dos itens (R$ 6,00 menos R$ 0,00 de desconto = R$ 6,00)"},
        {"PIX is declared as PIX, the change as change (866, 869)", false,
         vendaDe(704, "", "PIX;1;DINHEIRO;0", "0", "7.00", kItem),
         [](const std::string& xml) {
             EXPECT_NE(xml.find("<tPag>17</tPag>"), std::string::npos);
             EXPECT_NE(xml.find("<card><tpIntegra>2</tpIntegra></card>"), std::string::npos) << xml;
         },
         nullptr},
        {"a foreign customer is idEstrangeiro", false, vendaDe(705, "AB123456", "DINHEIRO;1;;0", "0", "7.00", kItem),
         [](const std::string& xml) { EXPECT_EQ(elemento(xml, "idEstrangeiro"), "AB123456"); }, nullptr},
        {"a CPF whose digits fail (237)",
         false,
         vendaDe(706, "123.456.789-00", "DINHEIRO;1;;0", "0", "7.00", kItem),
         {},
         "CPF do consumidor inválido"},
        {"R$ 10,000.00 without a consumer",
         false,
         vendaDe(707, "", "DINHEIRO;1;;0", "0", "10000.00", "9;TV;85287200;5102;UN;1;10000.00;0;0;0;0;102;;;;;"),
         {},
         "sem o consumidor identificado"},
        {"an item without NCM (778)",
         false,
         vendaDe(708, "", "DINHEIRO;1;;0", "0", "7.00", "1001;ARROZ 5KG;;5102;UN;2;3.50;18;0;0;0;102;;;;;"),
         {},
         "Item 1 (código 1001): NCM '00000000' inválido"},
        {"no ICMS-ST group on an NFC-e",
         false,
         vendaDe(709, "", "DINHEIRO;1;;0", "0", "7.00", "1001;ARROZ 5KG;10063021;5405;UN;2;3.50;18;0;0;0;202;;;;;"),
         {},
         "CSOSN 202"},
        {"no CEST the sale did not name; the approximate taxes of the IBPT table", false,
         vendaDe(710, "", "DINHEIRO;1;;0", "0", "7.00", kItem),
         [](const std::string& xml) {
             EXPECT_EQ(xml.find("<CEST>"), std::string::npos);
             EXPECT_EQ(elemento(xml, "vTotTrib"), "2.20");
             EXPECT_NE(elemento(xml, "infCpl").find("Fonte: IBPT A1B2C3 26.1.A"), std::string::npos);
         },
         nullptr},
        {"the state's offset, whatever the computer's", false, vendaDe(711, "", "DINHEIRO;1;;0", "0", "7.00", kItem),
         [](const std::string& xml) {
             EXPECT_TRUE(elemento(xml, "dhEmi").ends_with("-03:00")) << elemento(xml, "dhEmi");
         },
         nullptr},
        {"an interstate NF-e: CFOP, rate and DIFAL by the destination", true,
         vendaDe(712, "", "DINHEIRO;1;;0", "0", "100.00", tv,
                 "2;CLIENTE TESTE;123.456.789-09;;Rua A;12;;Goiania;GO;Centro;74000-000;5208707;1058;"),
         [](const std::string& xml) {
             EXPECT_EQ(elemento(xml, "idDest"), "2");
             EXPECT_EQ(elemento(xml, "indPres"), "1");
             EXPECT_EQ(elemento(xml, "CFOP"), "6102");
             EXPECT_EQ(elemento(xml, "pICMSInter"), "7.00");
             EXPECT_EQ(elemento(xml, "pICMSUFDest"), "19.0000");
             EXPECT_EQ(elemento(xml, "vICMSUFDest"), "12.00");
         },
         nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regra);
        const std::string antesNfce = seq("edtSeqNfce"), antesNfe = seq("edtSeqNfe");
        const std::size_t enviados = pedidos(ServicoSim::Autorizacao);
        carregar(c.venda, c.nfe);
        const WorkflowOutcome o = c.nfe ? nfe.executar(ctx, ctx.tables().statusNfe) : nfce.gerar(ctx);
        if (c.recusa) {
            ASSERT_FALSE(o.ok());
            ASSERT_TRUE(o.line);
            EXPECT_NE(o.line->mensagem.find(c.recusa), std::string::npos) << o.line->mensagem;
            EXPECT_EQ(pedidos(ServicoSim::Autorizacao), enviados) << "nothing sent";
            EXPECT_EQ(seq("edtSeqNfce"), antesNfce) << "no number used";
            EXPECT_EQ(seq("edtSeqNfe"), antesNfe);
            continue;
        }
        ASSERT_TRUE(o.ok()) << o.message << " / " << (sim->pedidos().empty() ? "" : sim->pedidos().back().xMotivo);
        const std::string xml = test::readFile(home() / (c.nfe ? "Notas/NFe/Emitidas" : "Notas/NFCe/Emitidas") /
                                               (o.line->chave + "-nfe.xml"));
        c.confere(xml);
        const auto assinatura = nfe::teste::verificarComXmlsec(xml, sefaz::teste::pki() / "ca.pem");
        EXPECT_EQ(assinatura.status, 0) << assinatura.texto;
        const auto schema = nfe::teste::validarComXmllint(xml, "procNFe_v4.00.xsd");
        EXPECT_EQ(schema.status, 0) << schema.texto;
    }
}

// The key's code is drawn for each document from a cryptographic source: never the number, never
// a forbidden code, and no two documents alike; the simulator holds the same rule.
TEST_F(Fluxos, KeyCodesAreDrawnNotDerivedFromTheNumber) {
    std::set<std::string> codigos;
    for (int venda = 720; venda < 724; ++venda) {
        carregar(cupom(venda));
        const WorkflowOutcome o = nfce.gerar(ctx);
        ASSERT_TRUE(o.ok()) << o.message;
        const std::string cNF = o.line->chave.substr(35, 8);
        const int nNF = std::stoi(o.line->chave.substr(25, 9));
        EXPECT_FALSE(nfe::codigoNumericoProibido(std::stoi(cNF), nNF)) << cNF;
        EXPECT_NE(cNF, std::to_string(nNF) + std::string(8 - std::to_string(nNF).size(), '0'));
        codigos.insert(cNF);
    }
    EXPECT_EQ(codigos.size(), 4u);
}

// Two tills of one CNPJ, each in its own series, issue the same numbers as different documents;
// a number the authority already holds under another key (this till's CFe.ini restored from a
// copy) is passed over within the same sale, said in the log, and the sale gets the next one.
TEST_F(Fluxos, EachTillIssuesInItsOwnSeriesAndAUsedNumberIsPassedOver) {
    ctx.mutableSettings().setInteger(config::Key::SerieNFCe, 2);
    carregar(cupom(730));
    const WorkflowOutcome outroCaixa = nfce.gerar(ctx);
    ASSERT_TRUE(outroCaixa.ok()) << outroCaixa.message;
    EXPECT_EQ(outroCaixa.line->chave.substr(22, 3), "002");
    EXPECT_EQ(outroCaixa.line->numero, "42");

    ctx.mutableSettings().setInteger(config::Key::SerieNFCe, 1);
    test::writeFile(home() / "CFe.ini", "[Geral]\r\nedtSeqNfce=41\r\nedtSeqNfe=99\r\n");
    carregar(cupom(731));
    const WorkflowOutcome esteCaixa = nfce.gerar(ctx);
    ASSERT_TRUE(esteCaixa.ok()) << esteCaixa.message;
    EXPECT_EQ(esteCaixa.line->chave.substr(22, 3), "001");
    EXPECT_EQ(esteCaixa.line->numero, "42");

    // CFe.ini restored from last night's copy: 42 of series 1 is taken at the authority.
    test::writeFile(home() / "CFe.ini", "[Geral]\r\nedtSeqNfce=41\r\nedtSeqNfe=99\r\n");
    carregar(cupom(732));
    const WorkflowOutcome depois = nfce.gerar(ctx);
    ASSERT_TRUE(depois.ok()) << depois.message;
    EXPECT_EQ(depois.line->numero, "43");
    EXPECT_EQ(seq("edtSeqNfce"), "43");
    EXPECT_EQ(respostas(ServicoSim::Autorizacao), (std::vector<int>{100, 100, 539, 100}));
    const auto& eventos = ctx.scripted().events;
    EXPECT_NE(
        std::find_if(eventos.begin(), eventos.end(),
                     [](const std::string& e) { return e.find("número 42 da NFC-e já usado") != std::string::npos; }),
        eventos.end());
    EXPECT_EQ(sim->autorizadas(), 3u);
}

// The authority authorized the document and its answer came back spoiled: a protocol of another
// key, without or with another digest, without its number, a status that is no number, 50 MB. None
// is taken as the document's authorization nor as a refusal: the key is asked, the document found
// authorized with its own protocol, and the number never given back. When the query cannot answer
// either, the sale stays pending with a one-line reason and its number reserved.
TEST_F(Fluxos, SpoiledAnswersAreSettledByTheKeyNeverTakenNorRefused) {
    const TipoFalha falhas[] = {TipoFalha::ProtocoloOutraChave,    TipoFalha::ProtocoloSemDigVal,
                                TipoFalha::ProtocoloDigValErrado,  TipoFalha::ProtocoloSemNProt,
                                TipoFalha::ProtocoloCStatInvalido, TipoFalha::RespostaGigante};
    int venda = 740;
    int numero = 41;
    for (const TipoFalha f : falhas) {
        SCOPED_TRACE(static_cast<int>(f));
        sim->definirFalha(ServicoSim::Autorizacao, sefazsim::falha(f));
        carregar(cupom(++venda));
        const WorkflowOutcome o = nfce.gerar(ctx);
        ASSERT_TRUE(o.ok()) << o.message;
        EXPECT_EQ(o.line->numero, std::to_string(++numero));
        const auto proc = sim->nfeProc(o.line->chave);
        ASSERT_TRUE(proc);
        const std::string nProt =
            proc->substr(proc->find("<nProt>") + 7, proc->find("</nProt>") - proc->find("<nProt>") - 7);
        EXPECT_NE(o.line->xml.find("<nProt>" + nProt + "</nProt>"), std::string::npos) << "its own protocol";
        EXPECT_EQ(campo(TipoRegistro::NFCe, venda, CampoRegistro::Protocolo), nProt);
        EXPECT_EQ(respostas(ServicoSim::Consulta).back(), 100);

        // The query is down too: pending, the number kept, the reason on one short line.
        sim->definirFalha(ServicoSim::Autorizacao, sefazsim::falha(f));
        sim->definirFalha(ServicoSim::Consulta, sefazsim::falha(TipoFalha::Http500, -1));
        carregar(cupom(++venda));
        const WorkflowOutcome p = nfce.gerar(ctx);
        EXPECT_FALSE(p.ok());
        ++numero;
        EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, venda), EstadoRegistro::Pendente);
        EXPECT_EQ(seq("edtSeqNfce"), std::to_string(numero)) << "never given back on a spoiled answer";
        ASSERT_TRUE(p.line);
        EXPECT_LT(p.line->mensagem.size(), 1000u) << p.line->mensagem.substr(0, 300);
        EXPECT_EQ(p.line->mensagem.find('\n'), std::string::npos);
        EXPECT_EQ(p.line->mensagem.find("<"), std::string::npos) << "no answer body in the line";
        sim->limparFalhas();
        // Offered again, the key settles it: the document the authority has, no second one.
        const WorkflowOutcome depois = nfce.gerar(ctx);
        ASSERT_TRUE(depois.ok()) << depois.message;
        EXPECT_EQ(depois.line->numero, std::to_string(numero));
    }
    EXPECT_EQ(sim->autorizadas(), 12u);
    EXPECT_EQ(impressora.impressos.size(), 12u);
}

namespace {

// The NF-e a customer asks for the sale whose coupon has the key `chave` (status "1"): the request
// names the coupon's key, as a reprint does.
std::string notaDoCupom(int venda, const std::string& chave) {
    return "V;" + std::to_string(venda) + ";1;1;0;;CLIENTE TESTE;1;A;DINHEIRO;1;;0;0;0;7.00;;;;7.00;0;" + chave +
           ";\r\n1;CLIENTE TESTE;11.222.333/0001-81;;Rua A;12;;Cidade;SP;Centro;01001-000;50308;1058;;\r\n" + kItem;
}

} // namespace

// The authority refuses an NF-e that references the sale's coupon (679, 924) since December 2026.
// An NFC-e of this till still within its cancellation period is cancelled first, then the NF-e is
// issued without any reference as the sale's document, with one line saying so; past the period,
// or for a CF-e, the sale is refused saying why, nothing sent and no number used.
TEST_F(Fluxos, AnNfeForTheCouponCancelsTheNfceFirstAndReferencesNothing) {
    carregar(cupom(801));
    const WorkflowOutcome nfceEmitida = nfce.gerar(ctx);
    ASSERT_TRUE(nfceEmitida.ok()) << nfceEmitida.message;
    const std::string chaveNfce = nfceEmitida.line->chave;

    carregar(notaDoCupom(801, chaveNfce), true);
    const WorkflowOutcome o = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(o.line->mensagem,
              "Danfe emitido com sucesso - NFC-e 42 (" + chaveNfce + ") cancelada e substituída por esta NF-e");
    EXPECT_EQ(o.line->numero, "100");
    EXPECT_TRUE(sim->cancelada(chaveNfce));
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFCe, 801), EstadoRegistro::Cancelado);
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFe, 801), EstadoRegistro::Emitido);
    const std::string xml = test::readFile(home() / "Notas/NFe/Emitidas" / (o.line->chave + "-nfe.xml"));
    EXPECT_EQ(xml.find("<NFref>"), std::string::npos);
    // Cancel first, then issue: the event went out before the NF-e.
    const auto ordem = sim->pedidos();
    const auto evento =
        std::find_if(ordem.begin(), ordem.end(), [](const auto& p) { return p.servico == ServicoSim::Evento; });
    const auto nota = std::find_if(ordem.rbegin(), ordem.rend(), [](const auto& p) {
        return p.servico == ServicoSim::Autorizacao && p.chave.substr(20, 2) == "55";
    });
    ASSERT_NE(evento, ordem.end());
    ASSERT_NE(nota, ordem.rend());
    EXPECT_LT(evento - ordem.begin(), ordem.rend() - nota - 1);

    // Past the period the coupon stands and the NF-e is refused, before any number.
    carregar(cupom(802));
    const WorkflowOutcome outra = nfce.gerar(ctx);
    ASSERT_TRUE(outra.ok());
    ctx.mutableSettings().setInteger(config::Key::PrazoCancelamentoNFCe, 0);
    carregar(notaDoCupom(802, outra.line->chave), true);
    const std::size_t enviados = sim->pedidos().size();
    const WorkflowOutcome fora = nfe.executar(ctx, ctx.tables().statusNfe);
    EXPECT_FALSE(fora.ok());
    EXPECT_EQ(fora.kind, WorkflowOutcome::Kind::Refused);
    EXPECT_NE(fora.line->mensagem.find("A SEFAZ não aceita NF-e que referencie cupom fiscal"), std::string::npos);
    EXPECT_NE(fora.line->mensagem.find("o prazo de cancelamento da NFC-e 43 (0 minutos da autorização) terminou"),
              std::string::npos)
        << fora.line->mensagem;
    EXPECT_EQ(sim->pedidos().size(), enviados) << "nothing sent";
    EXPECT_EQ(seq("edtSeqNfe"), "100");
    EXPECT_FALSE(sim->cancelada(outra.line->chave));

    // A CF-e is no NFC-e of this till: refused too.
    carregar(notaDoCupom(803, "35150708723218000186599000040190000215133408"), true);
    const WorkflowOutcome cfe = nfe.executar(ctx, ctx.tables().statusNfe);
    EXPECT_EQ(cfe.kind, WorkflowOutcome::Kind::Refused);
    EXPECT_NE(cfe.line->mensagem.find("documento de modelo 59"), std::string::npos) << cfe.line->mensagem;
    EXPECT_EQ(seq("edtSeqNfe"), "100");
}

// The NF-e fails after its coupon was cancelled: the line says both, the coupon's record says why it
// was cancelled, and the next offer issues the NF-e without cancelling anything again.
TEST_F(Fluxos, AnNfeThatFailsAfterItsCouponWasCancelledIsIssuedOnTheNextOffer) {
    carregar(cupom(811));
    const WorkflowOutcome cupomEmitido = nfce.gerar(ctx);
    ASSERT_TRUE(cupomEmitido.ok());
    const std::string chaveNfce = cupomEmitido.line->chave;
    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::rejeicao(999, "Rejeicao: Erro nao catalogado"));
    carregar(notaDoCupom(811, chaveNfce), true);
    const WorkflowOutcome falhou = nfe.executar(ctx, ctx.tables().statusNfe);
    EXPECT_FALSE(falhou.ok());
    EXPECT_NE(falhou.line->mensagem.find("NFC-e 42 (" + chaveNfce +
                                         ") cancelada para dar lugar à NF-e, mas a NF-e não "
                                         "foi emitida: 999 - Rejeicao: Erro nao catalogado"),
              std::string::npos)
        << falhou.line->mensagem;
    EXPECT_TRUE(sim->cancelada(chaveNfce));
    EXPECT_NE(
        campo(TipoRegistro::NFCe, 811, CampoRegistro::Motivo).find("cancelada para dar lugar à NF-e da venda 811"),
        std::string::npos);

    const std::size_t eventos = pedidos(ServicoSim::Evento);
    const WorkflowOutcome depois = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(depois.ok()) << depois.message;
    EXPECT_NE(depois.line->mensagem.find("cancelada e substituída por esta NF-e"), std::string::npos);
    EXPECT_EQ(pedidos(ServicoSim::Evento), eventos) << "the coupon is not cancelled twice";
    EXPECT_EQ(RegistroVenda::estado(home(), TipoRegistro::NFe, 811), EstadoRegistro::Emitido);
}

// Status 120, "autorizado com alertas", authorizes as 100 does, for the NFC-e, the NF-e and the
// offline queue: the document is issued once, the alerts kept in its record and said once; offered
// again, the sale gets the same document.
TEST_F(Fluxos, AnAuthorizationWithAlertsIsAnAuthorizationEverywhere) {
    const std::vector<sefazsim::Alerta> alertas{{101, "Texto um"}, {102, "Texto dois"}};
    const std::string guardados = "101 - Texto um | 102 - Texto dois";

    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::comAlertas(alertas));
    carregar(cupom(821));
    const WorkflowOutcome o = nfce.gerar(ctx);
    ASSERT_TRUE(o.ok()) << o.message;
    EXPECT_EQ(o.line->mensagem, "NFCe emitido com sucesso");
    EXPECT_EQ(respostas(ServicoSim::Autorizacao).back(), 120);
    EXPECT_EQ(campo(TipoRegistro::NFCe, 821, CampoRegistro::Alertas), guardados);
    ASSERT_EQ(ctx.scripted().avisos.size(), 1u);
    EXPECT_NE(ctx.scripted().avisos[0].find("autorizada com alertas da SEFAZ (120): " + guardados), std::string::npos);
    const WorkflowOutcome de_novo = nfce.reimprimir(ctx);
    ASSERT_TRUE(de_novo.ok());
    EXPECT_EQ(de_novo.line->chave, o.line->chave);
    EXPECT_EQ(ctx.scripted().avisos.size(), 1u) << "said once";
    EXPECT_EQ(sim->autorizadas(), 1u);

    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::comAlertas(alertas));
    carregar(nota(822, "2"), true);
    const WorkflowOutcome n = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(n.ok()) << n.message;
    EXPECT_EQ(campo(TipoRegistro::NFe, 822, CampoRegistro::Alertas), guardados);

    // Issued offline, transmitted later and answered 120: authorized, out of the queue.
    ctx.mutableSettings().setInteger(config::Key::FormaEmissao, 8);
    carregar(cupom(823));
    const WorkflowOutcome off = nfce.gerar(ctx);
    ASSERT_TRUE(off.ok()) << off.message;
    ctx.mutableSettings().setInteger(config::Key::FormaEmissao, 0);
    sim->definirFalha(ServicoSim::Autorizacao, sefazsim::comAlertas(alertas));
    nfce.manutencao(ctx);
    EXPECT_TRUE(dfe::FilaContingencia::daNfce(home()).vazia());
    EXPECT_EQ(campo(TipoRegistro::NFCe, 823, CampoRegistro::Contingencia), "");
    EXPECT_EQ(campo(TipoRegistro::NFCe, 823, CampoRegistro::Alertas), guardados);
    EXPECT_EQ(sim->autorizadas(), 3u);
}

// The tax reform's rates of the year of issue, through the workflows: a normal-regime NF-e of
// 2027 with no CBS rate configured is refused naming the setting, nothing sent; with the year's
// rate it carries 2027's rates, and PIS/COFINS charging nothing; one dated 2026 (this computer's
// clock set back: an NF-e has no five-minute rule) carries 2026's test rates. Each authorized one
// is checked by xmllint and xmlsec1.
TEST_F(Fluxos, EachYearsRatesAndARegimeNormalWithoutTheYearsCbs) {
    config::Settings& s = ctx.mutableSettings();
    s.setInteger(config::Key::RegTributario, 1);
    const std::string item = "9;TV;85287200;5102;UN;1;100.00;18;0;0;0;000;;;;;";
    auto venda = [&](int numero) {
        return vendaDe(numero, "", "DINHEIRO;1;;0", "0", "100.00", item,
                       "2;CLIENTE TESTE;11.222.333/0001-81;;Rua A;12;;Cidade;SP;Centro;01001-000;50308;1058;");
    };
    auto documento = [&](const WorkflowOutcome& o) {
        const std::string xml = test::readFile(home() / "Notas/NFe/Emitidas" / (o.line->chave + "-nfe.xml"));
        EXPECT_EQ(nfe::teste::verificarComXmlsec(xml, sefaz::teste::pki() / "ca.pem").status, 0);
        const auto schema = nfe::teste::validarComXmllint(xml, "procNFe_v4.00.xsd");
        EXPECT_EQ(schema.status, 0) << schema.texto;
        return xml;
    };

    carregar(venda(831), true);
    const WorkflowOutcome sem = nfe.executar(ctx, ctx.tables().statusNfe);
    EXPECT_FALSE(sem.ok());
    ASSERT_TRUE(sem.line);
    EXPECT_NE(sem.line->mensagem.find("Alíquota de CBS de 2027 não configurada"), std::string::npos)
        << sem.line->mensagem;
    EXPECT_EQ(pedidos(ServicoSim::Autorizacao), 0u);
    EXPECT_EQ(seq("edtSeqNfe"), "99");

    s.set(config::Key::pCBS2027, "8.80");
    const WorkflowOutcome com = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(com.ok()) << com.message;
    const std::string de2027 = documento(com);
    EXPECT_EQ(elemento(de2027, "pCBS"), "8.8000");
    EXPECT_EQ(elemento(de2027, "pIBSUF"), "0.0500");
    EXPECT_EQ(elemento(de2027, "pIBSMun"), "0.0500");
    EXPECT_NE(de2027.find("<PISNT><CST>08</CST></PISNT>"), std::string::npos);
    EXPECT_NE(de2027.find("<COFINSNT><CST>08</CST></COFINSNT>"), std::string::npos);

    ctx.fakeClock = true;
    ctx.fake().setWallStart(std::chrono::sys_days(std::chrono::year(2026) / 12 / 15) + std::chrono::hours(13));
    carregar(venda(832), true);
    const WorkflowOutcome de2026 = nfe.executar(ctx, ctx.tables().statusNfe);
    ASSERT_TRUE(de2026.ok()) << de2026.message;
    const std::string xml2026 = documento(de2026);
    EXPECT_EQ(elemento(xml2026, "pCBS"), "0.9000");
    EXPECT_EQ(elemento(xml2026, "pIBSUF"), "0.1000");
    EXPECT_NE(xml2026.find("<PISOutr><CST>99</CST>"), std::string::npos);
}
