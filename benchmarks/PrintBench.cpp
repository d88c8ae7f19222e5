// The full extrato of a 50-item authorized CF-e laid out and written as PDF bytes, as every
// printed sale does; and the summary extrato of the same coupon.
#include "cfe/CFe.h"
#include "print/QtExtratoPrinter.h"
#include "print/QtRuntime.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace quillet;

cfe::TCFe cupom50() {
    cfe::TCFe c;
    c.loadFromFile(std::string(QUILLET_BENCH_DATA) + "/cfe/cfe-autorizado-007-tres-itens.xml");
    const auto modelo = c.Det;
    c.Det.clear();
    for (int i = 0; i < 50; ++i) {
        c.Det.push_back(modelo[static_cast<std::size_t>(i) % modelo.size()]);
        c.Det.back().nItem = i + 1;
        c.Det.back().Prod.xProd += " " + std::to_string(i + 1);
    }
    return c;
}

void extratoPdf(benchmark::State& state, print::Layout layout) {
    print::garantirAplicacaoQt();
    const cfe::TCFe c = cupom50();
    print::ExtratoConfig config;
    config.layout = layout;
    for (auto _ : state) {
        const QByteArray pdf = print::QtExtratoPrinter::montarExtrato(c, config).pdf();
        benchmark::DoNotOptimize(pdf.constData());
    }
}

void BM_ExtratoCompleto50ItensPdf(benchmark::State& state) {
    extratoPdf(state, print::Layout::Completo);
}
void BM_ExtratoResumido50ItensPdf(benchmark::State& state) {
    extratoPdf(state, print::Layout::Resumido);
}

} // namespace

BENCHMARK(BM_ExtratoCompleto50ItensPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtratoResumido50ItensPdf)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
