// Answers spoilt on their way back from the simulated authority, which authorized the document all
// the same: what the program reads is taken neither as the authorization nor as a refusal (that
// would give the number back), the message stays one line without the answer, and the query by key
// finds the document with its true protocol.
#include "Apoio.h"

#include "nfe/Assinador.h"
#include "sefaz/TransporteHttps.h"

namespace quillet::sefaz::teste {
namespace {

using sefazsim::ServicoSim;
using sefazsim::TipoFalha;

struct CasoAdulterado {
    const char* nome;
    TipoFalha tipo;
    const char* trecho; // in the message
};

void PrintTo(const CasoAdulterado& c, std::ostream* os) {
    *os << c.nome;
}

const CasoAdulterado kCasos[] = {
    {"ProtocolOfAnotherKey", TipoFalha::ProtocoloOutraChave, "A SEFAZ não devolveu o protocolo do documento "},
    {"ProtocolWithoutDigest", TipoFalha::ProtocoloSemDigVal, "O protocolo não traz o DigestValue do documento "},
    {"ProtocolWithAnotherDigest", TipoFalha::ProtocoloDigValErrado, "não confere."},
    {"AuthorizationWithoutNumber", TipoFalha::ProtocoloSemNProt,
     "Número de protocolo (nProt) ausente ou inválido no protocolo do documento "},
    {"StatusThatIsNoNumber", TipoFalha::ProtocoloCStatInvalido, "(cStat 1O0: Autorizado o uso da NF-e)"},
    {"AnswerOf50MB", TipoFalha::RespostaGigante, "passou de 1 MB e foi descartada sem ser lida."},
};

class RespostasAdulteradas : public ::testing::TestWithParam<CasoAdulterado> {
protected:
    void SetUp() override {
        TConfiguracoesWebServices c;
        amb.configurar(comp, c, 65);
        ws = std::make_unique<TWebServices>(comp, c, registro, amb.relogio);
    }

    // Nothing of the answer was taken into the document or onto the disk (where signing saved it).
    void nadaTomado(const RetornoAutorizacao& r, const std::string& chave) {
        for (const DocumentoLote& d : r.documentos) {
            EXPECT_FALSE(d.protocolo.has_value());
            EXPECT_FALSE(d.confirmado);
            EXPECT_TRUE(d.nfeProc.empty());
        }
        EXPECT_TRUE(r.nProt.empty());
        EXPECT_TRUE(comp.NotasFiscais.Items(0).NFe.procNFe.nProt.empty());
        const std::filesystem::path salvo = amb.home() / "Notas" / (chave + "-nfe.xml");
        EXPECT_TRUE(!std::filesystem::exists(salvo) || test::readFile(salvo).find("protNFe") == std::string::npos);
    }

    // A message of one line that carries nothing of the answer, and a log of short lines.
    void umaLinhaSemResposta(const std::string& mensagem) {
        EXPECT_EQ(mensagem.find_first_of("\r\n\t<"), std::string::npos) << mensagem;
        EXPECT_LT(mensagem.size(), 600u) << mensagem;
        std::lock_guard trava(registro.m);
        EXPECT_NE(std::find(registro.linhas.begin(), registro.linhas.end(), "ERRO: " + mensagem),
                  registro.linhas.end());
        for (const std::string& linha : registro.linhas)
            EXPECT_LT(linha.size(), 1000u) << linha.substr(0, 300);
    }

    // The signed document's key.
    [[nodiscard]] static std::string chaveDe(const std::string& xml) {
        const std::size_t id = xml.find("Id=\"NFe") + 7;
        return xml.substr(id, 44);
    }

