// Status 120, "autorizado com alertas": the authority authorizes the document and tells the issuer
// something in its protocol. The document is authorized as with 100, by every route that decides
// it (the synchronous lot, the receipt of an asynchronous one, the query by key), and the alerts
// reach the caller in the authority's order.
#include "Apoio.h"

#include "nfe/Assinador.h"

namespace quillet::sefaz::teste {
namespace {

using sefazsim::ServicoSim;

struct CasoAlertas {
    const char* nome;
    int modelo;
    bool lote;                            // two NF-e in one asynchronous lot, judged by the receipt
    std::vector<sefazsim::Alerta> falha;  // the alerts scripted; empty: the simulator's own two
    std::vector<int> codigos;             // the alerts' codes read, in order
    std::vector<std::string> textos = {}; // their texts, when the case names them
};

void PrintTo(const CasoAlertas& c, std::ostream* os) {
    *os << c.nome;
}

const CasoAlertas kCasos[] = {
    {"SynchronousNfce", 65, false, {{101, "Texto um"}, {102, "Texto dois"}}, {101, 102}, {"Texto um", "Texto dois"}},
    {"SynchronousNfe", 55, false, {{7, "Alerta: so um"}}, {7}, {"Alerta: so um"}},
    {"ReceiptOfAnNfeLot", 55, true, {{101, "Texto um"}, {102, "Texto dois"}}, {101, 102}, {"Texto um", "Texto dois"}},
    {"TheSimulatorsOwnTwo", 65, false, {}, {101, 102}},
};

class AutorizadoComAlertas : public ::testing::TestWithParam<CasoAlertas> {};

TEST_P(AutorizadoComAlertas, IsAnAuthorizationCarryingTheAlertsInOrder) {
    const CasoAlertas& caso = GetParam();
    Ambiente amb;
    nfe::TNFeComponent comp;
    TConfiguracoesWebServices c;
    amb.configurar(comp, c, caso.modelo);
    TWebServices ws(comp, c, semObservador(), amb.relogio);
    amb.sim->definirFalha(ServicoSim::Autorizacao, sefazsim::comAlertas(caso.falha));

    RetornoAutorizacao r;
    if (caso.lote) {
        const std::string a = assinada(comp, 501);
        const std::string b = assinada(comp, 502);
        ASSERT_TRUE(comp.NotasFiscais.LoadFromString(a + b).value());
        r = ws.Envia("7", false, false);
        EXPECT_FALSE(r.sincrono);
    } else {
        r = ws.autorizar(assinada(comp, 501));
        EXPECT_TRUE(r.sincrono);
    }
    ASSERT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
    EXPECT_EQ(r.cStat, 120);
    ASSERT_EQ(r.documentos.size(), caso.lote ? 2u : 1u);

    for (const DocumentoLote& d : r.documentos) {
        SCOPED_TRACE(d.chave);
        ASSERT_TRUE(d.confirmado);
        ASSERT_TRUE(d.protocolo.has_value());
        const Protocolo& p = *d.protocolo;
        EXPECT_EQ(p.cStat, 120);
        EXPECT_EQ(p.xMotivo, "Autorizado o uso da NF-e com alertas");
        std::vector<int> lidos;
        std::vector<std::string> textos;
        for (const Alerta& a : p.alertas) {
            lidos.push_back(a.cMsg);
            textos.push_back(a.xMsg);
        }
        EXPECT_EQ(lidos, caso.codigos);
        if (!caso.textos.empty()) {
            EXPECT_EQ(textos, caso.textos);
        }
        ASSERT_FALSE(p.alertas.empty());
        EXPECT_EQ(p.cMsg, p.alertas.front().cMsg);
        EXPECT_EQ(p.xMsg, p.alertas.front().xMsg);
        // The nfeProc holds the alerts in the authority's signed protocol, and is saved as any other.
        EXPECT_NE(d.nfeProc.find("<cMsg>" + std::to_string(caso.codigos.front()) + "</cMsg>"), std::string::npos);
        const auto assinaturas = nfe::verificarAssinaturas(d.nfeProc);
        ASSERT_TRUE(assinaturas) << assinaturas.error();
        EXPECT_EQ(assinaturas->size(), 2u);
        EXPECT_EQ(test::readFile(d.arquivo), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + d.nfeProc);
    }
    EXPECT_EQ(amb.sim->autorizadas(), r.documentos.size());

    // Asked later by its key, the authority answers the same protocol: authorized, the same alerts.
    for (const DocumentoLote& d : r.documentos) {
        SCOPED_TRACE(d.chave);
        nfe::TNFeComponent outro;
        TConfiguracoesWebServices co;
        amb.configurar(outro, co, caso.modelo);
        TWebServices consulta(outro, co, semObservador(), amb.relogio);
        const RetornoConsulta q = consulta.consultarProtocolo(d.chave);
        ASSERT_EQ(q.desfecho, Desfecho::Sucesso) << q.mensagem;
        EXPECT_EQ(q.cStat, 120);
        EXPECT_TRUE(q.confirmada);
        EXPECT_FALSE(q.cancelada);
        ASSERT_TRUE(q.protocolo.has_value());
        EXPECT_EQ(q.protocolo->nProt, d.protocolo->nProt);
        EXPECT_EQ(q.protocolo->alertas, d.protocolo->alertas);
    }
}

INSTANTIATE_TEST_SUITE_P(Alertas, AutorizadoComAlertas, ::testing::ValuesIn(kCasos),
                         [](const auto& caso) { return std::string(caso.param.nome); });

// A document authorized with alerts is authorized everywhere after: a till that lost the answer
// settles it by the key (the loaded document takes the protocol and is saved), and it is
// cancelled like any other.
TEST(AlertasDepois, TheDocumentIsSettledByItsKeyAndCancelled) {
    Ambiente amb;
    nfe::TNFeComponent comp;
    TConfiguracoesWebServices c;
    amb.configurar(comp, c, 65);
    const std::string xml = assinada(comp, 77);
    amb.sim->definirFalha(ServicoSim::Autorizacao, sefazsim::comAlertas({{101, "Texto um"}, {102, "Texto dois"}}));
    std::string chave, nProt;
    {
        TWebServices ws(comp, c, semObservador(), amb.relogio);
        const RetornoAutorizacao r = ws.autorizar(xml);
        ASSERT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
        chave = r.chNFe;
        nProt = r.nProt;
    }
    nfe::TNFeComponent outro;
    TConfiguracoesWebServices co;
    amb.configurar(outro, co, 65);
    outro.Configuracoes.PathSalvar = amb.dir / "outro";
    ASSERT_TRUE(outro.NotasFiscais.LoadFromString(xml).value());
    TWebServices ws(outro, co, semObservador(), amb.relogio);
    const RetornoConsulta q = ws.Consultar();
    ASSERT_EQ(q.desfecho, Desfecho::Sucesso) << q.mensagem;
    EXPECT_EQ(q.cStat, 120);
    EXPECT_EQ(outro.NotasFiscais.Items(0).NFe.procNFe.nProt, nProt);
    ASSERT_FALSE(q.arquivo.empty()) << "the loaded document takes the protocol and is saved";
    EXPECT_NE(test::readFile(q.arquivo).find("<xMsg>Texto dois</xMsg>"), std::string::npos);

    const RetornoEvento e = ws.cancelar(chave, nProt, "Cancelamento por erro de digitacao do operador");
    ASSERT_EQ(e.desfecho, Desfecho::Sucesso) << e.mensagem;
    ASSERT_EQ(e.eventos.size(), 1u);
    EXPECT_EQ(e.eventos[0].cStat, 135);
    EXPECT_TRUE(amb.sim->cancelada(chave));
}

// What the layer reads of a protocol's alerts, whatever the answer holds: each text on one line,
// at most 200 characters, at most five alerts.
TEST(AlertasLeitura, TextsOnOneLineAtMostFiveOfThem) {
    Ambiente amb;
    nfe::TNFeComponent comp;
    TConfiguracoesWebServices c;
    amb.configurar(comp, c, 65);
    TWebServices ws(comp, c, semObservador(), amb.relogio);
    const std::string longo(250, 'x');
    amb.sim->definirFalha(ServicoSim::Autorizacao, sefazsim::comAlertas({{1, "linha um\nlinha\tdois\u0085fim"},
                                                                         {2, longo},
                                                                         {3, "tres"},
                                                                         {4, "quatro"},
                                                                         {5, "cinco"},
                                                                         {6, "seis"}}));
    const RetornoAutorizacao r = ws.autorizar(assinada(comp, 88));
    ASSERT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
    const Protocolo& p = *r.documentos.at(0).protocolo;
    ASSERT_EQ(p.alertas.size(), 5u);
    EXPECT_EQ(p.alertas[0], (Alerta{1, "linha um linha dois fim"}));
    EXPECT_EQ(p.alertas[1], (Alerta{2, std::string(200, 'x')}));
    EXPECT_EQ(p.alertas[4], (Alerta{5, "cinco"}));
    EXPECT_EQ(p.xMsg, "linha um linha dois fim");
    // The protocol's bytes stay as the authority wrote them.
    EXPECT_NE(p.xml.find(longo), std::string::npos);
    EXPECT_NE(p.xml.find("<cMsg>6</cMsg>"), std::string::npos);
}

// The alerts of `--falha autorizacao:alerts:N:VALOR`, as a person types them.
TEST(AlertasDoSimulador, TheFaultsValue) {
    using sefazsim::lerAlertas;
    const auto dois = lerAlertas("101=Texto um|102=Texto dois");
    ASSERT_TRUE(dois.has_value());
    ASSERT_EQ(dois->size(), 2u);
    EXPECT_EQ((*dois)[0].cMsg, 101);
    EXPECT_EQ((*dois)[1].xMsg, "Texto dois");
    const auto igual = lerAlertas("7=a=b");
    ASSERT_TRUE(igual.has_value());
    EXPECT_EQ(igual->front().xMsg, "a=b");
    EXPECT_EQ(lerAlertas("1=a|2=b|3=c|4=d|5=e")->size(), 5u);
    const std::vector<std::string> errados = {"",
                                              "101",
                                              "=texto",
                                              "12345=texto",
                                              "1=",
                                              "a=texto",
                                              "1=a|",
                                              "1=a||2=b",
                                              "1=a|2=b|3=c|4=d|5=e|6=f",
                                              "1=" + std::string(201, 'x')};
    for (const std::string& errado : errados)
        EXPECT_FALSE(lerAlertas(errado).has_value()) << errado;
}

} // namespace
} // namespace quillet::sefaz::teste
