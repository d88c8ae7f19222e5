// `quillet-tool sefaz` as a script runs it: the executable, over a program folder's CFe.ini (the
// certificate's password sealed with a machine key), against the tax-authority simulator over real
// TLS with the client certificate; and the endpoint lookup without any network.
#include "../sefaz/Apoio.h"
#include "config/SecretBox.h"
#include "config/Settings.h"
#include "nfe/Assinador.h"
#include "nfe/ChaveAcesso.h"
#include "support/ToolProcess.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace quillet::tool::teste {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using sefazsim::ServicoSim;
using sefazsim::TipoFalha;
using ::testing::HasSubstr;

using test::Execucao;

Execucao tool(const std::vector<std::string>& args) {
    return test::executarTool(args);
}

std::string chaveCom(const std::string& base43, int deslocamentoDigito = 0) {
    return base43 + std::to_string((nfe::calcularDigitoChave(base43) + deslocamentoDigito) % 10);
}

// A shop in São Paulo, homologação, whose NFeServicos.ini sends both models to the simulator.
class ComandoSefaz : public ::testing::Test {
protected:
    explicit ComandoSefaz(sefaz::teste::OpcoesAmbiente opcoes = {}) : amb(opcoes) {
        auto box = config::SecretBox::open(chaveMaquina());
        if (!box) throw std::runtime_error(box.error());
        auto s = config::Settings::defaults(amb.home());
        using config::Key;
        s.set(Key::Estado, "SP");
        s.setInteger(Key::Ambiente, 1); // Homologação
        s.set(Key::Caminho, nfe::teste::certificados().aes().string());
        s.set(Key::Senha, nfe::teste::kSenha);
        s.set(Key::PathSchemasNFe, QUILLET_SCHEMAS);
        s.setFlag(Key::cbNFCe, true);
        s.set(Key::TimeOut, "10000");
        if (auto ok = s.save(*box); !ok) throw std::runtime_error(ok.error());
        // The password must be stored sealed, so the runs below depend on --key-file.
        if (test::readFile(amb.home() / "CFe.ini").find("Senha=" + nfe::teste::kSenha) != std::string::npos)
            throw std::runtime_error("senha gravada em claro");
    }

    [[nodiscard]] fs::path chaveMaquina() const { return amb.dir / "machine.key"; }

    // `sefaz COMANDO --home ... --key-file ... ARGS`.
    Execucao sefaz(const std::string& comando, std::vector<std::string> args = {}) {
        std::vector<std::string> linha{
            "sefaz", comando, "--home", amb.home().string(), "--key-file", chaveMaquina().string()};
        linha.insert(linha.end(), args.begin(), args.end());
        return tool(linha);
    }

    // A document of `modelo` signed with the test e-CNPJ, written to entrada/; its path.
    fs::path documentoAssinado(int modelo, int nNF, std::string* xml = nullptr) {
        nfe::TNFeComponent c;
        nfe::teste::configurar(c, modelo, amb.dir / "assinatura");
        const std::string assinado = sefaz::teste::assinada(c, nNF);
        const fs::path arquivo = amb.dir / "entrada" / ("nota-" + std::to_string(nNF) + ".xml");
        test::writeFile(arquivo, assinado);
        if (xml) *xml = assinado;
        return arquivo;
    }

    sefaz::teste::Ambiente amb;
};