    Ambiente amb;
    Registro registro;
    nfe::TNFeComponent comp;
    std::unique_ptr<TWebServices> ws;
};

TEST_P(RespostasAdulteradas, TheAuthorizationIsUncertainAndTheQueryByKeyFindsTheDocument) {
    const CasoAdulterado& caso = GetParam();
    amb.sim->definirFalha(ServicoSim::Autorizacao, sefazsim::falha(caso.tipo));
    const std::string xml = assinada(comp, 42);
    const std::string chave = chaveDe(xml);

    const RetornoAutorizacao r = ws->autorizar(xml);
    EXPECT_EQ(r.desfecho, Desfecho::Incerto) << r.mensagem;
    EXPECT_NE(r.mensagem.find(caso.trecho), std::string::npos) << r.mensagem;
    umaLinhaSemResposta(r.mensagem);
    nadaTomado(r, chave);
    // The authority did authorize it: the answer was spoilt on the way back.
    const auto guardada = amb.sim->nfeProc(chave);
    ASSERT_TRUE(guardada.has_value());

    const RetornoConsulta c = ws->consultarProtocolo(chave);
    ASSERT_EQ(c.desfecho, Desfecho::Sucesso) << c.mensagem;
    EXPECT_EQ(c.cStat, 100);
    EXPECT_NE(guardada->find("<nProt>" + c.nProt + "</nProt>"), std::string::npos) << c.nProt;
    EXPECT_EQ(comp.NotasFiscais.Items(0).NFe.procNFe.nProt, c.nProt);
    EXPECT_TRUE(nfe::verificarAssinaturas(test::readFile(c.arquivo)).has_value());
}

// The query's answer spoilt the same way: the key's situation stays unknown, and nothing is
// joined to the loaded document.
TEST_P(RespostasAdulteradas, AQueryAnswerSpoiltTheSameWayTakesNothing) {
    const CasoAdulterado& caso = GetParam();
    const std::string xml = assinada(comp, 43);
    const std::string chave = chaveDe(xml);
    amb.sim->definirFalha(ServicoSim::Autorizacao, sefazsim::falha(TipoFalha::SemResposta));
    ASSERT_EQ(ws->autorizar(xml).desfecho, Desfecho::Incerto);
    amb.sim->definirFalha(ServicoSim::Consulta, sefazsim::falha(caso.tipo));

    const RetornoConsulta c = ws->consultarProtocolo(chave);
    EXPECT_NE(c.desfecho, Desfecho::Sucesso) << c.mensagem;
    EXPECT_TRUE(comp.NotasFiscais.Items(0).NFe.procNFe.nProt.empty()) << c.mensagem;
    EXPECT_TRUE(c.arquivo.empty());
    EXPECT_EQ(c.mensagem.find_first_of("\r\n<"), std::string::npos) << c.mensagem;

    const RetornoConsulta depois = ws->consultarProtocolo(chave);
    ASSERT_EQ(depois.desfecho, Desfecho::Sucesso) << depois.mensagem;
    EXPECT_FALSE(comp.NotasFiscais.Items(0).NFe.procNFe.nProt.empty());
}

INSTANTIATE_TEST_SUITE_P(RespostasAdulteradas, RespostasAdulteradas, ::testing::ValuesIn(kCasos),
                         [](const auto& caso) { return std::string(caso.param.nome); });

// The limit is the answer's size, not a guess below it: an answer of nearly 1 MB is read whole.
TEST(RespostasAdulteradasTamanho, AnAnswerJustUnderTheLimitIsRead) {
    Ambiente amb;
    nfe::TNFeComponent comp;
    TConfiguracoesWebServices c;
    amb.configurar(comp, c, 65);
    TWebServices ws(comp, c, semObservador(), amb.relogio);
    auto grande = sefazsim::falha(TipoFalha::RespostaGigante);
    grande.tamanho = kRespostaMaxima - 16 * 1024; // the answer itself is a few KB
    amb.sim->definirFalha(ServicoSim::Autorizacao, grande);
    const RetornoAutorizacao r = ws.autorizar(assinada(comp, 44));
    EXPECT_EQ(r.desfecho, Desfecho::Sucesso) << r.mensagem;
    EXPECT_GT(r.xmlRetorno.size(), 0u);
}

// A lot of two NF-e whose receipt brings other keys' protocols in place of its documents': the
// authority authorized both, the lot is uncertain with neither taken, and each is found by its key.
TEST(RespostasAdulteradasRecibo, AReceiptWithoutTheDocumentsProtocolsIsUncertain) {
    Ambiente amb;
    nfe::TNFeComponent comp;
    TConfiguracoesWebServices c;
    amb.configurar(comp, c, 55);
    TWebServices ws(comp, c, semObservador(), amb.relogio);
    ASSERT_TRUE(comp.NotasFiscais.LoadFromString(assinada(comp, 1) + assinada(comp, 2)).value());
    amb.sim->definirFalha(ServicoSim::RetAutorizacao, sefazsim::falha(TipoFalha::ProtocoloOutraChave));

    const RetornoAutorizacao r = ws.Envia("0", false, false);
    EXPECT_FALSE(r.sincrono);
    EXPECT_EQ(r.desfecho, Desfecho::Incerto) << r.mensagem;
    ASSERT_EQ(r.documentos.size(), 2u);
    EXPECT_TRUE(r.mensagem.starts_with("A SEFAZ não devolveu o protocolo do documento " + r.documentos[0].chave))
        << r.mensagem;
    EXPECT_EQ(amb.sim->autorizadas(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(r.documentos[i].confirmado) << i;
        EXPECT_TRUE(comp.NotasFiscais.Items(i).NFe.procNFe.nProt.empty()) << i;
        const RetornoConsulta q = ws.consultarProtocolo(r.documentos[i].chave);
        EXPECT_EQ(q.desfecho, Desfecho::Sucesso) << q.mensagem;
        EXPECT_FALSE(comp.NotasFiscais.Items(i).NFe.procNFe.nProt.empty()) << i;
    }
}

} // namespace
} // namespace quillet::sefaz::teste
