#include "tool/SaleCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

struct Run {
    int status;
    std::string out;
    std::string err;
};

Run run(std::vector<std::string_view> args) {
    std::ostringstream out, err;
    const int status = quillet::tool::saleParse(args, out, err);
    return {status, out.str(), err.str()};
}

std::string data(const char* name) {
    return std::string(QUILLET_TEST_DATA) + "/sale/" + name;
}
std::string sample(const char* name) {
    return std::string(QUILLET_SAMPLES) + "/" + name;
}

} // namespace

TEST(SaleParseCommand, PrintsTheLoadedTablesUnderTheirFieldNames) {
    const auto path = sample("venda-cartao.txt");
    const auto r = run({path});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["requestKind"], "0");
    EXPECT_EQ(j["nfeStatus"], "0");
    EXPECT_TRUE(j["rxCliente"].is_null());
    const json& v = j["RxVenda"];
    EXPECT_EQ(v.size(), 37u);
    EXPECT_EQ(v["Venda"], 5678);
    EXPECT_EQ(v["CpfCnpj"], "98765432100");
    EXPECT_EQ(v["Cliente"], "JOSÉ DA CONCEIÇÃO");
    EXPECT_EQ(v["Parcelas"], 3);
    EXPECT_EQ(v["ValorTotal"], 150.0);
    EXPECT_EQ(v["Obs"], "Entrega após 18h");
    EXPECT_EQ(v["ChaveCupom"], "");
    ASSERT_EQ(j["RxItens"].size(), 3u);
    const json& pao = j["RxItens"][0];
    EXPECT_EQ(pao.size(), 19u);
    EXPECT_EQ(pao["Descricao"], "PÃO FRANCÊS KG");
    EXPECT_EQ(pao["Quantidade"], 1.235);
    EXPECT_EQ(pao["CSOSN"], "102"); // 500 with CFOP 5102 under Simples
    EXPECT_EQ(j["RxItens"][1]["CSOSN"], "500");
    EXPECT_EQ(j["RxItens"][1]["Cst"], "060");
    ASSERT_EQ(j["rxPgto"].size(), 2u);
    EXPECT_EQ(j["rxPgto"][0]["Descricao"], "CREDITO");
    EXPECT_EQ(j["rxPgto"][0]["Bandeira"], "MASTERCARD");
    EXPECT_EQ(j["rxPgto"][0]["CodigoPk"], "56781");
    EXPECT_EQ(j["rxPgto"][1]["Valor"], 30.0);
}

TEST(SaleParseCommand, SettingsFlagsChangeTheLoad) {
    const auto path = data("nfe-com-cliente.txt");
    // Without the NF-e setting the customer line is read as a coupon item with code 3, whose
    // price field (the customer's complement) is empty.
    const auto plain = run({path});
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(json::parse(plain.out), json::parse(R"({"refused": "Produto Sem Valor Unitario",
                                                      "messageBox": "Produto 3 sem Valor Unitário!"})"));

    const auto nfe = run({"--nfe", "--regime", "normal", path});
    ASSERT_EQ(nfe.status, 0) << nfe.err;
    const json j = json::parse(nfe.out);
    EXPECT_EQ(j["nfeStatus"], "3");
    EXPECT_EQ(j["rxCliente"]["razao"], "CLIENTE LTDA");
    EXPECT_EQ(j["rxCliente"]["numero"], 10);
    EXPECT_EQ(j["RxItens"][0]["Quantidade"], 0.0); // no item check for an NF-e
    EXPECT_EQ(j["RxItens"][0]["Cst"], "102");

    const auto skip = run({"--nfce", "--prod-linha2", path}); // line 2 is still the customer's
    EXPECT_EQ(json::parse(skip.out)["rxCliente"]["cidade"], "Curitiba");
}

TEST(SaleParseCommand, ReadsWindows1252AndByteOrderMark) {
    const auto path = data("venda-cp1252-com-bom.txt");
    const auto r = run({path});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["RxVenda"]["Venda"], 1);
    EXPECT_EQ(j["RxVenda"]["Cliente"], "João");
    EXPECT_EQ(j["RxItens"][0]["Descricao"], "Açúcar");
}

TEST(SaleParseCommand, NothingPendingRefusalAndErrors) {
    for (const char* name : {"nada-pendente.txt", "arquivo-vazio.txt"}) {
        const auto path = data(name);
        const auto r = run({path});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(json::parse(r.out), json::parse(R"({"pending": false})"));
    }
    {
        const auto path = data("cancelamento-sem-chave.txt");
        const auto r = run({path});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(json::parse(r.out),
                  json::parse(R"({"refused": "Venda sem chave referênciada", "messageBox": null})"));
    }
    {
        // The sample ends with a line break: harmless in a test file, an extra empty item in the
        // service's text.
        const auto path = sample("venda-dinheiro.txt");
        EXPECT_EQ(json::parse(run({path}).out)["RxItens"].size(), 3u);
        const auto refused = run({"--service", path});
        EXPECT_EQ(json::parse(refused.out), json::parse(R"({"refused": "Produto Sem Quantidade",
                                                            "messageBox": "Produto  sem Quantidade!"})"));
    }
    {
        const auto path = data("parcelas-vazias.txt");
        const auto r = run({path});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "'' não é um valor inteiro válido (linha 1, campo 11)\n");
    }
    {
        const auto r = run({"/nao/existe/venda.txt"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("não foi possível abrir '/nao/existe/venda.txt'"), std::string::npos) << r.err;
    }
    EXPECT_EQ(run({"--regime", "lucro", "x"}).status, 1);
    EXPECT_EQ(run({}).status, 1);
}