TEST_F(ComandoSefaz, AnNfceIsSentQueriedAndCancelled) {
    const Execucao st = sefaz("status");
    ASSERT_EQ(st.status, 0) << st.erro << st.saida;
    EXPECT_EQ(st.j["cStat"], 107);
    EXPECT_EQ(st.j["modelo"], 65) << "cbNFCe is on";
    EXPECT_EQ(st.j["desfecho"], "sucesso");
    EXPECT_EQ(amb.sim->pedidos().back().cnpjCertificado, "12345678000195");

    std::string xml;
    const fs::path entrada = documentoAssinado(65, 42, &xml);
    const Execucao env = sefaz("enviar", {entrada.string()});
    ASSERT_EQ(env.status, 0) << env.erro << env.saida;
    EXPECT_EQ(env.j["cStat"], 100);
    EXPECT_EQ(env.j["autorizada"], true);
    const std::string chave = env.j["chNFe"];
    ASSERT_TRUE(nfe::ChaveAcesso::ler(chave).has_value()) << chave;
    EXPECT_EQ(chave.substr(20, 2), "65");
    EXPECT_EQ(amb.sim->pedidos().back().chave, chave);
    const std::string nProt = env.j["nProt"];
    EXPECT_EQ(nProt.size(), 15u);
    EXPECT_FALSE(env.j["dhRecbto"].get<std::string>().empty());
    // The nfeProc beside the input: the signed NFe byte for byte, the authority's signed protocol.
    const fs::path proc = entrada.parent_path() / (chave + "-nfe.xml");
    EXPECT_EQ(env.j["arquivo"], proc.string());
    const std::string gravado = test::readFile(proc);
    EXPECT_NE(gravado.find(xml), std::string::npos);
    EXPECT_TRUE(gravado.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc")) << gravado.substr(0, 80);
    EXPECT_TRUE(amb.sim->nfeProc(chave).has_value());
    const auto assinaturas = nfe::verificarAssinaturas(gravado);
    ASSERT_TRUE(assinaturas) << assinaturas.error();
    EXPECT_EQ(assinaturas->size(), 2u);
    EXPECT_EQ(nfe::teste::validarComXmllint(gravado, "procNFe_v4.00.xsd").status, 0);
    EXPECT_EQ(test::readFile(entrada), xml) << "the input is left as it was";

    const Execucao cons = sefaz("consultar", {chave});
    ASSERT_EQ(cons.status, 0) << cons.erro << cons.saida;
    EXPECT_EQ(cons.j["cStat"], 100);
    EXPECT_EQ(cons.j["nProt"], nProt);
    EXPECT_EQ(cons.j["cancelada"], false);

    const Execucao canc = sefaz("cancelar", {chave, nProt, "Cancelamento por erro de digitação do operador"});
    ASSERT_EQ(canc.status, 0) << canc.erro << canc.saida;
    EXPECT_EQ(canc.j["cStat"], 135);
    EXPECT_EQ(canc.j["chNFe"], chave);
    EXPECT_FALSE(canc.j["nProt"].get<std::string>().empty());
    EXPECT_NE(canc.j["nProt"], nProt);
    EXPECT_TRUE(amb.sim->cancelada(chave));
    ASSERT_TRUE(canc.j["arquivo"].is_string()) << canc.saida;
    const fs::path evento = canc.j["arquivo"].get<std::string>();
    EXPECT_TRUE(evento.string().starts_with(amb.home().string())) << evento << ": the settings' event folder";
    const std::string procEvento = test::readFile(evento);
    EXPECT_NE(procEvento.find("<procEventoNFe"), std::string::npos);
    EXPECT_NE(procEvento.find("<xJust>Cancelamento por erro de digitação do operador</xJust>"), std::string::npos);
    EXPECT_TRUE(nfe::verificarAssinaturas(procEvento).has_value());

    const Execucao depois = sefaz("consultar", {chave});
    EXPECT_EQ(depois.status, 0) << depois.erro;
    EXPECT_EQ(depois.j["cStat"], 101);
    EXPECT_EQ(depois.j["cancelada"], true);
    ASSERT_EQ(depois.j["eventos"].size(), 1u) << depois.saida;
    EXPECT_EQ(depois.j["eventos"][0]["tpEvento"], "110111");

    // A second cancellation is the authority's refusal, with its code.
    const Execucao outra = sefaz("cancelar", {chave, nProt, "Cancelamento repetido pelo operador"});
    EXPECT_EQ(outra.status, 1);
    EXPECT_EQ(outra.j["desfecho"], "recusado");
    EXPECT_EQ(outra.j["cStat"], 573);
    EXPECT_TRUE(outra.j["arquivo"].is_null());
    EXPECT_THAT(outra.erro, HasSubstr(outra.j["xMotivo"].get<std::string>()));
}

// 120, "autorizado com alertas", is an authorization: exit 0, the nfeProc written, and the alerts
// in the JSON of the sending and of the query, in the authority's order.
TEST_F(ComandoSefaz, AnAuthorizationWithAlertsSucceedsAndListsThem) {
    const json alertas = json::array({{{"cMsg", 101}, {"xMsg", "Texto um"}}, {{"cMsg", 102}, {"xMsg", "Texto dois"}}});
    for (const int modelo : {65, 55}) {
        SCOPED_TRACE(modelo);
        amb.sim->definirFalha(ServicoSim::Autorizacao, sefazsim::comAlertas({{101, "Texto um"}, {102, "Texto dois"}}));
        const fs::path entrada = documentoAssinado(modelo, modelo == 65 ? 61 : 62);
        const Execucao env = sefaz("enviar", {entrada.string()});
        ASSERT_EQ(env.status, 0) << env.erro << env.saida;
        EXPECT_EQ(env.erro, "");
        EXPECT_EQ(env.j["desfecho"], "sucesso");
        EXPECT_EQ(env.j["autorizada"], true);
        EXPECT_EQ(env.j["cStat"], 120);
        EXPECT_EQ(env.j["xMotivo"], "Autorizado o uso da NF-e com alertas");
        EXPECT_EQ(env.j["alertas"], alertas);
        const std::string chave = env.j["chNFe"];
        ASSERT_TRUE(env.j["arquivo"].is_string()) << env.saida;
        EXPECT_NE(test::readFile(env.j["arquivo"].get<std::string>()).find("<xMsg>Texto dois</xMsg>"),
                  std::string::npos);

        const Execucao cons = sefaz("consultar", {chave});
        ASSERT_EQ(cons.status, 0) << cons.erro << cons.saida;
        EXPECT_EQ(cons.j["desfecho"], "sucesso");
        EXPECT_EQ(cons.j["cStat"], 120);
        EXPECT_EQ(cons.j["nProt"], env.j["nProt"]);
        EXPECT_EQ(cons.j["alertas"], alertas);
    }
    // Without alerts the list is there, empty.
    const Execucao semAlertas = sefaz("enviar", {documentoAssinado(65, 63).string()});
    ASSERT_EQ(semAlertas.status, 0) << semAlertas.erro;
    EXPECT_EQ(semAlertas.j["cStat"], 100);
    EXPECT_EQ(semAlertas.j["alertas"], json::array());
}

// The authorities' 17-digit protocols, whole in every answer the commands give and taken back
// by the cancellation.
class ComandoSefaz17 : public ComandoSefaz {
protected:
    ComandoSefaz17() : ComandoSefaz({.digitosProtocolo = 17}) {}
};

TEST_F(ComandoSefaz17, SeventeenDigitProtocolsAreWholeInTheJson) {
    const fs::path entrada = documentoAssinado(55, 43);
    const Execucao env = sefaz("enviar", {entrada.string()});
    ASSERT_EQ(env.status, 0) << env.erro << env.saida;
    const std::string chave = env.j["chNFe"];
    const std::string nProt = env.j["nProt"];
    ASSERT_EQ(nProt.size(), 17u) << nProt;
    EXPECT_NE(amb.sim->nfeProc(chave)->find("<nProt>" + nProt + "</nProt>"), std::string::npos);
    EXPECT_EQ(sefaz("consultar", {chave}).j["nProt"], nProt);

    const Execucao canc = sefaz("cancelar", {chave, nProt, "Cancelamento por erro de digitação do operador"});
    ASSERT_EQ(canc.status, 0) << canc.erro << canc.saida;
    EXPECT_EQ(canc.j["cStat"], 135);
    const std::string evento = canc.j["nProt"];
    EXPECT_EQ(evento.size(), 17u) << evento;
    const Execucao depois = sefaz("consultar", {chave});
    EXPECT_EQ(depois.j["cStat"], 101);
    ASSERT_EQ(depois.j["eventos"].size(), 1u) << depois.saida;
    EXPECT_EQ(depois.j["eventos"][0]["nProt"], evento);
}

TEST_F(ComandoSefaz, TheModelComesFromTheDocumentOrTheSettings) {
    const fs::path entrada = documentoAssinado(55, 1234);
    const Execucao env = sefaz("enviar", {entrada.string()});
    ASSERT_EQ(env.status, 0) << env.erro << env.saida;
    EXPECT_EQ(env.j["modelo"], 55);
    EXPECT_EQ(env.j["chNFe"].get<std::string>().substr(20, 2), "55");
    EXPECT_TRUE(fs::exists(env.j["arquivo"].get<std::string>()));

    EXPECT_EQ(sefaz("status", {"--modelo", "55"}).j["modelo"], 55);
    auto s = config::Settings::load(amb.home(), nullptr);
    s.setFlag(config::Key::cbNFCe, false);
    ASSERT_TRUE(s.save(*config::SecretBox::open(chaveMaquina())));
    const Execucao st = sefaz("status");
    EXPECT_EQ(st.status, 0) << st.erro;
    EXPECT_EQ(st.j["modelo"], 55) << "cbNFCe is off";
}

// Whatever the authority or the network does, the JSON tells it and the exit code is 1.
TEST_F(ComandoSefaz, RefusalsAndFailuresExitWithOne) {
    const std::string desconhecida = chaveCom("3526121234567800019565001000000999140000999");
    struct Caso {
        std::string nome;
        ServicoSim servico;
        sefazsim::Falha falha;
        std::string comando;
        bool documento; // send a signed NFC-e, else query `desconhecida`
        int cStat;
        std::string desfecho;
    } casos[] = {
        {"stopped service", ServicoSim::Status, sefazsim::falha(TipoFalha::Paralisado109), "status", false, 109,
         "recusado"},
        {"rejected document", ServicoSim::Autorizacao, sefazsim::rejeicao(778, "Rejeicao: Informado NCM inexistente"),
         "enviar", true, 778, "recusado"},
        {"four-digit rejection", ServicoSim::Autorizacao,
         sefazsim::rejeicao(1119, "Rejeicao: Informado grupo de tributacao do IBS/CBS sem grupo de totais"), "enviar",
         true, 1119, "recusado"},
        {"HTTP 500 on sending", ServicoSim::Autorizacao, sefazsim::falha(TipoFalha::Http500), "enviar", true, 0,
         "incerto"},
        {"key the authority lacks", ServicoSim::Consulta, {}, "consultar", false, 217, "recusado"},
    };
    int n = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        amb.sim->limparFalhas();
        amb.sim->definirFalha(c.servico, c.falha);
        std::vector<std::string> args;
        fs::path entrada;
        if (c.documento) {
            entrada = documentoAssinado(65, ++n);
            args.push_back(entrada.string());
        } else if (c.comando == "consultar") {
            args.push_back(desconhecida);
        }
        const Execucao e = sefaz(c.comando, args);
        EXPECT_EQ(e.status, 1) << e.erro << e.saida;
        EXPECT_EQ(e.j["cStat"], c.cStat) << e.saida;
        EXPECT_EQ(e.j["desfecho"], c.desfecho);
        EXPECT_FALSE(e.j["mensagem"].get<std::string>().empty());
        EXPECT_THAT(e.erro, HasSubstr(e.j["mensagem"].get<std::string>()));
        if (c.documento) {
            EXPECT_TRUE(e.j["arquivo"].is_null());
            EXPECT_FALSE(fs::exists(entrada.parent_path() / (e.j["chNFe"].get<std::string>() + "-nfe.xml")));
        }
    }
    EXPECT_EQ(amb.sim->autorizadas(), 0u);

    // A password sealed with a key the command was not given: nothing is sent.
    amb.sim->limparFalhas();
    const std::size_t antes = amb.sim->pedidos().size();
    const Execucao semChave =
        tool({"sefaz", "status", "--home", amb.home().string(), "--key-file", (amb.dir / "outra.key").string()});
    EXPECT_EQ(semChave.status, 1);
    EXPECT_THAT(semChave.erro, HasSubstr("senha do certificado (Senha)"));
    EXPECT_EQ(amb.sim->pedidos().size(), antes);
}

