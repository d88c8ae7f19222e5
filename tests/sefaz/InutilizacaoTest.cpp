// Number voiding (inutNFe) against the simulated authority over TLS with the client certificate.
// The request is written here by hand and signed by the document layer's signer; the simulator
// judges it on its own reading: schema, signature, the state's rule, the ranges it already voided
// and the numbers documents used.
#include "Apoio.h"

#include "sefaz/Envelope.h"
#include "sefaz/TransporteHttps.h"

#include "nfe/Assinador.h"
#include "nfe/Certificado.h"

#include <cstdio>

namespace quillet::sefaz::teste {
namespace {

constexpr const char* kCnpj = "12345678000195";
constexpr const char* kJustificativa = "Numeracao pulada por falha do caixa";

struct Faixa {
    int inicial = 0;
    int final = 0;
    int modelo = 65;
    int serie = 1;
};

// "ID" + cUF + year + CNPJ + model + series + first and last number.
std::string idDe(int cUF, const std::string& cnpj, const Faixa& f) {
    char id[64];
    std::snprintf(id, sizeof id, "ID%02d26%s%02d%03d%09d%09d", cUF, cnpj.c_str(), f.modelo, f.serie, f.inicial,
                  f.final);
    return id;
}

// A request as the layout writes it, unsigned.
struct Pedido {
    int cUF = 41;
    Faixa faixa;
    std::string cnpj = kCnpj;
    int tpAmb = 2;
    std::string id = {}; // empty: the fields' concatenation

    [[nodiscard]] std::string xml() const {
        return "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"" +
               (id.empty() ? idDe(cUF, cnpj, faixa) : id) + "\"><tpAmb>" + std::to_string(tpAmb) +
               "</tpAmb><xServ>INUTILIZAR</xServ><cUF>" + std::to_string(cUF) + "</cUF><ano>26</ano><CNPJ>" + cnpj +
               "</CNPJ><mod>" + std::to_string(faixa.modelo) + "</mod><serie>" + std::to_string(faixa.serie) +
               "</serie><nNFIni>" + std::to_string(faixa.inicial) + "</nNFIni><nNFFin>" + std::to_string(faixa.final) +
               "</nNFFin><xJust>" + kJustificativa + "</xJust></infInut></inutNFe>";
    }
};

const nfe::Certificado& certificado() {
    static const nfe::Certificado c = [] {
        auto r = nfe::Certificado::carregarPfx(nfe::teste::certificados().aes(), nfe::teste::kSenha);
        if (!r) throw std::runtime_error(r.error());
        return std::move(*r);
    }();
    return c;
}

std::string assinado(const Pedido& p) {
    auto r = nfe::assinarXml(p.xml(), "infInut", certificado());
    if (!r) throw std::runtime_error(r.error());
    return *r;
}

struct Resposta {
    int cStat = 0;
    std::string xMotivo;
    std::string retInutNFe; // the answer message
};

// The voiding service of one simulated state, reached over TLS as the program reaches the others.
class Inutilizacoes {
public:
    explicit Inutilizacoes(int cUF) : amb(OpcoesAmbiente{.cUF = cUF}), m_transporte(transporte(amb)) {}

    Resposta enviar(const std::string& mensagem) {
        Chamada chamada;
        chamada.url = amb.sim->urlBase() + "/ws/NFeInutilizacao4.asmx";
        chamada.soapAction = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4/nfeInutilizacaoNF";
        ParametrosEnvelope envelope;
        envelope.namespaceServico = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4";
        envelope.declaracao = false;
        chamada.envelope = montarEnvelope(envelope, mensagem);
        const Envio e = m_transporte->enviar(chamada);
        if (e.estado != EstadoEnvio::Respondido) throw std::runtime_error(e.erro);
        Resposta r;
        r.retInutNFe = lerResposta(e.resposta, "retInutNFe").mensagem.value_or("");
        const sefazsim::PedidoRecebido p = amb.sim->pedidos().back();
        r.cStat = p.cStat;
        r.xMotivo = p.xMotivo;
        const auto cStat = r.retInutNFe.find("<cStat>" + std::to_string(p.cStat) + "</cStat>");
        if (cStat == std::string::npos) throw std::runtime_error("resposta sem o cStat registrado: " + r.retInutNFe);
        return r;
    }
    Resposta inutilizar(const Pedido& p) { return enviar(assinado(p)); }

