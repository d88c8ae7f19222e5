#include "sale/SaleLoader.h"
#include "sale/SaleTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

using namespace quillet::sale;

namespace {

// A header line with the given request kind, discount, total, payments and key; the other
// fields as a plain cash sale sends them.
std::string header(const std::string& kind = "0", const std::string& discount = "0", const std::string& total = "9.00",
                   const std::string& pay1 = "DINHEIRO", const std::string& pay2 = "", const std::string& key = "0") {
    return "V;1234;" + kind + ";1;0;123.456.789-09;MARIA SILVA;1;A;" + pay1 + ";1;" + pay2 + ";0;" + discount + ";0;" +
           total + ";obs;visa;elo;" + total + ";0;" + key + ";";
}

std::string item(const std::string& code, const std::string& qty, const std::string& price,
                 const std::string& cst = "102", const std::string& cfop = "5102") {
    // The tax situation is field 12, and the five semicolons after it close it and four empty
    // firearm fields. Without the final ";" the last field would be repeated instead of read as
    // empty.
    return code + ";PRODUTO " + code + ";;" + cfop + ";UN;" + qty + ";" + price + ";18;0,65;3;0;" + cst + ";;;;;";
}

// Keeps the tables next to the result so a test can also look at the rows a failed load leaves
// behind.
struct Loaded {
    SaleTables tables;
    quillet::Result<void, LoadError> result;
};

Loaded load(std::vector<std::string> lines, LoadOptions options = {}) {
    Loaded l{{}, {}};
    l.result = loadSale(SaleMessage::fromLines(std::move(lines)), options, l.tables);
    return l;
}

// EXPECT is used because gtest's ASSERT macros need a function returning void. The message after
// << is evaluated only on failure, so error() is not read from a good result.
Loaded loadOk(std::vector<std::string> lines, LoadOptions options = {}) {
    auto l = load(std::move(lines), options);
    EXPECT_TRUE(l.result) << l.result.error().message;
    return l;
}

} // namespace

TEST(SaleLoader, LoadsTheThreeItemCashSaleWithItsDiscountSpread) {
    // The ERP's own sample: three items of 3.00, a discount of 1.00, total 8.00.
    const auto l =
        loadOk(SaleMessage::fromServiceText("V;1234;0;1;0;;MARIA SILVA;1;A;DINHEIRO;1;;0;1.00;0;8.00;;;;8.00;0;0;\r\n"
                                            "1001;ARROZ 5KG;;5102;UN;1;3.00;18;0;0;0;102;;;;;\r\n"
                                            "1002;FEIJAO 1KG;;5102;UN;1;3.00;18;0;0;0;102;;;;;\r\n"
                                            "1003;CAFE 500G;;5102;UN;1;3.00;18;0;0;0;102;;;;;")
                   .lines());
    const auto& t = l.tables;
    EXPECT_EQ(t.tipoPedido, TipoPedido::Valor::Emissao);
    EXPECT_TRUE(t.statusNfe.cupom());
    EXPECT_FALSE(t.rxCliente);
    const Venda& v = *t.rxVenda;
    EXPECT_EQ(v.venda, 1234);
    EXPECT_EQ(v.codigoPk, "1234");
    EXPECT_EQ(v.cpfCnpj, "");
    EXPECT_EQ(v.cliente, "MARIA SILVA");
    EXPECT_DOUBLE_EQ(v.valorTotal, 8.0);
    EXPECT_DOUBLE_EQ(v.percDescontos, 11.11111);
    EXPECT_EQ(v.chave, ""); // the key is only kept for reprints and cancellations
    ASSERT_EQ(t.rxItens.size(), 3u);
    const double shares[] = {0.33, 0.33, 0.34};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.rxItens[i].ncm, "00000000");
        EXPECT_EQ(t.rxItens[i].quantidade.raw(), 10000);
        EXPECT_DOUBLE_EQ(t.rxItens[i].descontos, shares[i]);
        EXPECT_DOUBLE_EQ(t.rxItens[i].total, 3.0 - shares[i]);
    }
    ASSERT_EQ(t.rxPgto.size(), 1u);
    EXPECT_EQ(t.rxPgto[0].codigo, "01");
    EXPECT_EQ(t.rxPgto[0].tipo, "DINHEIRO");
    EXPECT_DOUBLE_EQ(t.rxPgto[0].valor, 8.0);
    EXPECT_EQ(t.rxPgto[0].codigoPk, "12341");
}

