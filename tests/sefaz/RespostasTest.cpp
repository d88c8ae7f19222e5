// The layer's own rules, with a transport that answers what each test scripts: envelopes, versions,
// answers in other shapes, the lot rules and what the Integrador route is handed.
#include "Apoio.h"

#include "base/Base64.h"
#include "sefaz/Envelope.h"

#include <functional>

namespace quillet::sefaz::teste {
namespace {

class TransporteRoteirizado final : public Transporte {
public:
    std::function<Envio(const Chamada&)> responder;
    std::vector<Chamada> chamadas;

    Envio enviar(const Chamada& c) override {
        chamadas.push_back(c);
        return responder(c);
    }
};

Envio respondido(std::string corpo, long status = 200) {
    Envio e;
    e.estado = EstadoEnvio::Respondido;
    e.statusHttp = status;
    e.resposta = std::move(corpo);
    return e;
}

std::string soap(std::string_view mensagem) {
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/X\">" +
           std::string(mensagem) + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// An answer to a synchronous lot of one document: 104 and its protocol.
std::string retEnvi(const std::string& chave, const std::string& digVal, int cStat = 100) {
    return "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
           "<verAplic>T</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
           "<dhRecbto>2026-12-15T10:15:01-03:00</dhRecbto><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb>"
           "<verAplic>T</verAplic><chNFe>" +
           chave + "</chNFe><dhRecbto>2026-12-15T10:15:01-03:00</dhRecbto><nProt>135260000000042</nProt><digVal>" +
           digVal + "</digVal><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></retEnviNFe>";
}

class Respostas : public ::testing::Test {
protected:
    void SetUp() override {
        nfe::teste::configurar(comp, 65, pasta / "Notas");
        cfg.UF = "SP";
        cfg.PastaPrograma = pasta / "home";
        auto t = std::make_unique<TransporteRoteirizado>();
        transporte = t.get();
        ws = std::make_unique<TWebServices>(comp, cfg, registro, relogio);
        ws->definirTransporte(std::move(t));
    }

    // The key and digest of a signed document put in the component's list.
    std::pair<std::string, std::string> carregar(int nNF) {
        const std::string xml = assinada(comp, nNF);
        EXPECT_TRUE(comp.NotasFiscais.LoadFromString(xml).value());
        const nfe::NotaFiscal& n = comp.NotasFiscais.Items(comp.NotasFiscais.Count() - 1);
        return {n.NFe.infNFe.ID.substr(3), n.NFe.signature.DigestValue};
    }

    test::TempDir pasta;
    test::FakeClock relogio;
    Registro registro;
    nfe::TNFeComponent comp;
    TConfiguracoesWebServices cfg;
    TransporteRoteirizado* transporte = nullptr;
    std::unique_ptr<TWebServices> ws;
};

// Answers in the shapes authorities use: prefixes on every element, the message as escaped text
// inside the wrapper, an older wrapper name, and no envelope at all.
TEST_F(Respostas, AnswerMessageFoundWhateverItsShape) {
    const std::string mensagem = "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                 "<tpAmb>2</tpAmb><verAplic>T</verAplic><cStat>107</cStat><xMotivo>Servico em "
                                 "Operacao</xMotivo><cUF>35</cUF><dhRecbto>2026-12-15T10:00:00-03:00</dhRecbto>"
                                 "<tMed>3</tMed></retConsStatServ>";
    const std::string prefixado =
        "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><w:nfeResultMsg "
        "xmlns:w=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"><n:retConsStatServ "
        "xmlns:n=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><n:tpAmb>2</n:tpAmb><n:verAplic>T</n:verAplic>"
        "<n:cStat>107</n:cStat><n:xMotivo>Servico em Operacao</n:xMotivo><n:cUF>35</n:cUF>"
        "<n:dhRecbto>2026-12-15T10:00:00-03:00</n:dhRecbto><n:tMed>3</n:tMed></n:retConsStatServ></w:nfeResultMsg>"
        "</env:Body></env:Envelope>";
    std::string escapado = mensagem;
    for (std::size_t p = 0; (p = escapado.find('<', p)) != std::string::npos;)
        escapado.replace(p, 1, "&lt;");
    const std::string comoTexto = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                  "<soap:Body><nfeStatusServicoNF2Result xmlns=\"x\">" +
                                  escapado + "</nfeStatusServicoNF2Result></soap:Body></soap:Envelope>";
    for (const std::string& resposta : {soap(mensagem), prefixado, comoTexto, "<?xml version=\"1.0\"?>" + mensagem}) {
        SCOPED_TRACE(resposta);
        transporte->responder = [&](const Chamada&) { return respondido(resposta); };
        const RetornoStatus r = ws->StatusServico();
        EXPECT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
        EXPECT_EQ(r.cStat, 107);
        EXPECT_EQ(r.tMed, 3);
        EXPECT_NE(r.xmlRetorno.find("retConsStatServ"), std::string::npos);
    }
}

// The envelope carries a header only up to layout 3.10; the service version comes from the
// request's schema file, the authorization's Integrador data from the document.
TEST_F(Respostas, EnvelopeHeaderVersionsAndIntegradorParameters) {
    transporte->responder = [](const Chamada&) { return respondido("<x/>"); };
    (void)ws->StatusServico();
    ASSERT_EQ(transporte->chamadas.size(), 1u);
    const Chamada& quatro = transporte->chamadas[0];
    EXPECT_EQ(quatro.url, "https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeStatusServico4.asmx");
    EXPECT_EQ(quatro.soapAction, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
    EXPECT_EQ(quatro.envelope.find("Header"), std::string::npos);
    EXPECT_EQ(quatro.metodoIntegrador, "NfeStatusServico2Soap12");
    EXPECT_EQ(quatro.parametrosIntegrador,
              (std::vector<std::pair<std::string, std::string>>{{"versaoDados", "4.00"}, {"cUF", "35"}}));

    // Layout 3.10 with a table whose SP section lists the service for 3.10 only: the 3.10 endpoint,
    // and a header with the state and the version.
    test::writeFile(cfg.PastaPrograma / "NFeServicos.ini",
                    "[NFCe_SP_H]\r\nNfeStatusServico_3.10=https://sp.test/status310\r\n"
                    "NfeStatusServico_4.00=\r\n");
    ws->Configuracoes.PastaPrograma = cfg.PastaPrograma;
    comp.Configuracoes.VersaoDF = base::Money::fromRaw(31000);
    (void)ws->StatusServico();
    const Chamada& tres = transporte->chamadas[1];
    EXPECT_EQ(tres.url, "https://sp.test/status310");
    EXPECT_NE(tres.envelope.find(
                  "<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                  "NFeStatusServico4\"><cUF>35</cUF><versaoDados>3.10</versaoDados></nfeCabecMsg></soap12:Header>"),
              std::string::npos)
        << tres.envelope;

    // The authorization: the document's key, issue date-time and total, the layout's version.
    comp.Configuracoes.VersaoDF = base::Money::fromRaw(40000);
    std::filesystem::remove(cfg.PastaPrograma / "NFeServicos.ini");
    const auto [chave, digest] = carregar(42);
    (void)ws->Envia("1", true, false);
    const Chamada& lote = transporte->chamadas.back();
    EXPECT_EQ(lote.metodoIntegrador, "NfeAutorizacaoLote12");
    EXPECT_EQ(lote.parametrosIntegrador,
              (std::vector<std::pair<std::string, std::string>>{{"versaoDados", "4.00"},
                                                                {"cUF", "35"},
                                                                {"NumeroNFCe", chave},
                                                                {"DataHoraNFCeGerado", "20261215101500"},
                                                                {"ValorNFCe", "14.00"}}));
    // A signed document's envelope has no declaration in front: its bytes are what was signed.
    EXPECT_TRUE(lote.envelope.starts_with("<soap12:Envelope ")) << lote.envelope.substr(0, 60);
}

// What the transport is asked for: TLS 1.2 at least whatever SSLType says, 1.3 when it says so.
TEST_F(Respostas, EveryCallAsksForTls12OrNewer) {
    transporte->responder = [](const Chamada&) { return respondido("<x/>"); };
    for (const auto& [tipo, minima] : {std::pair{TSSLType::LT_TLSv1_1, 12},
                                       {TSSLType::LT_TLSv1, 12},
                                       {TSSLType::LT_all, 12},
                                       {TSSLType::LT_TLSv1_3, 13}}) {
        ws->Configuracoes.SSLType = tipo;
        (void)ws->StatusServico();
        EXPECT_EQ(transporte->chamadas.back().tlsMinima, minima) << static_cast<int>(tipo);
    }
}

TEST_F(Respostas, ProtocolWithAnotherDigestIsNotTakenAsThisDocuments) {
    const auto [chave, digest] = carregar(42);
    transporte->responder = [&](const Chamada&) {
        return respondido(soap(retEnvi(chave, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=")));
    };
    const RetornoAutorizacao r = ws->Envia("1", true, false);
    EXPECT_EQ(r.desfecho, Desfecho::Incerto);
    EXPECT_EQ(r.mensagem, "DigestValue do documento " + chave + " não confere.");
    EXPECT_TRUE(comp.NotasFiscais.Items(0).NFe.procNFe.nProt.empty());

    transporte->responder = [&](const Chamada&) { return respondido(soap(retEnvi(chave, digest))); };
    const RetornoAutorizacao ok = ws->Envia("1", true, false);
    EXPECT_EQ(ok.desfecho, Desfecho::Sucesso) << ok.mensagem;
    EXPECT_EQ(ok.nProt, "135260000000042");
}

// Answers that judge nothing of the document: the lot is uncertain, so the workflow asks the
// authority by the key and never gives the number back. The message is one line with the
// authority's status and reason, never the answer; the log gets a short excerpt of it.
TEST_F(Respostas, AnswersThatJudgeNothingOfTheDocumentLeaveItUncertain) {
    const auto [chave, digest] = carregar(42);
    auto protocolo = [&](const std::string& cStat, const std::string& nProt = "135260000000042") {
        return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>T</verAplic><chNFe>" + chave +
               "</chNFe><dhRecbto>2026-12-15T10:15:01-03:00</dhRecbto><nProt>" + nProt + "</nProt><digVal>" + digest +
               "</digVal><cStat>" + cStat + "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
    };
    auto lote = [](const std::string& cStat, const std::string& protocolos) {
        return soap("<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                    "<verAplic>T</verAplic><cStat>" +
                    cStat +
                    "</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                    "<dhRecbto>2026-12-15T10:15:01-03:00</dhRecbto>" +
                    protocolos + "</retEnviNFe>");
    };
    const struct {
        const char* caso;
        std::string resposta;
        std::string mensagem;
    } casos[] = {
        {"a lot processed without the document's protocol", lote("104", ""),
         "A SEFAZ não devolveu o protocolo do documento " + chave + " (cStat 104: Lote processado)"},
        {"a protocol whose status reads 0", lote("104", protocolo("0")),
         "Código de status inválido no protocolo do documento " + chave + " (cStat 0: Autorizado o uso da NF-e)"},
        {"an authorization of a 16-digit number", lote("104", protocolo("100", "1352600000000420")),
         "Número de protocolo (nProt) ausente ou inválido no protocolo do documento " + chave +
             " (cStat 100: Autorizado o uso da NF-e)"},
        {"two protocols of the document", lote("104", protocolo("100") + protocolo("539")),
         "A resposta traz mais de um protocolo para o documento " + chave},
        {"a lot status that is no number", lote("1O4", protocolo("100")),
         "Erro ao obter resposta do webservice. (cStat 1O4: Lote processado)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        transporte->responder = [&](const Chamada&) { return respondido(c.resposta); };
        {
            std::lock_guard trava(registro.m);
            registro.linhas.clear();
        }
        const RetornoAutorizacao r = ws->Envia("1", true, false);
        EXPECT_EQ(r.desfecho, Desfecho::Incerto);
        EXPECT_EQ(r.mensagem, c.mensagem);
        EXPECT_LE(r.documentos.size(), 1u);
        for (const DocumentoLote& d : r.documentos) {
            EXPECT_FALSE(d.protocolo.has_value());
            EXPECT_FALSE(d.confirmado);
        }
        EXPECT_TRUE(comp.NotasFiscais.Items(0).NFe.procNFe.nProt.empty());
        std::lock_guard trava(registro.m);
        EXPECT_EQ(registro.linhas.back(), "ERRO: " + c.mensagem);
    }
    // The unreadable status's answer reached the log as an excerpt of one line.
    std::lock_guard trava(registro.m);
    ASSERT_GE(registro.linhas.size(), 2u);
    const std::string& trecho = registro.linhas[registro.linhas.size() - 2];
    EXPECT_TRUE(trecho.starts_with("Trecho da resposta recebida: <retEnviNFe ")) << trecho;
    EXPECT_EQ(trecho.size(), std::string("Trecho da resposta recebida: ").size() + 200);
}

// The reasons and faults of the authority reach messages on one line of at most 255 characters;
// an HTTP error's page reaches only the log.
TEST_F(Respostas, TextsOfTheAnswerReachTheMessageOnOneLine) {
    const auto [chave, digest] = carregar(42);
    const std::string longo = "Rejeicao: Informado NCM inexistente\r\n\t[nItem:1]" + std::string(400, 'x');
    std::string rejeicao = retEnvi(chave, digest, 778);
    rejeicao.replace(rejeicao.find("Autorizado o uso da NF-e"), 24, longo);
    rejeicao.replace(rejeicao.find("<nProt>"), rejeicao.find("<digVal>") - rejeicao.find("<nProt>"), "");
    transporte->responder = [&](const Chamada&) { return respondido(soap(rejeicao)); };
    const RetornoAutorizacao r = ws->Envia("1", true, false);
    EXPECT_EQ(r.desfecho, Desfecho::Recusado) << r.mensagem;
    EXPECT_EQ(r.cStat, 778);
    // CR LF is LF once parsed: each control character one space.
    EXPECT_TRUE(r.mensagem.starts_with("Rejeicao: Informado NCM inexistente  [nItem:1]xxx")) << r.mensagem;
    EXPECT_EQ(r.mensagem.size(), 255u);
    ASSERT_TRUE(r.documentos[0].protocolo.has_value());
    EXPECT_EQ(r.documentos[0].protocolo->xMotivo, r.mensagem);

    const std::string pagina = "<html><body>\r\n<h1>500</h1>" + std::string(5000, 'y') + "</body></html>";
    transporte->responder = [&](const Chamada&) { return respondido(pagina, 500); };
    const RetornoAutorizacao http = ws->Envia("1", true, false);
    EXPECT_EQ(http.desfecho, Desfecho::Incerto);
    EXPECT_EQ(http.mensagem, "O servidor homologacao.nfce.fazenda.sp.gov.br respondeu com o código HTTP 500");
    std::lock_guard trava(registro.m);
    EXPECT_NE(std::find(registro.linhas.begin(), registro.linhas.end(),
                        "Trecho da resposta recebida: <html><body>  <h1>500</h1>" + std::string(174, 'y')),
              registro.linhas.end());
}

// Alerts as an answer may pair them: a text without its code, a code that is no number; an
// answer of 100 with a message is read the same way.
TEST_F(Respostas, AlertsArePairedInTheirOrder) {
    const auto [chave, digest] = carregar(42);
    const struct {
        const char* caso;
        int cStat;
        std::string pares;
        std::vector<Alerta> alertas;
    } casos[] = {
        {"two pairs",
         120,
         "<cMsg>101</cMsg><xMsg>Um</xMsg><cMsg>102</cMsg><xMsg>Dois</xMsg>",
         {{101, "Um"}, {102, "Dois"}}},
        {"a text without its code",
         120,
         "<xMsg>Sem codigo</xMsg><cMsg>7</cMsg><xMsg>Sete</xMsg>",
         {{0, "Sem codigo"}, {7, "Sete"}}},
        {"a code that is no number, and one without text",
         120,
         "<cMsg>1O1</cMsg><xMsg>Letra</xMsg><cMsg>9</cMsg>",
         {{0, "Letra"}, {9, ""}}},
        {"an authorization of 100 with the layout's one message",
         100,
         "<cMsg>5</cMsg><xMsg>Aviso</xMsg>",
         {{5, "Aviso"}}},
        {"none", 120, "", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::string resposta = retEnvi(chave, digest, c.cStat);
        resposta.insert(resposta.find("</infProt>"), c.pares);
        transporte->responder = [&](const Chamada&) { return respondido(soap(resposta)); };
        const RetornoAutorizacao r = ws->Envia("1", true, false);
        ASSERT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
        EXPECT_EQ(r.cStat, c.cStat);
        ASSERT_TRUE(r.documentos[0].protocolo.has_value());
        const Protocolo& p = *r.documentos[0].protocolo;
        EXPECT_EQ(p.alertas, c.alertas);
        EXPECT_EQ(p.cMsg, c.alertas.empty() ? 0 : c.alertas.front().cMsg);
        EXPECT_EQ(p.xMsg, c.alertas.empty() ? "" : c.alertas.front().xMsg);
        comp.NotasFiscais.Clear();
        carregar(42);
    }
}

TEST_F(Respostas, LotLimitsAndTheZippedLot) {
    transporte->responder = [](const Chamada&) { return respondido("<x/>"); };
    EXPECT_EQ(ws->Enviar("1", true, false).mensagem, "ERRO: Nenhuma NF-e adicionada ao Lote");
    for (int i = 0; i < 51; ++i)
        comp.NotasFiscais.Add();
    EXPECT_EQ(ws->Enviar("1", true, false).mensagem,
              "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51");
    EXPECT_TRUE(transporte->chamadas.empty());
    comp.NotasFiscais.Clear();

    // A document past 500 KB goes nowhere.
    const auto [chave, digest] = carregar(42);
    nfe::NotaFiscal& n = comp.NotasFiscais.Items(0);
    n.XMLAssinado.insert(n.XMLAssinado.find("</infNFe>"), std::string(520000, ' '));
    const RetornoAutorizacao grande = ws->Envia("1", true, false);
    EXPECT_EQ(grande.desfecho, Desfecho::Falha);
    EXPECT_TRUE(grande.mensagem.starts_with("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 51"))
        << grande.mensagem;
    EXPECT_TRUE(transporte->chamadas.empty());

    // Zipped: gzip in Base64 inside nfeDadosMsgZip, under the Zip operation.
    comp.NotasFiscais.Clear();
    (void)carregar(43);
    (void)ws->Envia("7", true, true);
    ASSERT_EQ(transporte->chamadas.size(), 1u);
    const Chamada& c = transporte->chamadas[0];
    EXPECT_EQ(c.soapAction, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLoteZip");
    const std::size_t a = c.envelope.find("<nfeDadosMsgZip ");
    ASSERT_NE(a, std::string::npos);
    const std::size_t ini = c.envelope.find('>', a) + 1;
    const auto bytes = base::decodeBase64(c.envelope.substr(ini, c.envelope.find("</nfeDadosMsgZip>") - ini));
    ASSERT_TRUE(bytes);
    const auto xml = gunzip(*bytes);
    ASSERT_TRUE(xml);
    EXPECT_TRUE(xml->starts_with("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>7"
                                 "</idLote><indSinc>1</indSinc><NFe "));
}

// A receipt number comes from outside: it names files only through safe characters, and a
// non-numeric one is never sent back.
TEST_F(Respostas, ReceiptFromTheAnswerCannotLeaveTheSaveFolder) {
    comp.Configuracoes.ModeloDF = 55;
    transporte->responder = [](const Chamada&) {
        return respondido(soap("<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
                               "</tpAmb><verAplic>T</verAplic><cStat>103</cStat><xMotivo>Lote recebido</xMotivo>"
                               "<cUF>35</cUF><dhRecbto>2026-12-15T10:00:00-03:00</dhRecbto><infRec><nRec>../../x"
                               "</nRec><tMed>1</tMed></infRec></retEnviNFe>"));
    };
    const std::string a = assinada(comp, 1);
    const std::string b = assinada(comp, 2);
    ASSERT_TRUE(comp.NotasFiscais.LoadFromString(a + b).value());
    const RetornoAutorizacao r = ws->Envia("0", false, false);
    EXPECT_EQ(r.desfecho, Desfecho::Incerto); // the lot was received
    EXPECT_EQ(r.mensagem, "Número de recibo inválido: ../../x");
    EXPECT_EQ(transporte->chamadas.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(pasta / "Notas/0-rec.xml"));
    for (const auto& e : std::filesystem::directory_iterator(pasta.path()))
        EXPECT_NE(e.path().filename(), "x-pro-rec.xml");
}

TEST_F(Respostas, StatusAdjustsTheFirstWaitAndContingencyPicksTheSvc) {
    ws->Configuracoes.AjustaAguardaConsultaRet = true;
    transporte->responder = [](const Chamada&) {
        return respondido(soap("<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                               "<tpAmb>2</tpAmb><verAplic>T</verAplic><cStat>107</cStat><xMotivo>Servico em Operacao"
                               "</xMotivo><cUF>35</cUF><dhRecbto>2026-12-15T10:00:00-03:00</dhRecbto><tMed>7</tMed>"
                               "</retConsStatServ>"));
    };
    EXPECT_TRUE(ws->StatusServico().ok());
    EXPECT_EQ(ws->Configuracoes.AguardarConsultaRet, 7000);

    comp.Configuracoes.ModeloDF = 55;
    comp.Configuracoes.FormaEmissao = 6;
    EXPECT_EQ(ws->endereco(Servico::Autorizacao)->url,
              "https://hom.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx");
    comp.Configuracoes.FormaEmissao = 7;
    EXPECT_EQ(ws->endereco(Servico::Autorizacao)->secao, "NFe_SVC-RS_H");
    // Layout 2.00 against a table of 4.00 services: the rule's own error, naming the section.
    comp.Configuracoes.FormaEmissao = 1;
    comp.Configuracoes.VersaoDF = base::Money::fromRaw(20000);
    EXPECT_EQ(ws->StatusServico().mensagem, "URL para o serviço \"NfeStatusServico\" não encontrada na sessão "
                                            "\"NFe_SP_H\" no arquivo \"NFeServicos.ini\"");
    ws->Configuracoes.UF = "";
    EXPECT_EQ(ws->StatusServico().mensagem, "URL não definida para: TNFeStatusServico");
}

} // namespace
} // namespace quillet::sefaz::teste
