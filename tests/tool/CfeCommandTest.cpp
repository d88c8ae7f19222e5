#include "tool/CfeCommand.h"
#include "base/Sistema.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

using nlohmann::ordered_json;

namespace {

struct Execucao {
    int status;
    std::string out;
    std::string err;
};

// The arguments are views; temporaries such as the string from data() live until the calling
// expression ends, which is long enough because the result holds its own copies.
Execucao run(std::vector<std::string_view> args) {
    std::ostringstream out, err;
    const int status = quillet::tool::cfeCommand(args, out, err);
    return {status, out.str(), err.str()};
}

std::string data(const char* name) {
    return std::string(QUILLET_TEST_DATA) + "/cfe/" + name;
}

// A file in a private temporary folder, removed with the object.
class TempFile {
public:
    TempFile(const char* name, const std::string& content)
        : m_path(std::filesystem::temp_directory_path() /
                 ("quillet-tool-" + std::to_string(quillet::base::so::idDoProcesso()) + "-" + name)) {
        std::ofstream(m_path, std::ios::binary) << content;
    }
    ~TempFile() { std::filesystem::remove(m_path); }
    [[nodiscard]] std::string path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

} // namespace

TEST(CfeCommand, ReadPrintsTheModelUnderItsNames) {
    const Execucao r = run({"read", data("cfe-autorizado-007-tres-itens.xml")});
    ASSERT_EQ(r.status, 0) << r.err;
    const ordered_json j = ordered_json::parse(r.out);
    EXPECT_EQ(j["infCFe"]["ID"], "35200108723218000186599000040190000215133409");
    EXPECT_EQ(j["infCFe"]["versao"], 0.07);
    EXPECT_EQ(j["ide"]["dEmi"], "2020-01-31T00:00:00");
    EXPECT_EQ(j["ide"]["hEmi"], "1899-12-30T23:59:59");
    EXPECT_EQ(j["ide"]["tpAmb"], "1");
    EXPECT_EQ(j["Emit"]["xNome"], "Padaria São João & Filhos");
    EXPECT_EQ(j["Emit"]["cRegTrib"], "1");
    ASSERT_EQ(j["Det"].size(), 3u);
    EXPECT_EQ(j["Det"][0]["nItem"], 1);
    EXPECT_EQ(j["Det"][0]["Prod"]["qCom"], 1.2346);
    EXPECT_EQ(j["Det"][0]["Prod"]["vUnCom"], 2.125);
    EXPECT_EQ(j["Det"][0]["Imposto"]["ICMS"]["CSOSN"], "900");
    EXPECT_EQ(j["Det"][1]["Prod"]["EhCombustivel"], true);
    EXPECT_EQ(j["Det"][2]["Imposto"]["ISSQN"]["indIncFisc"], "2");
    EXPECT_EQ(j["Total"]["ISSQNtot"]["vPISST"], 2.0);
    EXPECT_EQ(j["Pagto"]["Items"][0]["cMP"], "03");
    EXPECT_EQ(j["Pagto"]["vTroco"], 7.49);
    EXPECT_EQ(j["InfAdic"]["obsFisco"].size(), 2u);
    EXPECT_EQ(j["obsFisco"][1]["xCampo"], "xCampo2");
    EXPECT_EQ(j["signature"]["URI"], "#CFe35200108723218000186599000040190000215133409");
    std::vector<std::string> grupos;
    for (const auto& [chave, _] : j.items())
        grupos.push_back(chave);
    EXPECT_EQ(grupos, (std::vector<std::string>{"infCFe", "ide", "Emit", "Dest", "Entrega", "Det", "Total", "Pagto",
                                                "InfAdic", "obsFisco", "signature"}));
}

TEST(CfeCommand, WriteBuildsTheDocumentReadBackTheSame) {
    const Execucao lido = run({"read", data("cfe-autorizado-007-tres-itens.xml")});
    // The output of read is the input of write, so this test also proves that both use the same
    // JSON names.
    const TempFile json("cupom.json", lido.out);
    const Execucao completo = run({"write", "--full", json.path()});
    EXPECT_EQ(completo.status, 3); // the fixture's signatures are short: alerts, still written
    EXPECT_NE(completo.err.find("ID:B13/assinaturaQRCODE"), std::string::npos);
    EXPECT_TRUE(completo.out.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versao=\"0.07\""));
    EXPECT_FALSE(completo.out.ends_with("\n"));

    const TempFile xml("cupom.xml", completo.out);
    const ordered_json antes = ordered_json::parse(lido.out);
    // Reading the written XML again allows comparing values rather than text, so differences in
    // layout between the two documents do not matter.
    const ordered_json depois = ordered_json::parse(run({"read", xml.path()}).out);
    for (const char* grupo : {"infCFe", "ide", "Total", "Pagto", "obsFisco", "signature"}) {
        EXPECT_EQ(antes[grupo], depois[grupo]) << grupo;
    }
    EXPECT_EQ(antes["Det"][2]["Imposto"], depois["Det"][2]["Imposto"]);