TEST(SaleLoader, DiscountPercentageAndSpreadingEdges) {
    {
        const auto l = loadOk({header("0", "10.00", "90.00"), item("1", "1", "100")});
        EXPECT_DOUBLE_EQ(l.tables.rxVenda->percDescontos, 10.0);
        EXPECT_DOUBLE_EQ(l.tables.rxItens[0].descontos, 10.0);
    }
    {
        // Each share rounds up to 0.02; the last one keeps its own share, so the three add up to
        // 0.06, more than the sale's 0.05.
        const auto l =
            loadOk({header("0", "0.05", "2.95"), item("1", "1", "1"), item("2", "1", "1"), item("3", "1", "1")});
        EXPECT_DOUBLE_EQ(l.tables.rxVenda->percDescontos, 1.66667);
        for (const auto& it : l.tables.rxItens)
            EXPECT_DOUBLE_EQ(it.descontos, 0.02);
    }
    {
        // Seven shares of 0.14 fall short of 1.00: the last item takes the remainder, 0.16.
        std::vector<std::string> lines{header("0", "1.00", "6.00")};
        for (int i = 0; i < 7; ++i)
            lines.push_back(item(std::to_string(i), "1", "1"));
        const auto l = loadOk(lines);
        long long sum = 0;
        for (const auto& it : l.tables.rxItens)
            sum += std::llround(it.descontos * 10000);
        EXPECT_EQ(sum, 10000);
        EXPECT_DOUBLE_EQ(l.tables.rxItens[0].descontos, 0.14);
        EXPECT_DOUBLE_EQ(l.tables.rxItens[6].descontos, 0.16);
    }
    {
        const auto l = loadOk({header("0", "0", "5"), item("1", "2", "2.5")});
        EXPECT_EQ(l.tables.rxVenda->percDescontos, 0.0);
        EXPECT_EQ(l.tables.rxItens[0].descontos, 0.0);
        EXPECT_DOUBLE_EQ(l.tables.rxItens[0].total, 5.0);
    }
}

TEST(SaleLoader, TotalAndQuantityRounding) {
    // Totals are rounded to three decimals. A comma works as the decimal sign, but text with both
    // a dot and a comma does not convert and gives 0, as empty text does, without an error.
    const struct {
        const char* total;
        double stored;
    } totals[] = {{"10.1236", 10.124}, {"10.1234", 10.123}, {"10,5", 10.5}, {"1.234,50", 0.0}, {"", 0.0}};
    for (const auto& c : totals) {
        SCOPED_TRACE(c.total);
        EXPECT_DOUBLE_EQ(loadOk({header("0", "0", c.total), item("1", "1", "1")}).tables.rxVenda->valorTotal, c.stored);
    }
    // Quantities are also rounded to three decimals although they are stored with four: 1.2346
    // becomes 1.235, raw 12350, and 1.2344 becomes 1.234, raw 12340.
    const struct {
        const char* qty;
        long long raw;
    } quantities[] = {{"1.2346", 12350}, {"1.2344", 12340}, {"2,5", 25000}, {"3", 30000}};
    for (const auto& c : quantities) {
        SCOPED_TRACE(c.qty);
        EXPECT_EQ(loadOk({header(), item("1", c.qty, "1")}).tables.rxItens[0].quantidade.raw(), c.raw);
    }
}

TEST(SaleLoader, ItemFieldDefaultsAndTheRepeatedLastField) {
    // The first item asks for the defaults with an empty NCM and a CFOP of "0", the second ends
    // right after field 12, and the third fills every firearm field.
    const auto l = loadOk({header(), "7;DESC;;0;UN;1;2;18;0;0;0;102;;;;;", "8;DESC;12345678;;UN;1;2;18;0;0;0;102",
                           "9;DESC;1;5405;UN;1;2;18;0;0;0;500;1;SER;CANO;Pistola;"});
    const auto& it = l.tables.rxItens;
    EXPECT_EQ(it[0].ncm, "00000000");
    EXPECT_EQ(it[0].cfop, "5102");
    EXPECT_EQ(it[0].armaTipo, "");
    EXPECT_EQ(it[0].armaDescr, "");
    EXPECT_EQ(it[1].cfop, ""); // an empty CFOP stays empty
    // The line stops after its tax situation without ";": every firearm field repeats it.
    EXPECT_EQ(it[1].csosn, "102");
    EXPECT_EQ(it[1].armaTipo, "1"); // cut to its width of one character
    EXPECT_EQ(it[1].armaSerie, "102");
    EXPECT_EQ(it[1].armaCano, "102");
    EXPECT_EQ(it[1].armaDescr, "102");
    EXPECT_EQ(it[2].armaTipo, "1");
    EXPECT_EQ(it[2].armaSerie, "SER");
    EXPECT_EQ(it[2].armaCano, "CANO");
    EXPECT_EQ(it[2].armaDescr, "Pistola");
}