    Ambiente amb;

private:
    static std::unique_ptr<TransporteHttps> transporte(const Ambiente& amb) {
        return std::make_unique<TransporteHttps>(
            net::TrustStore::load(amb.home()),
            []() -> Result<const nfe::Certificado*, std::string> { return &certificado(); });
    }
    std::unique_ptr<TransporteHttps> m_transporte;
};

// An NF-e of Paraná, where the simulator plays the authority in the tests below.
void emitidaNoParana(nfe::TNFe& n) {
    n.Ide.cUF = 41;
    n.Ide.cMunFG = 4106902;
    n.Emit.EnderEmit.UF = "PR";
    n.Emit.EnderEmit.cMun = 4106902;
    n.Emit.EnderEmit.xMun = "Curitiba";
}

TEST(Inutilizacao, ARangeIsVoidedOnceAndItsNumbersAreNeverIssued) {
    Inutilizacoes pr(41);
    const Resposta r = pr.inutilizar({.faixa = {10, 12}});
    ASSERT_EQ(r.cStat, 102) << r.xMotivo;
    EXPECT_EQ(r.xMotivo, "Inutilizacao de numero homologado");
    // The authority's answer: of the layout, signed with its own key, the range and a protocol.
    EXPECT_EQ(nfe::teste::validarComXmllint(r.retInutNFe, "retInutNFe_v4.00.xsd").status, 0) << r.retInutNFe;
    const auto assinaturas = nfe::verificarAssinaturas(r.retInutNFe);
    ASSERT_TRUE(assinaturas) << assinaturas.error();
    ASSERT_EQ(assinaturas->size(), 1u);
    EXPECT_EQ((*assinaturas)[0].elemento, "infInut");
    EXPECT_EQ(nfe::teste::verificarComXmlsec(r.retInutNFe, pki() / "ca.pem").status, 0);
    for (const char* campo : {"<cUF>41</cUF>", "<CNPJ>12345678000195</CNPJ>", "<nNFIni>10</nNFIni>",
                              "<nNFFin>12</nNFFin>", "<mod>65</mod>"})
        EXPECT_NE(r.retInutNFe.find(campo), std::string::npos) << campo;
    const std::size_t nProt = r.retInutNFe.find("<nProt>");
    ASSERT_NE(nProt, std::string::npos);
    EXPECT_EQ(r.retInutNFe.find("</nProt>") - nProt - 7, 15u);
    // Kept as the request and the answer together, of the layout too.
    const auto guardado = pr.amb.dir / "sefaz-autorizados" / (idDe(41, kCnpj, {10, 12}).substr(2) + "-procInutNFe.xml");
    ASSERT_TRUE(std::filesystem::exists(guardado));
    const auto proc = nfe::teste::validarComXmllint(test::readFile(guardado), "procInutNFe_v4.00.xsd");
    EXPECT_EQ(proc.status, 0) << proc.texto;

    const struct {
        const char* caso;
        Faixa faixa;
        int cStat;
    } depois[] = {
        {"the same range again", {10, 12}, 563},
        {"a range that ends inside it", {8, 10}, 256},
        {"a range that starts inside it", {12, 15}, 256},
        {"one number inside it", {11, 11}, 256},
        {"a range around it", {1, 20}, 256},
        {"the next numbers", {13, 15}, 102},
        {"the same numbers of another series", {10, 12, 65, 2}, 102},
        {"the same numbers of the NF-e", {10, 12, 55}, 102},
    };
    for (const auto& c : depois) {
        SCOPED_TRACE(c.caso);
        const Resposta d = pr.inutilizar({.faixa = c.faixa});
        EXPECT_EQ(d.cStat, c.cStat) << d.xMotivo;
        if (c.cStat != 102) {
            EXPECT_TRUE(d.xMotivo.starts_with("Rejeicao: ")) << d.xMotivo;
            EXPECT_EQ(d.retInutNFe.find("<nProt>"), std::string::npos) << "no protocol without voiding";
        }
    }
    EXPECT_TRUE(pr.amb.sim->inutilizado(kCnpj, 65, 1, 11));
    EXPECT_TRUE(pr.amb.sim->inutilizado(kCnpj, 65, 1, 15));
    EXPECT_FALSE(pr.amb.sim->inutilizado(kCnpj, 65, 1, 16));
    EXPECT_FALSE(pr.amb.sim->inutilizado(kCnpj, 65, 3, 11));

    // A voided number is not authorized afterwards.
    nfe::TNFeComponent comp;
    TConfiguracoesWebServices c;
    pr.amb.configurar(comp, c, 55);
    TWebServices ws(comp, c, semObservador(), pr.amb.relogio);
    const RetornoAutorizacao a = ws.autorizar(assinada(comp, 11, 0, emitidaNoParana));
    EXPECT_EQ(a.desfecho, Desfecho::Recusado) << a.mensagem;
    EXPECT_EQ(a.cStat, 206) << a.mensagem;
    EXPECT_EQ(pr.amb.sim->autorizadas(), 0u);

    // What was voided survives the authority's restart.
    sefazsim::OpcoesSefazSim opcoes = pr.amb.sim->opcoes();
    pr.amb.sim->stop();
    pr.amb.sim = std::make_unique<sefazsim::SefazSimulator>(opcoes);
    pr.amb.sim->start();
    EXPECT_TRUE(pr.amb.sim->inutilizado(kCnpj, 55, 1, 12));
    EXPECT_EQ(pr.inutilizar({.faixa = {10, 12}}).cStat, 563);
}

TEST(Inutilizacao, ANumberADocumentUsedIsNotVoided) {
    Inutilizacoes pr(41);
    nfe::TNFeComponent comp;
    TConfiguracoesWebServices c;
    pr.amb.configurar(comp, c, 55);
    TWebServices ws(comp, c, semObservador(), pr.amb.relogio);
    const RetornoAutorizacao a = ws.autorizar(assinada(comp, 500, 0, emitidaNoParana));
    ASSERT_EQ(a.desfecho, Desfecho::Sucesso) << a.mensagem;

    const Resposta r = pr.inutilizar({.faixa = {499, 501, 55}});
    EXPECT_EQ(r.cStat, 241) << r.xMotivo;
    EXPECT_NE(r.xMotivo.find(a.chNFe), std::string::npos) << r.xMotivo;
    EXPECT_FALSE(pr.amb.sim->inutilizado(kCnpj, 55, 1, 499));
    // The same numbers of the NFC-e are another numbering.
    EXPECT_EQ(pr.inutilizar({.faixa = {499, 501, 65}}).cStat, 102);
}

// Acre, Bahia and São Paulo ended number voiding: a skipped number stays in the issuer's books.
// The request is the same as one Rio Grande do Sul voids.
TEST(Inutilizacao, TheStatesThatEndedVoidingAnswer998) {
    for (const int cUF : {12, 29, 35, 43}) {
        SCOPED_TRACE(cUF);
        Inutilizacoes estado(cUF);
        const Resposta r = estado.inutilizar({.cUF = cUF, .faixa = {10, 12}});
        if (cUF == 43) {
            EXPECT_EQ(r.cStat, 102) << r.xMotivo;
            continue;
        }
        EXPECT_EQ(r.cStat, 998) << r.xMotivo;
        EXPECT_EQ(r.xMotivo, "Servico Desativado");
        EXPECT_EQ(nfe::teste::validarComXmllint(r.retInutNFe, "retInutNFe_v4.00.xsd").status, 0) << r.retInutNFe;
        EXPECT_FALSE(estado.amb.sim->inutilizado(kCnpj, 65, 1, 11));
    }
}

// What the simulator refuses of requests, as the authority would: a test can only trust its
// "homologado" if it says no where the authority says no.
TEST(Inutilizacao, RequestsTheAuthorityRefuses) {
    Inutilizacoes pr(41);
    std::string alterado = assinado({.faixa = {30, 31}});
    alterado.replace(alterado.find("<nNFFin>31<"), 11, "<nNFFin>39<");
    const struct {
        const char* caso;
        std::string mensagem;
        int cStat;
    } casos[] = {
        {"unsigned", Pedido{.faixa = {30, 31}}.xml(), 215},
        {"changed after signing", alterado, 297},
        {"the Id of another range", assinado({.faixa = {30, 31}, .id = idDe(41, kCnpj, {30, 32})}), 502},
        {"the first number after the last", assinado({.faixa = {31, 30}}), 224},
        {"another environment", assinado({.faixa = {30, 31}, .tpAmb = 1}), 252},
        {"another state", assinado({.cUF = 42, .faixa = {30, 31}}), 226},
        {"an issuer of another CNPJ root", assinado({.faixa = {30, 31}, .cnpj = "11222333000181"}), 213},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const Resposta r = pr.enviar(c.mensagem);
        EXPECT_EQ(r.cStat, c.cStat) << r.xMotivo;
        EXPECT_TRUE(r.xMotivo.starts_with("Rejeicao: ")) << r.xMotivo;
    }
    for (int n = 30; n <= 39; ++n)
        EXPECT_FALSE(pr.amb.sim->inutilizado(kCnpj, 65, 1, n)) << n;
    EXPECT_FALSE(pr.amb.sim->inutilizado("11222333000181", 65, 1, 30));
}

} // namespace
} // namespace quillet::sefaz::teste
