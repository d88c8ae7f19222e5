// Writing the sale data of a 500-item CF-e and reading a 500-item authorized CF-e, the two
// document steps of every sale through the MF-e.
#include "cfe/CFe.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace quillet;
using cfe::Money;

// Builds the sale data both benchmarks start from. Apart from their number, code and name the item
// lines are identical, so the cost per line hardly varies and the work grows with `itens`.
cfe::TCFe cupom(int itens) {
    cfe::TCFe c;
    c.infCFe.versaoDadosEnt = Money::fromRaw(700);
    c.ide.CNPJ = "16716114000172";
    c.ide.signAC = std::string(344, 'A');
    c.ide.numeroCaixa = 1;
    c.Emit.CNPJ = "08723218000186";
    c.Emit.IE = "111111111111";
    c.Emit.indRatISSQN = xml::TindRatISSQN::irNao;
    // Counting starts at 1 because `i` is also the item number; with 500 items the codes run from
    // 100001 to 100500, so each keeps six digits.
    for (int i = 1; i <= itens; ++i) {
        cfe::TDetCollectionItem& d = c.Det.emplace_back();
        d.nItem = i;
        d.Prod.cProd = std::to_string(100000 + i);
        d.Prod.cEAN = "7891234567895";
        d.Prod.xProd = "PRODUTO DE TESTE NÚMERO " + std::to_string(i);
        d.Prod.NCM = "19059090";
        d.Prod.CFOP = "5102";
        d.Prod.uCom = "UN";
        d.Prod.qCom = Money::fromDoubleOrZero(1.235);
        d.Prod.vUnCom = 12.9;
        d.Prod.vDesc = Money::fromDoubleOrZero(0.65);
        d.Imposto.vItem12741 = Money::fromDoubleOrZero(2.1);
        d.Imposto.ICMS.CSOSN = xml::TCSOSNIcms::csosn102;
        d.Imposto.PIS.CST = xml::TCstPis::pis99;
        d.Imposto.COFINS.CST = xml::TCstCofins::cof99;
    }
    // Two payments of 5000 each, in cash and by credit card, make 10000 whatever `itens` is.
    for (int i = 0; i < 2; ++i) {
        cfe::TMPCollectionItem& mp = c.Pagto.New();
        mp.cMP = i == 0 ? xml::TCodigoMP::mpDinheiro : xml::TCodigoMP::mpCartaodeCredito;
        mp.vMP = Money::fromDoubleOrZero(5000);
    }
    c.InfAdic.infCpl = "Valores aproximados dos tributos: Fed R$ 0,23 / Est R$ 0,36";
    return c;
}

// The coupon as the MF-e returns it: numbered, dated, totalled and signed.
std::string cupomAutorizado(int itens) {
    cfe::TCFe c = cupom(itens);
    c.infCFe.versao = Money::fromRaw(700);
    c.infCFe.versaoSB = 10000;
    c.infCFe.ID = "35150708723218000186599000040190000215133408";
    c.ide.cUF = 35;
    c.ide.cNF = 513340;
    c.ide.modelo = 59;
    c.ide.nserieSAT = 900004019;
    c.ide.nCFe = 21;
    c.ide.setDhEmi(*base::DateTime::fromParts({2015, 7, 18, 15, 44, 23, 0}));
    c.ide.assinaturaQRCODE = std::string(344, 'Q');
    for (auto& d : c.Det)
        d.Prod.vProd = d.Prod.vItem = Money::fromDoubleOrZero(15.93);
    c.Total.vCFe = Money::fromDoubleOrZero(7965);
    c.signature.DigestValue = std::string(44, 'D');
    c.signature.SignatureValue = std::string(344, 'S');
    c.signature.X509Certificate = std::string(2288, 'C');
    return c.gerarXML(false);
}

// The coupon is built once, before the timed loop, so only writing the XML and releasing the
// string are measured.
void BM_EscreverDadosVenda(benchmark::State& state) {
    cfe::TCFe c = cupom(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string xml = c.gerarXML(true);
        benchmark::DoNotOptimize(xml);
    }
    // Counting items rather than documents makes the reported rate item lines per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LerCFeAutorizado(benchmark::State& state) {
    const std::string xml = cupomAutorizado(static_cast<int>(state.range(0)));
    state.counters["bytes"] = static_cast<double>(xml.size());
    for (auto _ : state) {
        // A new object in each round keeps items of the previous round out of the count below; its
        // construction and destruction are therefore part of the measured time.
        cfe::TCFe c;
        c.setXMLString(xml);
        // Without this check a reader that dropped items would simply look faster.
        if (c.Det.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("itens perdidos");
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_EscreverDadosVenda)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerCFeAutorizado)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