TEST(SaleLoader, TextsAreCutToTheirWidthInWindows1252Characters) {
    const std::string longCode(20, '9');
    // Each value is longer than its column or needs converting: the arrow has no Windows-1252
    // character and turns into "?", "UNID" is cut to three characters, the origin "012" to two and
    // the NCM to eight.
    const auto l = loadOk({header(), longCode + ";Açúcar → refinado;123456789;51020;UNID;1;1;0;0;0;012;102;;;;;"});
    const auto& it = l.tables.rxItens[0];
    EXPECT_EQ(it.codigo, std::string(15, '9'));
    EXPECT_EQ(it.descricao, "Açúcar ? refinado");
    EXPECT_EQ(it.ncm, "12345678");
    EXPECT_EQ(it.cfop, "51020");
    EXPECT_EQ(it.unidade, "UNI");
    EXPECT_EQ(it.origem, "01");
    // The header sends "123.456.789-09"; the mask characters are removed before storing.
    EXPECT_EQ(l.tables.rxVenda->cpfCnpj, "12345678909");
}

TEST(SaleLoader, TaxSituationByRegime) {
    // One field of the item line yields both codes. Under Normal, "500" and "060" both give 060
    // with 500, and an empty field gives 000 with 102. Under Simples the CFOP counts as well:
    // "500" gives 060 with 500 for 5405, but falls back to 102 with 102 for 5102.
    const struct {
        RegimeTributario regime;
        const char* field;
        const char* cfop;
        const char* cst;
        const char* csosn;
    } cases[] = {
        {RegimeTributario::Normal, "", "5102", "000", "102"},
        {RegimeTributario::Normal, "500", "5102", "060", "500"},
        {RegimeTributario::Normal, "060", "5102", "060", "500"},
        {RegimeTributario::Normal, "040", "5405", "040", "102"},
        {RegimeTributario::Simples, "", "5405", "102", "102"},
        {RegimeTributario::Simples, "500", "5102", "102", "102"},
        {RegimeTributario::Simples, "500", "0", "102", "102"}, // CFOP "0" is 5102
        {RegimeTributario::Simples, "500", "5405", "060", "500"},
        {RegimeTributario::Simples, "300", "5405", "102", "300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.cfop);
        const auto l = loadOk({header(), item("1", "1", "1", c.field, c.cfop)}, {.regime = c.regime});
        EXPECT_EQ(l.tables.rxItens[0].cst, c.cst);
        EXPECT_EQ(l.tables.rxItens[0].csosn, c.csosn);
    }
}

TEST(SaleLoader, PaymentRowsByKindSortedCreditDebitCash) {
    {
        const auto l = loadOk({header("0", "0", "9", "DINHEIRO", "CARTAO CREDITO"), item("1", "1", "9")});
        const auto& p = l.tables.rxPgto;
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0].descricao, "CREDITO");
        EXPECT_EQ(p[0].codigo, "03");
        EXPECT_EQ(p[0].tipo, "CARTAO");
        EXPECT_EQ(p[0].ordem, 1);
        EXPECT_EQ(p[0].codigoPk, "12342");
        EXPECT_EQ(p[0].bandeira, "ELO");
        EXPECT_EQ(p[1].descricao, "DINHEIRO");
        EXPECT_EQ(p[1].codigoPk, "12341");
        EXPECT_EQ(p[1].bandeira, "VISA");
    }
    const struct {
        const char* method;
        const char* codigo;
        const char* descricao;
    } kinds[] = {{"DEBITO MAESTRO", "04", "DEBITO"},
                 {"CREDITO", "03", "CREDITO"},
                 {"cartao credito", "01", "DINHEIRO"},
                 {"debito", "01", "DINHEIRO"},
                 {"PIX", "01", "DINHEIRO"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.method);
        const auto l = loadOk({header("0", "0", "9", k.method), item("1", "1", "9")});
        ASSERT_EQ(l.tables.rxPgto.size(), 1u);
        EXPECT_EQ(l.tables.rxPgto[0].codigo, k.codigo);
        EXPECT_EQ(l.tables.rxPgto[0].descricao, k.descricao);
    }
    // Without a first payment method, the second is not read.
    EXPECT_TRUE(loadOk({header("0", "0", "9", "", "CREDITO"), item("1", "1", "9")}).tables.rxPgto.empty());
}

