// Loading a large sale message: the header, then `n` item lines with discount spreading, as the
// polling cycle loads it. Reported as item lines per second.
#include "sale/SaleLoader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string bigMessage(int items) {
    std::string text = "V;1234;0;1;0;123.456.789-09;MARIA DA SILVA;1;A;CARTAO CREDITO;2;DINHEIRO;0;12,34;0;"
                       "9876,54;Entregar no balcão;VISA;;9000,00;876,54;0;\r\n";
    for (int i = 0; i < items; ++i) {
        text += std::to_string(100000 + i) + ";PRODUTO DE TESTE NÚMERO " + std::to_string(i) +
                ";19059090;5102;UN;1,235;12,90;18;0,65;3;0;500;;;;;\r\n";
    }
    return text;
}

void BM_LoadSale(benchmark::State& state) {
    using namespace quillet::sale;
    const int items = static_cast<int>(state.range(0));
    const auto message = SaleMessage::fromTestFile(bigMessage(items));
    SaleTables tables;
    for (auto _ : state) {
        auto r = loadSale(message, {}, tables);
        benchmark::DoNotOptimize(r);
        if (!r) state.SkipWithError(r.error().message.c_str());
    }
    state.SetItemsProcessed(state.iterations() * items);
}

// Splitting the text into lines is part of what the cycle does with each fetched message.
void BM_SplitAndLoadSale(benchmark::State& state) {
    using namespace quillet::sale;
    const int items = static_cast<int>(state.range(0));
    const std::string text = bigMessage(items);
    SaleTables tables;
    for (auto _ : state) {
        auto r = loadSale(SaleMessage::fromServiceText(text), {}, tables);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * items);
}

} // namespace

BENCHMARK(BM_LoadSale)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitAndLoadSale)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
