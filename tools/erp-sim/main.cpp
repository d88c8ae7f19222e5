// erp-sim: the ERP's SOAP service on loopback, for the demo and for trying Quillet by hand.
#include "ErpSimulator.h"

#include "base/Sistema.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "uso: erp-sim [--host H] [--port N] [--port-file ARQ] [--queue PASTA|ARQ] [--posts ARQ.jsonl]\n"
    "             [--token T] [--repeat | --reofertar] [--cert CERT.pem --key KEY.pem]\n"
    "             [--fail none|http500|fault|garbage|slow] [--fail-count N] [--slow-ms N]\n"
    "  Serve getVendaFiscalCaixa (próxima venda da fila, ou \"sem\") e grava cada setVendaFiscal.\n"
    "  --reofertar: cada venda volta até receber uma linha de resultado, como no ERP.\n"
    "  POST /control?fail=MODO&count=N&slow_ms=N[&op=OPERACAO] muda as falhas; POST /control?enqueue=1 enfileira o "
    "corpo.\n";

} // namespace

int main(int argc, char** argv) {
    quillet::sim::ErpSimOptions options;
    quillet::sim::FailMode fail = quillet::sim::FailMode::None;
    int failCount = -1;
    int slowMs = 0;
    std::string portFile;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "erp-sim: falta o valor de " << a << '\n' << kUsage;
                std::exit(1);
            }
            return argv[++i];
        };
        if (a == "--host")
            options.host = value();
        else if (a == "--port")
            options.port = std::stoi(value());
        else if (a == "--port-file")
            portFile = value();
        else if (a == "--queue")
            options.queue = value();
        else if (a == "--posts")
            options.postsFile = value();
        else if (a == "--token")
            options.token = value();
        else if (a == "--reofertar")
            options.reoffer = true;
        else if (a == "--repeat")
            options.repeat = true;
        else if (a == "--cert")
            options.certFile = value();
        else if (a == "--key")
            options.keyFile = value();
        else if (a == "--fail-count")
            failCount = std::stoi(value());
        else if (a == "--slow-ms")
            slowMs = std::stoi(value());
        else if (a == "--fail") {
            const auto mode = quillet::sim::parseFailMode(value());
            if (!mode) {
                std::cerr << "erp-sim: modo de falha desconhecido\n" << kUsage;
                return 1;
            }
            fail = *mode;
        } else if (a == "--help") {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << "erp-sim: argumento inválido " << a << '\n' << kUsage;
            return 1;
        }
    }
    try {
        // Before the server's threads start, so that Ctrl+C (or SIGTERM) reaches the wait below.
        quillet::base::so::prepararParada();
        quillet::sim::ErpSimulator sim(options);
        if (fail != quillet::sim::FailMode::None) sim.setFailure(fail, failCount, slowMs);
        const int port = sim.start();
        if (!portFile.empty()) std::ofstream(portFile) << port << '\n';
        std::cout << "erp-sim: ouvindo em " << sim.url() << " (" << sim.pending() << " venda(s) na fila)" << std::endl;
        (void)quillet::base::so::esperarParada();
        sim.stop();
        std::cout << "erp-sim: " << sim.fetches() << " consulta(s), " << sim.posts().size() << " resultado(s)"
                  << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "erp-sim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