TEST(SaleLoader, RefusesCouponItemsWithoutQuantityOrPrice) {
    // Quantities are judged after conversion and rounding: "0.0004" becomes 0.000 and "abc"
    // becomes 0, so both are refused just like "0".
    const struct {
        const char* qty;
        const char* price;
        std::string_view message;
        const char* box;
    } cases[] = {
        {"0", "1", texts::ProdutoSemQuantidade, "Produto 77 sem Quantidade!"},
        {"0.0004", "1", texts::ProdutoSemQuantidade, "Produto 77 sem Quantidade!"},
        {"-1", "1", texts::ProdutoSemQuantidade, "Produto 77 sem Quantidade!"},
        {"abc", "1", texts::ProdutoSemQuantidade, "Produto 77 sem Quantidade!"},
        {"1", "0", texts::ProdutoSemValorUnitario, "Produto 77 sem Valor Unitário!"},
        {"1", "", texts::ProdutoSemValorUnitario, "Produto 77 sem Valor Unitário!"},
        {"0", "0", texts::ProdutoSemQuantidade, "Produto 77 sem Quantidade!"}, // quantity is checked first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.qty) + " x " + c.price);
        // The bad item stands between two good ones, which shows that the load stops there: item 1
        // is already in the table and item 3 is never added.
        const auto l = load({header(), item("1", "1", "1"), item("77", c.qty, c.price), item("3", "1", "1")});
        ASSERT_FALSE(l.result);
        EXPECT_EQ(l.result.error().kind, LoadError::Kind::Refusal);
        EXPECT_EQ(l.result.error().message, c.message);
        EXPECT_EQ(l.result.error().messageBox, c.box);
        // The error carries the sale number itself, since the sale row it came from has been
        // removed.
        EXPECT_EQ(l.result.error().venda, 1234);
        // The sale row is gone; the item before the refused one stays until the tables close.
        EXPECT_FALSE(l.tables.rxVenda);
        ASSERT_EQ(l.tables.rxItens.size(), 1u);
        EXPECT_EQ(l.tables.rxItens[0].codigo, "1");
    }
}

TEST(SaleLoader, ItemChecksOnlyForCouponIssues) {
    // A reprint or a cancellation, and any NF-e operation, loads items without quantity.
    EXPECT_TRUE(load({header("1", "0", "9", "DINHEIRO", "", "35150812345678000199590000000000011234567890"),
                      item("1", "0", "0")})
                    .result);
    EXPECT_TRUE(load({header("2", "0", "9", "DINHEIRO", "", "KEY"), item("1", "0", "0")}).result);
    EXPECT_TRUE(load({header(), "3;CLIENTE;;;;;;;;;;;;;", item("1", "0", "0")}, {.nfe = true}).result);
}

TEST(SaleLoader, ReprintAndCancelNeedAKey) {
    for (const char* kind : {"1", "2"}) {
        SCOPED_TRACE(kind);
        const auto l = load({header(kind, "0", "9", "DINHEIRO", "", "0"), item("1", "1", "9")});
        ASSERT_FALSE(l.result);
        EXPECT_EQ(l.result.error().kind, LoadError::Kind::Refusal);
        EXPECT_EQ(l.result.error().message, "Venda sem chave referênciada");
        EXPECT_FALSE(l.result.error().messageBox);
        EXPECT_FALSE(l.tables.rxVenda);
        EXPECT_TRUE(l.tables.rxItens.empty());
    }
    const std::string key = "35150812345678000199590000000000011234567890";
    const auto l = loadOk({header("2", "0", "9", "DINHEIRO", "", key + "XYZ"), item("1", "1", "9")});
    EXPECT_EQ(l.tables.rxVenda->chave, key + "X"); // 45 characters
    EXPECT_EQ(l.tables.rxVenda->chaveCupom, key + "X");
    EXPECT_EQ(l.tables.rxVenda->reimpressao, 2);
    // An unknown request kind is loaded as it came; the dispatch decides.
    const auto odd = loadOk({header("9", "0", "9", "DINHEIRO", "", "K"), item("1", "1", "9")});
    EXPECT_EQ(odd.tables.tipoPedido.texto(), "9");
    EXPECT_EQ(odd.tables.tipoPedido, TipoPedido::Valor::Outro);
}

