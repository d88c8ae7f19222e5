// Every service against the simulated authority over real TLS with client certificates.
#include "Apoio.h"

#include "sefaz/Envelope.h"
#include "sefaz/TransporteHttps.h"

#include "nfe/Assinador.h"
#include "nfe/ChaveAcesso.h"
#include "nfe/NFeR.h"

#include <curl/curl.h>

namespace quillet::sefaz::teste {
namespace {

using sefazsim::Falha;
using sefazsim::ServicoSim;
using sefazsim::TipoFalha;

class Servicos : public ::testing::Test {
protected:
    void SetUp() override { preparar(65); }

    void preparar(int modelo, const std::filesystem::path& pfx = {}) {
        ws.reset();
        comp = std::make_unique<nfe::TNFeComponent>();
        TConfiguracoesWebServices c;
        amb.configurar(*comp, c, modelo, pfx);
        ws = std::make_unique<TWebServices>(*comp, c, registro, amb.relogio);
    }

    Ambiente amb;
    Registro registro;
    std::unique_ptr<nfe::TNFeComponent> comp;
    std::unique_ptr<TWebServices> ws;
};

TEST_F(Servicos, StatusInOperationAndStopped) {
    const RetornoStatus r = ws->StatusServico();
    EXPECT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
    EXPECT_EQ(r.cStat, 107);
    EXPECT_EQ(r.mensagem, "Servico em Operacao");
    EXPECT_EQ(r.tMed, 1);
    EXPECT_FALSE(r.dhRecbto.empty());
    EXPECT_EQ(ws->cStat, 107);
    EXPECT_EQ(registro.estados, (std::vector{TStatusNFe::stNFeStatusServico, TStatusNFe::stIdle}));
    EXPECT_EQ(amb.sim->pedidos().back().cnpjCertificado, "12345678000195");

    amb.sim->definirFalha(ServicoSim::Status, sefazsim::falha(TipoFalha::Paralisado109));
    const RetornoStatus parado = ws->StatusServico();
    EXPECT_EQ(parado.desfecho, Desfecho::Recusado);
    EXPECT_EQ(parado.cStat, 109);
    EXPECT_EQ(parado.mensagem, "Servico Paralisado sem Previsao\r\nManutencao programada do ambiente autorizador");
    EXPECT_EQ(registro.linhas.back(), "ERRO: " + parado.mensagem);
}

TEST_F(Servicos, SynchronousAuthorizationGivesTheNfeProcWithBothSignaturesIntact) {
    const std::string xml = assinada(*comp, 42);
    const RetornoAutorizacao r = ws->autorizar(xml);
    ASSERT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
    EXPECT_EQ(r.cStat, 100);
    EXPECT_EQ(r.mensagem, "Autorizado o uso da NF-e");
    EXPECT_TRUE(r.nRec.empty());
    ASSERT_EQ(r.documentos.size(), 1u);
    const DocumentoLote& d = r.documentos[0];
    ASSERT_TRUE(d.confirmado);
    EXPECT_EQ(d.protocolo->nProt.size(), 15u);
    EXPECT_EQ(r.nProt, d.protocolo->nProt);
    EXPECT_EQ(r.chNFe, d.chave);
    EXPECT_EQ(ws->Protocolo, r.nProt);
    // The signed NFe went in byte for byte; the authority's protocol keeps its signature.
    ASSERT_TRUE(xml.starts_with("<NFe "));
    EXPECT_NE(d.nfeProc.find(xml), std::string::npos);
    const auto assinaturas = nfe::verificarAssinaturas(d.nfeProc);
    ASSERT_TRUE(assinaturas) << assinaturas.error();
    ASSERT_EQ(assinaturas->size(), 2u);
    EXPECT_EQ((*assinaturas)[1].elemento, "infProt");
    EXPECT_EQ(nfe::teste::validarComXmllint(d.nfeProc, "procNFe_v4.00.xsd").status, 0);
    // Saved where the component keeps its documents, and kept by the authority.
    EXPECT_EQ(d.arquivo, amb.home() / "Notas" / (d.chave + "-nfe.xml"));
    EXPECT_EQ(test::readFile(d.arquivo), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + d.nfeProc);
    EXPECT_TRUE(amb.sim->nfeProc(d.chave).has_value());
    // The component's document took the protocol.
    EXPECT_EQ(comp->NotasFiscais.Items(0).NFe.procNFe.nProt, r.nProt);
    EXPECT_EQ(comp->NotasFiscais.Items(0).XMLOriginal, d.nfeProc);
    EXPECT_EQ(registro.estados, (std::vector{TStatusNFe::stNFeRecepcao, TStatusNFe::stIdle}));
}

// Two NF-e in one lot go asynchronously: 103, then the receipt until it is processed.
TEST_F(Servicos, AsynchronousLotQueriesTheReceiptUntilProcessed) {
    preparar(55);
    const std::string a = assinada(*comp, 1234);
    const std::string b = assinada(*comp, 1235);
    ASSERT_TRUE(comp->NotasFiscais.LoadFromString(a + b).value());
    auto emProcessamento = sefazsim::falha(TipoFalha::EmProcessamento, 2);
    amb.sim->definirFalha(ServicoSim::RetAutorizacao, emProcessamento);
    registro.estados.clear();

    const RetornoAutorizacao r = ws->Envia("0", false, false);
    ASSERT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
    EXPECT_FALSE(r.sincrono);
    EXPECT_EQ(r.nRec.size(), 15u);
    EXPECT_EQ(ws->nRec, r.nRec);
    EXPECT_EQ(r.cStat, 100);
    ASSERT_EQ(r.documentos.size(), 2u);
    EXPECT_TRUE(r.documentos[0].confirmado && r.documentos[1].confirmado);
    EXPECT_EQ(r.chNFe, r.documentos[0].chave);
    // The first wait, then one interval per 105: three receipt queries in all.
    EXPECT_EQ(registro.pausas, (std::vector<std::chrono::milliseconds>{500ms, 1000ms, 1000ms}));
    std::vector<int> recibos;
    for (const auto& p : amb.sim->pedidos()) {
        if (p.servico == ServicoSim::RetAutorizacao) recibos.push_back(p.cStat);
    }
    EXPECT_EQ(recibos, (std::vector{105, 105, 104}));
    EXPECT_EQ(registro.estados,
              (std::vector{TStatusNFe::stNFeRecepcao, TStatusNFe::stNFeRetRecepcao, TStatusNFe::stIdle}));
    const auto pasta = amb.home() / "Notas";
    for (const std::string& nome :
         std::vector<std::string>{"0-env-lot.xml", "0-rec.xml", r.nRec + "-ped-rec.xml", r.nRec + "-pro-rec.xml"})
        EXPECT_TRUE(std::filesystem::exists(pasta / nome)) << nome;
    for (const DocumentoLote& d : r.documentos)
        EXPECT_TRUE(nfe::verificarAssinaturas(test::readFile(d.arquivo)).has_value()) << d.chave;
}

// One document goes synchronously even when the caller asks otherwise: the authority refuses an
// asynchronous single-document lot with 452.
TEST_F(Servicos, SingleDocumentLotIsAlwaysSynchronous) {
    preparar(55);
    ASSERT_TRUE(comp->NotasFiscais.LoadFromString(assinada(*comp, 77)).value());
    const RetornoAutorizacao r = ws->Envia("0", false, false);
    EXPECT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
    EXPECT_TRUE(r.sincrono);
    EXPECT_NE(test::readFile(amb.home() / "Notas/0-env-lot.xml").find("<indSinc>1</indSinc>"), std::string::npos);
}

// What the simulator refuses of lots this program never sends, as the authority would: the flow
// tests can only trust the simulator's "authorized" if it says no where the authority says no.
TEST_F(Servicos, TheSimulatorRefusesTheLotsTheAuthorityRefuses) {
    preparar(55);
    auto semDeclaracao = [](std::string xml) {
        if (xml.starts_with("<?xml")) xml.erase(0, xml.find("?>") + 2);
        return xml;
    };
    const std::string nfe1 = semDeclaracao(assinada(*comp, 61));
    const std::string nfe2 = semDeclaracao(assinada(*comp, 62));
    // Without the tax reform's item group: the normal regime's, and the Simples Nacional's from the
    // day it is required.
    auto semReforma = [](int crt, int dia) {
        return [crt, dia](nfe::TNFe& n) {
            n.Emit.CRT = crt;
            n.Ide.dhEmi = n.Ide.dhSaiEnt = nfe::teste::dataHora(2027, 1, dia, 10, 0, 0);
            for (nfe::TDetCollectionItem& d : n.Det) {
                d.Imposto.IBSCBS.CST.clear();
                if (crt == 1) d.Imposto.ICMS.CSOSN = xml::TCSOSNIcms::csosn102;
            }
            // The Simples Nacional's items carry no ICMS base, so neither do the totals.
            if (crt == 1) n.Total.ICMSTot.vBC = n.Total.ICMSTot.vICMS = {};
        };
    };
    const std::string normalSemGrupo = semDeclaracao(assinada(*comp, 63, 0, semReforma(3, 3)));
    const std::string simplesSemGrupo = semDeclaracao(assinada(*comp, 64, 0, semReforma(1, 4)));
    std::string adulterada = nfe1;
    adulterada.replace(adulterada.find("<xProd>") + 7, 1, "#");
    auto lote = [](const std::string& indSinc, const std::string& notas) {
        return "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote><indSinc>" +
               indSinc + "</indSinc>" + notas + "</enviNFe>";
    };
    const struct {
        const char* caso;
        std::string mensagem;
        int cStat;
    } casos[] = {
        {"one document, asynchronously", lote("0", nfe1), 452},
        {"two documents, synchronously", lote("1", nfe1 + nfe2), 452},
        {"a lot outside the schema", lote("2", nfe1), 215},
        {"a document changed after signing", lote("1", adulterada), 297},
        {"the normal regime without the IBS/CBS group, 1115 in force", lote("1", normalSemGrupo), 1115},
        {"the Simples Nacional without it from 1 January 2027, 1115 in force", lote("1", simplesSemGrupo), 1115},
    };
    amb.sim->definirRejeicaoSemIBSCBS(true);
    TransporteHttps transporte(net::TrustStore::load(amb.home()), [this] { return comp->SSL.certificado(); });
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Chamada chamada;
        chamada.servico = Servico::Autorizacao;
        chamada.url = amb.sim->urlBase() + "/ws/NFeAutorizacao4.asmx";
        chamada.soapAction = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote";
        ParametrosEnvelope envelope;
        envelope.namespaceServico = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4";
        chamada.envelope = montarEnvelope(envelope, c.mensagem);
        const Envio e = transporte.enviar(chamada);
        ASSERT_EQ(static_cast<int>(e.estado), static_cast<int>(EstadoEnvio::Respondido)) << e.erro;
        EXPECT_EQ(amb.sim->pedidos().back().cStat, c.cStat) << amb.sim->pedidos().back().xMotivo;
    }
    EXPECT_EQ(amb.sim->autorizadas(), 0u);
}

// Rejection 1115 was suspended in December 2026 with no new date: by default a document without the
// tax reform's item group goes. The groups' totals without items that carry them (1118), and the
// reverse (1119), are refused all the same; the writer never writes either, so they are cut here
// from a signed document and signed again.
TEST_F(Servicos, WithoutTheReformsGroupsAllOrNothing) {
    preparar(55);
    auto semReforma = [](nfe::TNFe& n) {
        n.Ide.dhEmi = n.Ide.dhSaiEnt = nfe::teste::dataHora(2027, 1, 5, 10, 0, 0);
        for (nfe::TDetCollectionItem& d : n.Det)
            d.Imposto.IBSCBS.CST.clear();
    };
    EXPECT_EQ(ws->autorizar(assinada(*comp, 71, 0, semReforma)).desfecho, Desfecho::Sucesso);

    const std::string comGrupos = assinada(*comp, 72);
    const auto certificado = comp->SSL.certificado();
    ASSERT_TRUE(certificado);
    auto recortar = [&](std::string xml, const std::string& abre, const std::string& fecha) {
        xml.erase(xml.find("<Signature"), xml.find("</Signature>") + 12 - xml.find("<Signature"));
        for (auto a = xml.find(abre); a != std::string::npos; a = xml.find(abre))
            xml.erase(a, xml.find(fecha, a) + fecha.size() - a);
        const auto assinado = nfe::assinarXml(xml, "infNFe", **certificado);
        if (!assinado) throw std::runtime_error(assinado.error());
        return *assinado;
    };
    const struct {
        const char* caso;
        std::string xml;
        int cStat;
    } casos[] = {
        {"totals without the items' groups", recortar(comGrupos, "<IBSCBS>", "</IBSCBS>"), 1118},
        {"the items' groups without the totals", recortar(comGrupos, "<IBSCBSTot>", "</IBSCBSTot>"), 1119},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const RetornoAutorizacao r = ws->autorizar(c.xml);
        EXPECT_EQ(r.desfecho, Desfecho::Recusado) << r.mensagem;
        EXPECT_EQ(r.cStat, c.cStat) << r.mensagem;
    }
    EXPECT_EQ(amb.sim->autorizadas(), 1u);
}

TEST_F(Servicos, ReceiptStillInProcessingAfterTheLastTryIsUncertain) {
    preparar(55);
    ASSERT_TRUE(comp->NotasFiscais.LoadFromString(assinada(*comp, 1) + assinada(*comp, 2)).value());
    amb.sim->definirFalha(ServicoSim::RetAutorizacao, sefazsim::falha(TipoFalha::EmProcessamento, 50));
    const RetornoAutorizacao r = ws->Envia("0", false, false);
    EXPECT_EQ(r.desfecho, Desfecho::Incerto);
    EXPECT_EQ(r.cStat, 105);
    EXPECT_NE(r.mensagem.find(r.nRec), std::string::npos) << r.mensagem;
    // Tentativas 3: the first query and three more.
    EXPECT_EQ(registro.maximoConsultas, 4);
    EXPECT_EQ(registro.pausas.size(), 4u);
    EXPECT_EQ(comp->NotasFiscais.Items(0).NFe.procNFe.nProt, "");
}

TEST_F(Servicos, RejectionsDuplicatesAndTheSameNumberUnderAnotherKey) {
    // A rejection: nothing authorized, nothing kept.
    amb.sim->definirFalha(ServicoSim::Autorizacao, sefazsim::rejeicao(778, "Rejeicao: Informado NCM inexistente"));
    const std::string xml = assinada(*comp, 42);
    const RetornoAutorizacao rejeitada = ws->autorizar(xml);
    EXPECT_EQ(rejeitada.desfecho, Desfecho::Recusado);
    EXPECT_EQ(rejeitada.cStat, 778);
    EXPECT_EQ(rejeitada.mensagem, "Rejeicao: Informado NCM inexistente");
    EXPECT_FALSE(rejeitada.documentos[0].confirmado);
    EXPECT_EQ(amb.sim->autorizadas(), 0u);

    const RetornoAutorizacao primeira = ws->autorizar(xml);
    ASSERT_EQ(primeira.desfecho, Desfecho::Sucesso) << primeira.mensagem;

    // The same document again: 204 with the earlier protocol; a query by key settles it.
    const RetornoAutorizacao duplicada = ws->autorizar(xml);
    EXPECT_EQ(duplicada.desfecho, Desfecho::Recusado);
    EXPECT_EQ(duplicada.cStat, 204);
    EXPECT_NE(duplicada.mensagem.find("Rejeicao: Duplicidade de NF-e [nProt:" + primeira.nProt), std::string::npos)
        << duplicada.mensagem;
    const RetornoConsulta c = ws->consultarProtocolo(primeira.chNFe);
    ASSERT_EQ(c.desfecho, Desfecho::Sucesso) << c.mensagem;
    EXPECT_EQ(c.cStat, 100);
    EXPECT_TRUE(c.confirmada);
    EXPECT_EQ(c.nProt, primeira.nProt);
    // The loaded document (sent again, refused) takes the protocol it already had at the authority.
    EXPECT_EQ(comp->NotasFiscais.Items(0).NFe.procNFe.nProt, primeira.nProt);
    EXPECT_EQ(c.arquivo, primeira.documentos[0].arquivo);
    EXPECT_TRUE(nfe::verificarAssinaturas(test::readFile(c.arquivo)).has_value());

    // Number 42 again under another key (another cNF): 539.
    const RetornoAutorizacao outraChave = ws->autorizar(assinada(*comp, 42, 12121212));
    EXPECT_EQ(outraChave.desfecho, Desfecho::Recusado);
    EXPECT_EQ(outraChave.cStat, 539);
    EXPECT_NE(outraChave.mensagem.find(primeira.chNFe), std::string::npos);
}

// A denial uses the number up: its protocol has a number like an authorization's, the authority
// keeps the document as denied, and sending it again is refused with 205.
TEST_F(Servicos, ADeniedDocumentIsKeptWithItsProtocol) {
    amb.sim->definirFalha(ServicoSim::Autorizacao,
                          sefazsim::rejeicao(302, "Uso Denegado: Irregularidade fiscal do destinatario"));
    const std::string xml = assinada(*comp, 46);
    const RetornoAutorizacao r = ws->autorizar(xml);
    ASSERT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
    EXPECT_EQ(r.cStat, 302);
    EXPECT_EQ(r.mensagem, "Uso Denegado: Irregularidade fiscal do destinatario");
    ASSERT_TRUE(r.documentos[0].confirmado);
    EXPECT_EQ(r.documentos[0].protocolo->nProt.size(), 15u);
    EXPECT_EQ(amb.sim->autorizadas(), 0u);

    const RetornoConsulta c = ws->consultarProtocolo(r.chNFe);
    EXPECT_EQ(c.desfecho, Desfecho::Sucesso) << c.mensagem;
    EXPECT_EQ(c.cStat, 302);
    EXPECT_EQ(c.nProt, r.nProt);

    const RetornoAutorizacao outra = ws->autorizar(xml);
    EXPECT_EQ(outra.desfecho, Desfecho::Recusado);
    EXPECT_EQ(outra.cStat, 205) << outra.mensagem;
    const RetornoEvento e = ws->cancelar(r.chNFe, r.nProt, "Cancelamento por erro de digitacao");
    EXPECT_EQ(e.cStat, 205) << e.mensagem;
    EXPECT_FALSE(amb.sim->cancelada(r.chNFe));
}

TEST_F(Servicos, ProtocolQueryOfUnknownAndInvalidKeys) {
    const std::string base = "3526121234567800019565001000000999140000999";
    const std::string desconhecida = base + std::to_string(nfe::calcularDigitoChave(base));
    const RetornoConsulta r = ws->consultarProtocolo(desconhecida);
    EXPECT_EQ(r.desfecho, Desfecho::Recusado);
    EXPECT_EQ(r.cStat, 217);
    EXPECT_EQ(r.mensagem, "Rejeicao: NF-e nao consta na base de dados da SEFAZ");
    EXPECT_TRUE(std::filesystem::exists(amb.home() / "Notas" / (desconhecida + "-sit.xml")));
    EXPECT_EQ(registro.estados, (std::vector{TStatusNFe::stNFeConsulta, TStatusNFe::stIdle}));

    // A key with a wrong check digit never leaves the program (nor becomes a file name).
    const std::size_t antes = amb.sim->pedidos().size();
    const RetornoConsulta invalida =
        ws->consultarProtocolo("../../" + base + std::to_string((nfe::calcularDigitoChave(base) + 1) % 10));
    EXPECT_EQ(invalida.desfecho, Desfecho::Falha);
    EXPECT_TRUE(invalida.mensagem.starts_with("Chave de acesso inválida: ")) << invalida.mensagem;
    EXPECT_EQ(amb.sim->pedidos().size(), antes);

    nfe::TNFeComponent vazio;
    TWebServices semNada(vazio, {}, registro, amb.relogio);
    EXPECT_EQ(semNada.Consultar().mensagem, "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
}

TEST_F(Servicos, CancellationEventRegisteredQueriedAndRefusedTwice) {
    const RetornoAutorizacao a = ws->autorizar(assinada(*comp, 43));
    ASSERT_EQ(a.desfecho, Desfecho::Sucesso) << a.mensagem;
    registro.estados.clear();

    // The protocol comes from the loaded document.
    const RetornoEvento e = ws->cancelar(a.chNFe, "", "Cupom Cancelado por Desistencia", 2612141030);
    ASSERT_EQ(e.desfecho, Desfecho::Sucesso) << e.mensagem;
    EXPECT_EQ(e.cStat, 128);
    EXPECT_EQ(e.idLote, "2612141030");
    ASSERT_EQ(e.eventos.size(), 1u);
    const RetornoDoEvento& ev = e.eventos[0];
    EXPECT_EQ(ev.cStat, 135);
    EXPECT_TRUE(ev.registrado);
    EXPECT_EQ(ev.nProt.size(), 15u);
    EXPECT_EQ(e.mensagem, "Evento registrado e vinculado a NF-e");
    EXPECT_EQ(ev.arquivo, amb.home() / "Eventos" / ("110111" + a.chNFe + "01-procEventoNFe.xml"));
    const auto assinaturas = nfe::verificarAssinaturas(test::readFile(ev.arquivo));
    ASSERT_TRUE(assinaturas) << assinaturas.error();
    EXPECT_EQ(assinaturas->size(), 2u); // the event and the authority's answer
    EXPECT_EQ(
        nfe::teste::validarComXmllint(ev.procEventoNFe, "procEventoCancNFe_v1.00.xsd", "Evento_Canc_v1.01").status, 0);
    EXPECT_TRUE(amb.sim->cancelada(a.chNFe));
    EXPECT_EQ(ws->EventoNFe.Evento[0].RetInfEvento->cStat, 135);
    EXPECT_EQ(registro.estados, (std::vector{TStatusNFe::stNFeEvento, TStatusNFe::stIdle}));

    // The query sees it cancelled, and the document's XML gets the cancellation.
    const RetornoConsulta c = ws->consultarProtocolo(a.chNFe);
    EXPECT_EQ(c.desfecho, Desfecho::Sucesso);
    EXPECT_EQ(c.cStat, 101);
    EXPECT_TRUE(c.cancelada);
    ASSERT_EQ(c.eventos.size(), 1u);
    EXPECT_EQ(c.eventos[0].nProt, ev.nProt);
    const nfe::NotaFiscal& nota = comp->NotasFiscais.Items(0);
    EXPECT_NE(nota.XMLOriginal.find("<retEvento"), std::string::npos);
    EXPECT_EQ(nota.NFe.retEvento.nProt, ev.nProt);
    EXPECT_EQ(nota.NFe.procNFe.nProt, a.nProt); // the authorization stays
    EXPECT_TRUE(nfe::verificarAssinaturas(test::readFile(c.arquivo)).has_value());

    // Again: the lot is processed, the event refused.
    const RetornoEvento outra = ws->cancelar(a.chNFe, a.nProt, "Cupom Cancelado por Desistencia");
    EXPECT_EQ(outra.desfecho, Desfecho::Recusado);
    EXPECT_EQ(outra.cStat, 573);
    EXPECT_EQ(outra.mensagem, "Rejeicao: Duplicidade de Evento");
}

// 136 registers an event the authority did not bind to its document: the document is not
// cancelled, and the cancellation is refused with that code.
TEST_F(Servicos, ACancellationRegisteredButNotBoundIsRefused) {
    const RetornoAutorizacao a = ws->autorizar(assinada(*comp, 45));
    ASSERT_EQ(a.desfecho, Desfecho::Sucesso) << a.mensagem;
    amb.sim->definirFalha(ServicoSim::Evento, sefazsim::rejeicao(136, "Evento registrado, mas nao vinculado a NF-e"));
    const RetornoEvento e = ws->cancelar(a.chNFe, a.nProt, "Cupom Cancelado por Desistencia");
    EXPECT_EQ(e.desfecho, Desfecho::Recusado);
    EXPECT_EQ(e.cStat, 136);
    ASSERT_EQ(e.eventos.size(), 1u);
    EXPECT_TRUE(e.eventos[0].registrado);
    EXPECT_FALSE(e.eventos[0].vinculado);
    EXPECT_FALSE(amb.sim->cancelada(a.chNFe));
}

TEST_F(Servicos, CancellationWithoutProtocolAsksForItFirst) {
    const RetornoAutorizacao a = ws->autorizar(assinada(*comp, 44));
    ASSERT_EQ(a.desfecho, Desfecho::Sucesso) << a.mensagem;
    comp->NotasFiscais.Clear();
    const std::size_t antes = amb.sim->pedidos().size();
    const RetornoEvento e = ws->cancelar(a.chNFe, "", "Cancelamento por erro de digitacao");
    ASSERT_EQ(e.desfecho, Desfecho::Sucesso) << e.mensagem;
    const auto pedidos = amb.sim->pedidos();
    ASSERT_EQ(pedidos.size(), antes + 2);
    EXPECT_EQ(pedidos[antes].servico, ServicoSim::Consulta);
    EXPECT_EQ(pedidos[antes + 1].servico, ServicoSim::Evento);
    EXPECT_EQ(ws->EventoNFe.Evento[0].InfEvento.detEvento.nProt, a.nProt);

    // What is refused before anything is sent.
    EXPECT_EQ(ws->cancelar(a.chNFe, a.nProt, "curta").mensagem,
              "A justificativa do cancelamento deve ter de 15 a 255 caracteres");
    ws->EventoNFe.Clear();
    EXPECT_EQ(ws->EnviarEvento(1).mensagem, "ERRO: Nenhum Evento adicionado ao Lote");
    for (int i = 0; i < 21; ++i)
        ws->EventoNFe.Add();
    EXPECT_EQ(ws->EnviarEvento(1).mensagem,
              "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");
    ws->EventoNFe.Clear();
    ASSERT_TRUE(comp->NotasFiscais.LoadFromString(assinada(*comp, 45)).value());
    ws->EventoNFe.Add().InfEvento.chNFe = a.chNFe;
    EXPECT_EQ(ws->EnviarEvento(1).mensagem, "Não existe NFe com a chave [" + a.chNFe + "] carregada");
    EXPECT_EQ(amb.sim->pedidos().size(), antes + 2);
}

// An issuer with an alphanumeric CNPJ, for both models: its key carries the letters, and the
// authorization, the query by key and the cancellation (the author's CNPJ, the event's Id, the
// file named by the key) go through as for any other issuer.
TEST_F(Servicos, AnAlphanumericCnpjIssuerIsAuthorizedQueriedAndCancelled) {
    for (const int modelo : {65, 55}) {
        SCOPED_TRACE(modelo);
        preparar(modelo, nfe::teste::certificados().alfa());
        const std::string xml =
            assinada(*comp, 70 + modelo, 0, [](nfe::TNFe& n) { n.Emit.CNPJCPF = "12.ABC.345/01DE-35"; });
        const RetornoAutorizacao a = ws->autorizar(xml);
        ASSERT_EQ(a.desfecho, Desfecho::Sucesso) << a.mensagem;
        EXPECT_EQ(a.chNFe.substr(6, 14), "12ABC34501DE35");
        EXPECT_EQ(amb.sim->pedidos().back().cnpjCertificado, "12ABC34501DE35");

        const RetornoConsulta c = ws->consultarProtocolo(a.chNFe);
        EXPECT_EQ(c.desfecho, Desfecho::Sucesso) << c.mensagem;
        EXPECT_EQ(c.cStat, 100);
        EXPECT_EQ(c.nProt, a.nProt);

        const RetornoEvento e = ws->cancelar(a.chNFe, a.nProt, "Cupom Cancelado por Desistencia");
        ASSERT_EQ(e.desfecho, Desfecho::Sucesso) << e.mensagem;
        ASSERT_EQ(e.eventos.size(), 1u);
        EXPECT_EQ(e.eventos[0].cStat, 135);
        const std::string& evento = ws->EventoNFe.Evento[0].XMLAssinado;
        EXPECT_NE(evento.find("Id=\"ID110111" + a.chNFe + "01\""), std::string::npos) << evento;
        EXPECT_NE(evento.find("<CNPJ>12ABC34501DE35</CNPJ>"), std::string::npos) << evento;
        EXPECT_EQ(e.eventos[0].arquivo, amb.home() / "Eventos" / ("110111" + a.chNFe + "01-procEventoNFe.xml"));
        EXPECT_TRUE(std::filesystem::exists(e.eventos[0].arquivo));
        EXPECT_TRUE(amb.sim->cancelada(a.chNFe));
        EXPECT_TRUE(ws->consultarProtocolo(a.chNFe).cancelada);
    }
}

// Protocols of 17 digits are read and carried into the cancellation, whose 1.00 schema at hand
// still allows only 15: the program does not refuse its own event.
TEST(ServicosProtocolo17, SeventeenDigitProtocolGoesIntoTheEvent) {
    OpcoesAmbiente o;
    o.digitosProtocolo = 17;
    Ambiente amb(o);
    nfe::TNFeComponent comp;
    TConfiguracoesWebServices c;
    amb.configurar(comp, c, 65);
    TWebServices ws(comp, c, semObservador(), amb.relogio);
    const RetornoAutorizacao a = ws.autorizar(assinada(comp, 50));
    ASSERT_EQ(a.desfecho, Desfecho::Sucesso) << a.mensagem;
    EXPECT_EQ(a.nProt.size(), 17u);
    EXPECT_EQ(comp.NotasFiscais.Items(0).NFe.procNFe.nProt, a.nProt);
    const RetornoEvento e = ws.cancelar(a.chNFe, "", "Cupom Cancelado por Desistencia");
    EXPECT_EQ(e.desfecho, Desfecho::Sucesso) << e.mensagem;
    EXPECT_NE(ws.EventoNFe.Evento[0].XMLAssinado.find("<nProt>" + a.nProt + "</nProt>"), std::string::npos);
}

// Each fault of the authority meets a clear error. An authorization that may have been processed
// is uncertain, and the query by key tells what became of it; a status query is simply failed.
struct CasoFalha {
    const char* nome;
    TipoFalha tipo;
    const char* trecho; // in the message
    bool processada;    // the authority authorized the document anyway
};

class FalhasDoServidor : public Servicos, public ::testing::WithParamInterface<CasoFalha> {};

TEST_P(FalhasDoServidor, AuthorizationIsUncertainAndTheQuerySettlesIt) {
    const CasoFalha& caso = GetParam();
    auto f = sefazsim::falha(caso.tipo);
    f.atraso = 3000ms;
    amb.sim->definirFalha(ServicoSim::Autorizacao, f);
    ws->Configuracoes.TimeOut = 1000;
    const std::string xml = assinada(*comp, 60);
    const RetornoAutorizacao r = ws->autorizar(xml);
    EXPECT_EQ(r.desfecho, Desfecho::Incerto) << r.mensagem;
    EXPECT_NE(r.mensagem.find(caso.trecho), std::string::npos) << r.mensagem;
    // One line, and none of what came instead of an answer.
    EXPECT_EQ(r.mensagem.find_first_of("\r\n<"), std::string::npos) << r.mensagem;
    EXPECT_EQ(comp->NotasFiscais.Items(0).NFe.procNFe.nProt, "");

    ws->Configuracoes.TimeOut = 10000;
    const auto chave = nfe::ChaveAcesso::ler(comp->NotasFiscais.Items(0).NFe.infNFe.ID);
    ASSERT_TRUE(chave);
    const RetornoConsulta c = ws->consultarProtocolo(chave->texto());
    if (caso.processada) {
        EXPECT_EQ(c.desfecho, Desfecho::Sucesso) << c.mensagem;
        EXPECT_EQ(c.cStat, 100);
        EXPECT_FALSE(comp->NotasFiscais.Items(0).NFe.procNFe.nProt.empty());
    } else {
        EXPECT_EQ(c.cStat, 217) << c.mensagem;
    }
}

TEST_P(FalhasDoServidor, StatusFailsWithTheSameText) {
    const CasoFalha& caso = GetParam();
    auto f = sefazsim::falha(caso.tipo);
    f.atraso = 3000ms;
    amb.sim->definirFalha(ServicoSim::Status, f);
    ws->Configuracoes.TimeOut = 1000;
    const RetornoStatus r = ws->StatusServico();
    EXPECT_EQ(r.desfecho, Desfecho::Falha) << r.mensagem;
    EXPECT_NE(r.mensagem.find(caso.trecho), std::string::npos) << r.mensagem;
    EXPECT_EQ(registro.linhas.back(), "ERRO: " + r.mensagem);
}

INSTANTIATE_TEST_SUITE_P(
    Sefaz, FalhasDoServidor,
    ::testing::Values(CasoFalha{"Lenta", TipoFalha::Lenta, "Tempo esgotado esperando a resposta de 127.0.0.1:", true},
                      CasoFalha{"SemResposta", TipoFalha::SemResposta, "127.0.0.1:", true},
                      CasoFalha{"Http500", TipoFalha::Http500, "respondeu com o código HTTP 500", false},
                      CasoFalha{"SoapFault", TipoFalha::SoapFault,
                                "recusou a mensagem (SOAP Fault): Erro interno no servidor da SEFAZ", false},
                      CasoFalha{"Lixo", TipoFalha::Lixo, "Erro ao obter resposta do webservice.", true}),
    [](const auto& caso) { return std::string(caso.param.nome); });

TEST_F(Servicos, ServiceStoppedRefusesTheLot) {
    amb.sim->definirFalha(ServicoSim::Autorizacao, sefazsim::falha(TipoFalha::Paralisado108));
    const RetornoAutorizacao r = ws->autorizar(assinada(*comp, 61));
    EXPECT_EQ(r.desfecho, Desfecho::Recusado);
    EXPECT_EQ(r.cStat, 108);
    EXPECT_EQ(r.mensagem, "Servico Paralisado Momentaneamente (curto prazo)");
}

TEST_F(Servicos, IssuerOtherThanTheCertificateHolderIsRefused) {
    const std::string xml = assinada(*comp, 62);        // signed by 12.345.678/0001-95
    preparar(65, nfe::teste::certificados().soCampo()); // connects as 11.222.333/0001-81
    const RetornoAutorizacao r = ws->autorizar(xml);
    EXPECT_EQ(r.desfecho, Desfecho::Recusado);
    EXPECT_EQ(r.cStat, 213);
    EXPECT_EQ(amb.sim->pedidos().back().cnpjCertificado, "11222333000181");
}

TEST_F(Servicos, SavedMessagesAndEnvelopes) {
    ws->Configuracoes.SalvarEnvelope = true;
    amb.relogio.setWallStart(std::chrono::system_clock::now());
    const RetornoStatus r = ws->StatusServico();
    ASSERT_TRUE(r.ok()) << r.mensagem;
    ASSERT_EQ(r.arquivos.size(), 4u);
    const std::string prefixo = r.arquivos[0].filename().string().substr(0, 14);
    std::vector<std::string> nomes;
    for (const auto& a : r.arquivos)
        nomes.push_back(a.filename().string());
    EXPECT_EQ(nomes, (std::vector<std::string>{prefixo + "-ped-sta.xml", prefixo + "-ped-sta-soap.xml",
                                               prefixo + "-sta-soap.xml", prefixo + "-sta.xml"}));
    const std::string pedido = test::readFile(r.arquivos[0]);
    EXPECT_EQ(pedido, "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                      "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");
    // Layout 4.00: no header; the envelope of a message without a signed document is declared UTF-8.
    const std::string envelope = test::readFile(r.arquivos[1]);
    EXPECT_TRUE(envelope.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope ")) << envelope;
    EXPECT_EQ(envelope.find("Header"), std::string::npos);
    EXPECT_NE(envelope.find("<soap12:Body><nfeDadosMsg "
                            "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"><consStatServ"),
              std::string::npos);
    EXPECT_NE(test::readFile(r.arquivos[3]).find("<cStat>107</cStat>"), std::string::npos);
}

// TLS: the program trusts only what its trust store holds, and the server only client
// certificates of its own CA.
TEST(ServicosTls, ServerCertificateTheProgramMustNotTrust) {
    OpcoesAmbiente o;
    o.servidor = "servidor-estranho";
    Ambiente amb(o);
    nfe::TNFeComponent comp;
    TConfiguracoesWebServices c;
    amb.configurar(comp, c, 65);
    TWebServices ws(comp, c, semObservador(), amb.relogio);
    const RetornoStatus r = ws.StatusServico();
    EXPECT_EQ(r.desfecho, Desfecho::Falha);
    EXPECT_NE(
        r.mensagem.find("O certificado do servidor 127.0.0.1:" + std::to_string(amb.sim->porta()) + " não é confiável"),
        std::string::npos)
        << r.mensagem;
    EXPECT_NE(r.mensagem.find("Certificados/confiaveis"), std::string::npos) << r.mensagem;
    EXPECT_TRUE(amb.sim->pedidos().empty());

    // Trusted once the shop puts the CA in its folder.
    test::writeFile(amb.home() / "Certificados/confiaveis/estranha.pem", test::readFile(pki() / "estranha-ca.pem"));
    TWebServices depois(comp, c, semObservador(), amb.relogio);
    EXPECT_EQ(depois.StatusServico().desfecho, Desfecho::Sucesso);
}

TEST(ServicosTls, ClientCertificateTheServerRefuses) {
    Ambiente amb;
    nfe::TNFeComponent comp;
    TConfiguracoesWebServices c;
    amb.configurar(comp, c, 65, pki() / "cliente-estranho.pfx");
    TWebServices ws(comp, c, semObservador(), amb.relogio);
    const RetornoStatus r = ws.StatusServico();
    EXPECT_EQ(r.desfecho, Desfecho::Falha);
    EXPECT_NE(r.mensagem.find("127.0.0.1:" + std::to_string(amb.sim->porta())), std::string::npos) << r.mensagem;
    EXPECT_NE(r.mensagem.find("recusou o certificado digital do emitente"), std::string::npos) << r.mensagem;
    EXPECT_TRUE(amb.sim->pedidos().empty());

    // No certificate configured: nothing leaves the program.
    amb.configurar(comp, c, 65);
    comp.Configuracoes.ArquivoPFX.clear();
    comp.SSL.DescarregarCertificado();
    TWebServices semCertificado(comp, c, semObservador(), amb.relogio);
    EXPECT_EQ(semCertificado.StatusServico().mensagem, "Certificado digital não informado");
}

// SSLType's default names TLS 1.1; the program asks for 1.2 all the same: a current server is
// reached, and one that speaks nothing newer than TLS 1.1 is refused, the host named.
TEST(ServicosTls, SslTypeBelowTls12AsksFor12) {
    for (const int maxima : {12, 11}) {
        SCOPED_TRACE(maxima);
        OpcoesAmbiente o;
        o.tlsMaxima = maxima;
        Ambiente amb(o);
        nfe::TNFeComponent comp;
        TConfiguracoesWebServices c;
        amb.configurar(comp, c, 65);
        c.SSLType = TSSLType::LT_TLSv1_1;
        TWebServices ws(comp, c, semObservador(), amb.relogio);
        const RetornoStatus r = ws.StatusServico();
        if (maxima == 12) {
            EXPECT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
            continue;
        }
        EXPECT_EQ(r.desfecho, Desfecho::Falha);
        EXPECT_NE(r.mensagem.find("Falha na conexão segura (TLS) com 127.0.0.1:" + std::to_string(amb.sim->porta())),
                  std::string::npos)
            << r.mensagem;
        EXPECT_NE(r.mensagem.find("não aceitou TLS 1.2 ou mais novo"), std::string::npos) << r.mensagem;
        EXPECT_TRUE(amb.sim->pedidos().empty());
    }
}

// The server itself refuses a connection that brings no client certificate.
TEST(ServicosTls, ServerRefusesAConnectionWithoutClientCertificate) {
    Ambiente amb;
    CURL* curl = curl_easy_init();
    const std::string url = amb.sim->urlBase() + "/ws/NFeStatusServico4.asmx";
    const std::string ca = (pki() / "ca.pem").string();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "<x/>");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    EXPECT_NE(rc, CURLE_OK);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(amb.sim->pedidos().empty());
}
} // namespace
} // namespace quillet::sefaz::teste