    // Without --full the same JSON gives the sale request: the root has versaoDadosEnt instead of
    // versao, ide starts with the CNPJ, and the short signatures raise no alert.
    const Execucao venda = run({"write", json.path()});
    EXPECT_EQ(venda.status, 0) << venda.err;
    EXPECT_TRUE(venda.err.empty());
    EXPECT_NE(venda.out.find("<infCFe versaoDadosEnt=\"0.07\"><ide><CNPJ>"), std::string::npos);
}

TEST(CfeCommand, WriteRefusesJsonTheModelCannotHold) {
    struct Caso {
        const char* json;
        const char* mensagem;
    };
    // Each message starts with the path to the wrong value, with list positions counted from 0, as
    // in Det[0].Prod.preco. For a wrong top level the path is empty, so the text starts with the
    // colon. February 30 shows that dates are checked against the calendar.
    const Caso casos[] = {
        {R"({"ide": {"numeroCaixa": "1"}})", "ide.numeroCaixa: esperado um número inteiro de 32 bits"},
        {R"({"Det": [{"Prod": {"qCom": 1, "preco": 2}}]})", "Det[0].Prod.preco: campo desconhecido"},
        {R"({"Pagto": {"Items": [{"cMP": "07"}]}})", "Pagto.Items[0].cMP: valor '07' desconhecido"},
        {R"({"ide": {"dEmi": "2015-02-30T00:00:00"}})", "ide.dEmi: esperado \"aaaa-mm-ddThh:mm:ss\" ou null"},
        {R"({"Total": {"vCFe": 1e300}})", "Total.vCFe: esperado um número de até 922 trilhões"},
        {R"([1, 2])", ": esperado um objeto"},
        {R"({"ide": )", "não é um JSON válido"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.json);
        // The same name is used in each round; that works because the previous file is removed
        // when its round ends.
        const TempFile json("ruim.json", c.json);
        const Execucao r = run({"write", json.path()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.mensagem), std::string::npos) << r.err;
        // Nothing is printed on a refusal, so a caller cannot mistake part of a document for a
        // whole one.
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(CfeCommand, CancelRequestIsTheSaleDataOfTheCancellation) {
    const Execucao r = run({"cancel-request", data("CFe-autorizado-v006-SP-2015.xml")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc>"
              "<infCFe chCanc=\"CFe35150708723218000186599000040190000215133408\"><ide><CNPJ>16716114000172</CNPJ>"
              "<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC><numeroCaixa>002</numeroCaixa></ide>"
              "<emit></emit><dest></dest><total></total></infCFe></CFeCanc>");
    EXPECT_NE(r.err.find("Tamanho menor que o mínimo permitido"), std::string::npos);
}

TEST(CfeCommand, ReadCancPrintsTheCancellation) {
    const Execucao r = run({"read-canc", data("cfe-canc-autorizado.xml")});
    ASSERT_EQ(r.status, 0) << r.err;
    const ordered_json j = ordered_json::parse(r.out);
    EXPECT_EQ(j["infCFe"]["chCanc"], "CFe35150708723218000186599000040190000215133408");
    EXPECT_EQ(j["infCFe"]["hEmi"], "1899-12-30T16:01:02");
    EXPECT_EQ(j["Total"]["vCFe"], 2.0);
    EXPECT_EQ(j["Dest"]["CNPJCPF"], "12345678909");
}

TEST(CfeCommand, ReportsFilesConversionsAndUsage) {
    Execucao r = run({"read", "/nao/existe.xml"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("não foi possível abrir '/nao/existe.xml'"), std::string::npos) << r.err;

    // 20151340 has month 13, so the file can be read as XML but the date does not convert, which
    // gives status 2 instead of 1.
    const TempFile ruim("data-ruim.xml", "<CFe><ide><nserieSAT>1</nserieSAT><dEmi>20151340</dEmi></ide></CFe>");
    r = run({"read", ruim.path()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "'20151340' não é uma data válida\n");

    // An empty object is valid input: missing groups keep their defaults, the document is written
    // with empty elements, and the alerts about it give status 3.
    const TempFile vazio("vazio.json", "{}");
    r = run({"write", vazio.path()});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("<dest></dest>"), std::string::npos);
    EXPECT_EQ(r.err.find("\n\n"), std::string::npos); // one line per alert

    // Four wrong calls share status 1: no command, a command without its file, an unknown option
    // and an unknown command.
    EXPECT_EQ(run({}).status, 1);
    EXPECT_EQ(run({"read"}).status, 1);
    EXPECT_EQ(run({"write", "--xml", vazio.path()}).status, 1);
    EXPECT_EQ(run({"print", "x"}).status, 1);
}