TEST(SaleLoader, LineTwoByTheNfeSettings) {
    const std::string customer =
        "3;(Loja) Silva_Ltda.;12.345.678/0001-95;123.456;;12;  ap 2 ;Curitiba;PR;Centro;80.010-000;4106902;1058;;";
    {
        const auto l = loadOk({header(), customer, item("1", "1", "1")}, {.nfe = true});
        EXPECT_EQ(l.tables.statusNfe.texto(), "3");
        EXPECT_EQ(l.tables.statusNfe, StatusNfe::Operacao::Reimprimir);
        ASSERT_TRUE(l.tables.rxCliente);
        const Cliente& c = *l.tables.rxCliente;
        EXPECT_EQ(c.status, "3");
        EXPECT_EQ(c.razao, "Loja SilvaLtda");
        EXPECT_EQ(c.cnpj, "12345678000195");
        EXPECT_EQ(c.estadual, "123456");
        EXPECT_EQ(c.endereco, "Centro");
        EXPECT_EQ(c.numero, 12);
        EXPECT_EQ(c.complemento, "ap 2");
        EXPECT_EQ(c.cep, "80010000");
        EXPECT_EQ(c.codMunicipio, "4106902");
        EXPECT_EQ(l.tables.rxItens.size(), 1u);
    }
    {
        // An empty name takes the header's customer name.
        const auto l = loadOk({header(), "0; .-/ ;;;Rua A;;;;;;;;;;", item("1", "1", "1")}, {.nfce = true});
        EXPECT_TRUE(l.tables.statusNfe.cupom());
        EXPECT_EQ(l.tables.rxCliente->razao, "MARIA SILVA");
        EXPECT_EQ(l.tables.rxCliente->endereco, "Rua A");
    }
    {
        // A first field of 5 or more is a product code: line 2 is the first item.
        const auto l = loadOk({header(), item("7", "1", "1"), item("8", "1", "1")}, {.nfe = true});
        EXPECT_FALSE(l.tables.rxCliente);
        EXPECT_TRUE(l.tables.statusNfe.cupom());
        ASSERT_EQ(l.tables.rxItens.size(), 2u);
        EXPECT_EQ(l.tables.rxItens[0].codigo, "7");
    }
    {
        // With both settings off, line 2 is an item, or skipped with "Produtos na Linha 2".
        EXPECT_EQ(loadOk({header(), item("1", "1", "1"), item("2", "1", "1")}).tables.rxItens.size(), 2u);
        const auto l = loadOk({header(), "qualquer coisa", item("2", "1", "1")}, {.prodLinha2 = true});
        ASSERT_EQ(l.tables.rxItens.size(), 1u);
        EXPECT_EQ(l.tables.rxItens[0].codigo, "2");
        EXPECT_FALSE(l.tables.rxCliente);
    }
}

