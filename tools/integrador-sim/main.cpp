// integrador-sim: the Integrador with the MF-e and the VFP-e over two folders, for the demo and
// for trying Quillet by hand.
#include "IntegradorSimulator.h"

#include "base/Sistema.h"
#include "base/TextHelpers.h"

#include <iostream>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "uso: integrador-sim --input PASTA --output PASTA [--cuf N] [--serie N] [--ncfe N] [--producao]\n"
    "                    [--cnpj CNPJ] [--ie IE] [--nome T] [--fantasia T] [--logradouro T] [--numero T]\n"
    "                    [--bairro T] [--municipio T] [--cep N] [--id-pagamento N] [--autorizados ARQ]\n"
    "                    [--fault METODO:TIPO[:N[:VALOR]]]...\n"
    "  Lê as requisições (*.xml) da pasta de entrada e responde na pasta de saída como o Integrador,\n"
    "  com o MF-e (EnviarDadosVenda, CancelarUltimaVenda, ConsultarNumeroSessao) e o VFP-e (EnviarPagamento,\n"
    "  VerificarStatusValidador, RespostaFiscal). Escreve uma linha por requisição atendida.\n"
    "  TIPO: no-answer, error, refusal, queue, slow, garbage, lost-answer (autoriza sem responder);\n"
    "  N: quantas chamadas (padrão: todas);\n"
    "  VALOR: o texto do erro, o código da recusa (06001, 06010, NA...) ou o atraso em ms de slow (padrão 5000).\n"
    "  Exemplo: --fault EnviarDadosVenda:refusal:1:06001 --fault VerificarStatusValidador:queue\n"
    "  --autorizados ARQ: uma linha \"venda;chave\" por CF-e autorizado.\n";

// Reports a command line mistake and ends the process with status 1. Callers use an optional's
// value right after the check that leads here, so this must never return. std::exit does not
// throw, so the catch in main plays no part.
[[noreturn]] void sair(std::string_view motivo) {
    std::cerr << "integrador-sim: " << motivo << '\n' << kUsage;
    std::exit(1);
}

// Takes the option's name only to put it in the message; text that does not parse ends the program
// instead of falling back to a default.
int inteiro(std::string_view opcao, const std::string& texto) {
    const auto n = quillet::base::parseInteger(texto);
    if (!n) sair("valor inválido para " + std::string(opcao) + ": " + texto);
    return *n;
}

void aplicarFalha(quillet::sim::IntegradorSimulator& sim, const std::string& texto) {
    using quillet::sim::FaultKind;
    const std::size_t p1 = texto.find(':');
    if (p1 == std::string::npos) sair("falha sem tipo: " + texto);
    const std::size_t p2 = texto.find(':', p1 + 1);
    const std::size_t p3 = p2 == std::string::npos ? p2 : texto.find(':', p2 + 1);
    const std::string metodo = texto.substr(0, p1);
    const auto kind = quillet::sim::parseFaultKind(texto.substr(p1 + 1, p2 == std::string::npos ? p2 : p2 - p1 - 1));
    if (!kind) sair("tipo de falha desconhecido: " + texto);
    int count = -1;
    if (p2 != std::string::npos)
        count = inteiro("--fault", texto.substr(p2 + 1, p3 == std::string::npos ? p3 : p3 - p2 - 1));
    const std::string valor = p3 == std::string::npos ? std::string() : texto.substr(p3 + 1);
    std::string text, code;
    std::chrono::milliseconds delay{0};
    if (*kind == FaultKind::Error)
        text = valor;
    else if (*kind == FaultKind::Refusal)
        code = valor;
    else if (*kind == FaultKind::Slow)
        delay = std::chrono::milliseconds(valor.empty() ? 5000 : inteiro("--fault", valor));
    try {
        sim.setFault(metodo, *kind, count, text, code, delay);
    } catch (const std::invalid_argument& e) {
        sair(e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    quillet::sim::IntegradorSimOptions options;
    std::vector<std::string> falhas;
    auto& emit = options.mfe.emitente;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto valor = [&]() -> std::string {
            if (i + 1 >= argc) sair("falta o valor de " + std::string(a));
            return argv[++i];
        };
        if (a == "--input")
            options.input = valor();
        else if (a == "--output")
            options.output = valor();
        else if (a == "--cuf")
            options.mfe.cUF = inteiro(a, valor());
        else if (a == "--serie")
            options.mfe.nserieSAT = inteiro(a, valor());
        else if (a == "--ncfe")
            options.mfe.primeiroNCFe = inteiro(a, valor());
        else if (a == "--producao")
            options.mfe.producao = true;
        else if (a == "--cnpj")
            emit.cnpj = valor();
        else if (a == "--ie")
            emit.ie = valor();
        else if (a == "--nome")
            emit.xNome = valor();
        else if (a == "--fantasia")
            emit.xFant = valor();
        else if (a == "--logradouro")
            emit.xLgr = valor();
        else if (a == "--numero")
            emit.nro = valor();
        else if (a == "--bairro")
            emit.xBairro = valor();
        else if (a == "--municipio")
            emit.xMun = valor();
        else if (a == "--cep")
            emit.cep = inteiro(a, valor());
        else if (a == "--id-pagamento")
            options.primeiroIdPagamento = inteiro(a, valor());
        else if (a == "--fault")
            falhas.push_back(valor());
        else if (a == "--autorizados")
            options.autorizados = valor();
        else if (a == "--help") {
            std::cout << kUsage;
            return 0;
        } else {
            sair("argumento inválido " + std::string(a));
        }
    }
    if (options.input.empty() || options.output.empty()) sair("--input e --output são obrigatórios");
    try {
        // Before the simulator's threads start, so that Ctrl+C (or SIGTERM) reaches the wait below.
        quillet::base::so::prepararParada();
        quillet::sim::IntegradorSimulator sim(options);
        for (const auto& f : falhas)
            aplicarFalha(sim, f);
        sim.setOnHandled([](const quillet::sim::RecordedRequest& r) {
            std::cout << r.fileName << ": ";
            if (r.readError.empty()) std::cout << r.request.metodo << " " << r.request.identificador << ": ";
            std::cout << r.summary;
            if (!r.responseFile.empty()) std::cout << " -> " << r.responseFile.filename().string();
            std::cout << std::endl;
        });
        sim.start();
        std::cout << "integrador-sim: lendo " << options.input.string() << ", respondendo em "
                  << options.output.string() << " (MF-e série " << options.mfe.nserieSAT << ", CNPJ " << emit.cnpj
                  << ")" << std::endl;
        (void)quillet::base::so::esperarParada();
        sim.stop();
        std::cout << "integrador-sim: " << sim.requests().size() << " requisição(ões) atendida(s)" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "integrador-sim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