TEST_F(ComandoSefaz, UsageErrorsExitWithTwoAndSendNothing) {
    const std::string base = "3526121234567800019565001000000004214004200";
    const std::string chave = chaveCom(base);
    const std::string h = amb.home().string();
    const std::string k = chaveMaquina().string();
    const std::string justificativa = "Cancelamento por erro de digitacao";
    std::string quatorzeCedilhas;
    for (int i = 0; i < 14; ++i)
        quatorzeCedilhas += "ç";
    struct Caso {
        std::vector<std::string> args;
        std::string erro;
    } casos[] = {
        {{"sefaz"}, "uso: quillet-tool sefaz"},
        {{"sefaz", "autorizar", "--home", h}, "comando sefaz inválido 'autorizar'"},
        {{"sefaz", "status"}, "informe a pasta do programa em --home"},
        {{"sefaz", "status", "--home", h, "--modelo", "59"}, "--modelo deve ser 55"},
        {{"sefaz", "status", "--home", h, "--home", h}, "uso:"},
        {{"sefaz", "status", "--home", h, "--ambiente", "2"}, "uso:"},
        {{"sefaz", "enviar", "--home", h}, "uso:"},
        {{"sefaz", "consultar", "--home", h, "--key-file", k, chaveCom(base, 1)}, "Chave de acesso inválida: "},
        {{"sefaz", "consultar", "--home", h, "../" + chave}, "Chave de acesso inválida: ../"},
        {{"sefaz", "cancelar", "--home", h, chave, "13526000000001", justificativa}, "número de protocolo inválido"},
        {{"sefaz", "cancelar", "--home", h, chave, "135260000000001"}, "uso:"},
        {{"sefaz", "cancelar", "--home", h, "--key-file", k, chave, "135260000000001", "  Erro do caixa  "},
         "justificativa do cancelamento deve ter de 15 a 255"},
        // Fourteen characters in 28 bytes: counted as characters.
        {{"sefaz", "cancelar", "--home", h, chave, "135260000000001", quatorzeCedilhas}, "de 15 a 255"},
        {{"sefaz", "cancelar", "--home", h, chave, "135260000000001", std::string(256, 'x')}, "de 15 a 255"},
        {{"sefaz", "url", "--uf", "SP", "--modelo", "55", "--ambiente", "1"}, "uso:"},
        {{"sefaz", "url", "--uf", "SP", "--modelo", "55", "--ambiente", "3", "--servico", "status"},
         "--ambiente deve ser 1"},
        {{"sefaz", "url", "--uf", "S/P", "--modelo", "55", "--ambiente", "1", "--servico", "status"}, "UF inválida"},
        {{"sefaz", "url", "--uf", "SP", "--modelo", "55", "--ambiente", "1", "--servico", "status", "--versao",
          "quatro"},
         "versão inválida 'quatro'"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Execucao e = tool(c.args);
        EXPECT_EQ(e.status, 2) << e.erro;
        EXPECT_THAT(e.erro, HasSubstr(c.erro));
        EXPECT_EQ(e.saida, "");
    }
    EXPECT_TRUE(amb.sim->pedidos().empty());
}

// The endpoint lookup alone: the built-in table, a state served by SVRS, both environments, the
// national authority, the lookup's own errors, and a shop's NFeServicos.ini over the table.
TEST(ComandoSefazUrl, EndpointsByTheLookupRules) {
    test::TempDir dir;
    test::writeFile(dir / "loja/NFeServicos.ini",
                    "[NFe_SP_P]\r\nNFeAutorizacao_4.00=https://nova.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx\r\n");
    const std::string loja = (dir / "loja").string();
    struct Caso {
        std::vector<std::string> args; // after --uf, --modelo, --ambiente, --servico
        int status;
        std::string url, secao, erro;
    } casos[] = {
        {{"SP", "55", "1", "NFeAutorizacao"},
         0,
         "https://nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx",
         "NFe_SP_P",
         {}},
        {{"sp", "55", "2", "autorizacao"},
         0,
         "https://homologacao.nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx",
         "NFe_SP_H",
         {}},
        {{"SP", "65", "2", "NFeAutorizacao"},
         0,
         "https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx",
         "NFCe_SP_H",
         {}},
        {{"CE", "65", "2", "NFeAutorizacao"},
         0,
         "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx",
         "NFCe_SVRS_H",
         {}},
        {{"CE", "65", "1", "NFeAutorizacao"},
         0,
         "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx",
         "NFCe_SVRS_P",
         {}},
        {{"AN", "55", "1", "evento"},
         0,
         "https://www.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx",
         "NFe_AN_P",
         {}},
        {{"SP", "55", "1", "NFeAutorizacao", "--home", loja},
         0,
         "https://nova.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx",
         "NFe_SP_P",
         {}},
        // The shop's file replaces one key; the section's other keys stay the built-in ones.
        {{"SP", "55", "1", "status", "--home", loja},
         0,
         "https://nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx",
         "NFe_SP_P",
         {}},
        {{"SP", "55", "1", "NFeCadastro"},
         1,
         {},
         {},
         "URL para o serviço \"NFeCadastro\" não encontrada na sessão \"NFe_SP_P\" no arquivo \"NFeServicos.ini\""},
        {{"XX", "65", "1", "status"}, 1, {}, {}, "Sessão \"NFCe_XX_P\", não encontrada no arquivo \"NFeServicos.ini\""},
        {{"SVC-AN", "65", "1", "status"}, 1, {}, {}, "Sessão \"NFCe_SVC-AN_P\", não encontrada"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args{"sefaz",   "url",        "--uf",    c.args[0],   "--modelo",
                                      c.args[1], "--ambiente", c.args[2], "--servico", c.args[3]};
        args.insert(args.end(), c.args.begin() + 4, c.args.end());
        const Execucao e = tool(args);
        EXPECT_EQ(e.status, c.status) << e.erro;
        if (c.status == 0) {
            EXPECT_EQ(e.j["url"], c.url) << e.saida;
            EXPECT_EQ(e.j["secao"], c.secao);
            EXPECT_EQ(e.j["versao"], "4.00");
        } else {
            EXPECT_THAT(e.erro, HasSubstr(c.erro));
        }
    }

    // The path the lookup took, and which table answered.
    const Execucao ce =
        tool({"sefaz", "url", "--uf", "CE", "--modelo", "65", "--ambiente", "2", "--servico", "status"});
    EXPECT_EQ(ce.j["caminho"], json({"NFCe_CE_H", "NFCe_SVRS_H"}));
    EXPECT_EQ(ce.j["tabela"], "NFeServicos.ini");
    const Execucao sp = tool({"sefaz", "url", "--uf", "SP", "--modelo", "55", "--ambiente", "1", "--servico",
                              "NFeAutorizacao", "--home", loja});
    EXPECT_THAT(sp.j["tabela"].get<std::string>(), HasSubstr(loja));
}

} // namespace
} // namespace quillet::tool::teste