TEST(SaleLoader, ConversionErrorsEndTheLoad) {
    const struct {
        std::vector<std::string> lines;
        LoadOptions options;
        std::string message;
    } cases[] = {
        {{"V;12X;0;1;0;;;;;;1;;;;;;;;;;;;"}, {}, "'12X' não é um valor inteiro válido (linha 1, campo 2)"},
        {{"V;12;0;1;0;;;;;;;;;;;;;;;;;;"}, {}, "'' não é um valor inteiro válido (linha 1, campo 11)"},
        {{header(), "AB;CLIENTE;;;;;;;;;;;;;"}, {.nfe = true}, "'AB' não é um valor inteiro válido (linha 2, campo 1)"},
        {{header()}, {.nfce = true}, std::string(texts::SemLinha2)},
        {{""}, {}, "'' não é um valor inteiro válido (linha 1, campo 2)"},
        {{header("0", "5", "-5"), item("1", "1", "1")}, {}, std::string(texts::DescontoSemBase)},
        {{header(), item("1", "1e300", "1")}, {}, "Quantidade ou valor fora do intervalo suportado (linha 2)"},
        {{header("0", "1", "1"), item("1", "1", "1e300")},
         {},
         "Quantidade ou valor fora do intervalo suportado (linha 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto l = load(c.lines, c.options);
        ASSERT_FALSE(l.result);
        EXPECT_EQ(l.result.error().kind, LoadError::Kind::Conversion);
        EXPECT_EQ(l.result.error().message, c.message);
    }
    // An empty instalments field of payment 2 is simply 0.
    EXPECT_EQ(loadOk({"V;12;0;1;0;;;;;;1;;;;;;;;;;;;"}).tables.rxVenda->parcelas2, 0);
}

TEST(SaleLoader, ServiceTextEndingWithLineBreakGetsAnEmptyItem) {
    // The final CRLF leaves an empty third line, which is loaded as an item without code or
    // quantity.
    const auto message = SaleMessage::fromServiceText(header() + "\r\n" + item("1", "1", "1") + "\r\n");
    SaleTables tables;
    const auto r = loadSale(message, {}, tables);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Produto Sem Quantidade");
    // The two spaces surround the missing product code.
    EXPECT_EQ(r.error().messageBox, "Produto  sem Quantidade!");
}

// A message holding what no field may is refused whole, saying where, so the ERP stops offering
// it: control characters, bytes no code page gives a letter (as U+0081 from the test file), and
// what the ERP's client read as U+FFFD from an envelope XML cannot carry.
TEST(SaleLoader, UnreadableCharactersRefuseTheSaleSayingWhere) {
    const struct {
        const char* caso;
        std::vector<std::string> linhas;
        const char* onde;
    } casos[] = {
        {"a control character in the customer's name",
         {"V;1234;0;1;0;;MARIA\x01SILVA;1;A;DINHEIRO;1;;0;0;0;9;;;;9;0;0;", item("1", "1", "9")},
         "linha 1, campo 7, depois de 'V;1234;0;1;0;;MARIA'"},
        {"U+FFFD in a description",
         {header(), "1;P\xEF\xBF\xBD"
                    "O;;5102;UN;1;9;18;0;0;0;102;;;;;"},
         "linha 2, campo 2, depois de '1;P'"},
        {"a C1 control from an undefined Windows-1252 byte",
         {header(), "1;PAO\xC2\x81;;5102;UN;1;9;18;0;0;0;102;;;;;"},
         "linha 2, campo 2"},
        {"escape in a reprint request too",
         {"V;1234;1;1;0;;MARIA\x1BSILVA;1;A;DINHEIRO;1;;0;0;0;9;;;;9;0;35150812345678000199590000000000011234567890;"},
         "linha 1, campo 7"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const auto l = load(c.linhas);
        ASSERT_FALSE(l.result);
        EXPECT_EQ(l.result.error().kind, LoadError::Kind::Refusal);
        EXPECT_EQ(l.result.error().venda, 1234);
        EXPECT_NE(l.result.error().message.find(c.onde), std::string::npos) << l.result.error().message;
    }
    // A tab is a blank, not a reason to refuse.
    EXPECT_TRUE(load({header(), "1;PAO\tFRANCES;;5102;UN;1;9;18;0;0;0;102;;;;;"}).result);
}

// A description so long that the message's 1500-character cuts lose the quantity and the taxes is
// refused for what it is, not as a product without quantity; the same length inside the firearm
// description, after the fields that matter, loads.
TEST(SaleLoader, AnItemWhoseDescriptionSwallowsItsFieldsIsRefusedForIt) {
    const std::string longa(1'000'000, 'X');
    const auto l = load({header(), "77;" + longa + ";;5102;UN;1;9;18;0;0;0;102;;;;;"});
    ASSERT_FALSE(l.result);
    EXPECT_EQ(l.result.error().kind, LoadError::Kind::Refusal);
    EXPECT_NE(l.result.error().message.find("Produto 77 (linha 2) com descrição de 1000000 caracteres"),
              std::string::npos)
        << l.result.error().message;
    EXPECT_EQ(l.result.error().message.find(texts::ProdutoSemQuantidade), std::string::npos);

    const auto arma =
        loadOk({header(), "1;REVOLVER;93020000;5102;UN;1;9;18;0;0;0;102;0;ABC;CANO;" + std::string(1400, 'D') + ";"});
    ASSERT_EQ(arma.tables.rxItens.size(), 1u);
    EXPECT_EQ(arma.tables.rxItens[0].quantidade.raw(), 10000);
}
