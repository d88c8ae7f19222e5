// The papers every sale prints, laid out and written as PDF bytes: the full and summary extrato
// of a 50-item CF-e, the DANFCe of a 50-item NFC-e, and the A4 DANFE of a 120-item NF-e (the
// target is under 150 ms).
#include "cfe/CFe.h"
#include "nfe/NotasFiscais.h"
#include "print/QtDanfePrinter.h"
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

// The authorized sample NF-e with its item repeated `itens` times.
nfe::TNFe nota(int itens) {
    nfe::TNFeComponent componente;
    (void)componente.NotasFiscais.LoadFromFile(std::string(QUILLET_BENCH_DATA) + "/nfe/nfeProc-55-PR-hom-2017.xml");
    nfe::TNFe n = componente.NotasFiscais.Items(0).NFe;
    const auto modelo = n.Det.front();
    n.Det.clear();
    for (int i = 0; i < itens; ++i) {
        n.Det.push_back(modelo);
        n.Det.back().nItem = i + 1;
        n.Det.back().Prod.xProd = "Mercadoria de teste numero " + std::to_string(i + 1);
    }
    return n;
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

void BM_Danfce50ItensPdf(benchmark::State& state) {
    print::garantirAplicacaoQt();
    nfe::TNFe n = nota(50);
    n.Ide.modelo = 65;
    n.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.pr.gov.br/nfce/qrcode?p=" + n.infNFe.ID.substr(3) +
                          "|2|2|1|3A2F0C5E1B7D9E8F00112233445566778899AABB";
    n.infNFeSupl.urlChave = "http://www.fazenda.pr.gov.br/nfce/consulta";
    const print::DanfceConfig config;
    for (auto _ : state) {
        const QByteArray pdf = print::QtDanfePrinter::montarDanfce(n, config).pdf();
        benchmark::DoNotOptimize(pdf.constData());
    }
}

void BM_Danfe120ItensPdf(benchmark::State& state) {
    print::garantirAplicacaoQt();
    const nfe::TNFe n = nota(120);
    const print::DanfeConfig config;
    for (auto _ : state) {
        const QByteArray pdf = print::QtDanfePrinter::montarDanfe(n, config).pdf();
        benchmark::DoNotOptimize(pdf.constData());
    }
}

} // namespace

BENCHMARK(BM_ExtratoCompleto50ItensPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtratoResumido50ItensPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Danfce50ItensPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Danfe120ItensPdf)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
