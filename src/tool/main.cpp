#include "core/Info.h"
#include "tool/ArquivoCommand.h"
#include "tool/CfeCommand.h"
#include "tool/ConfigCommand.h"
#include "tool/PrintCommand.h"
#include "tool/RetornoCommand.h"
#include "tool/SaleCommand.h"

#include <iostream>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kUsage =
    "uso: quillet-tool COMANDO [OPÇÕES]\n"
    "\n"
    "  sale parse [--nfe] [--nfce] [--prod-linha2] [--regime simples|normal] [--service] ARQUIVO\n"
    "      carrega a mensagem de venda de ARQUIVO como o ciclo de consulta e mostra as tabelas em JSON\n"
    "      (--service: o texto é tratado como a resposta do serviço do ERP, não como venda.txt)\n"
    "\n"
    "  config dump --home PASTA [--key-file ARQ]\n"
    "      todas as chaves do CFe.ini com o valor carregado, como seriam gravadas (segredos como ***)\n"
    "  cfe read ARQUIVO | cfe read-canc ARQUIVO\n"
    "      lê um CF-e (ou um CF-e de cancelamento) e mostra o documento em JSON\n"
    "  cfe write [--full] ARQUIVO.json\n"
    "      monta o CF-e do JSON e escreve os dados de venda (--full: o cupom inteiro); alertas na saída\n"
    "      de erro e código 3 quando houver\n"
    "  cfe cancel-request ARQUIVO\n"
    "      o pedido de cancelamento (dados de venda) do CF-e autorizado em ARQUIVO\n"
    "  print extrato [--resumido] [--cancel CANC.xml] AUTORIZADO.xml (--pdf SAIDA.pdf | --impressora NOME)\n"
    "                [--largura N]\n"
    "      o extrato do CF-e autorizado (de cancelamento, com --cancel) em PDF ou na impressora, sem tela;\n"
    "      N é a largura da bobina em pixels (302 = 80 mm)\n"
    "\n"
    "  arquivo --home PASTA --de AAAA-MM-DD --ate AAAA-MM-DD [--enviar] [--key-file ARQ]\n"
    "      o zip dos XML fiscais do período (CF-e, NFC-e, NF-e e eventos) em tmp/, com o caminho e os\n"
    "      arquivos em JSON; --enviar o envia ao e-mail do contador das configurações, uma mensagem por\n"
    "      endereço (código 0 quando o servidor aceitou todas)\n"
    "\n"
    "  retorno \"LINHA\"\n"
    "      a linha de retorno do MF-e decodificada (sessão, códigos, mensagens, campos)\n"
    "\n"
    "  --help       esta ajuda\n"
    "  --version    a versão do programa\n";

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return args.empty() ? 1 : 0;
    }
    if (args[0] == "--version") {
        std::cout << "quillet-tool " << quillet::core::version() << '\n';
        return 0;
    }
    if (args.size() >= 2 && args[0] == "sale" && args[1] == "parse") {
        return quillet::tool::saleParse(std::span(args).subspan(2), std::cout, std::cerr);
    }
    if (args[0] == "arquivo") return quillet::tool::arquivoCommand(std::span(args).subspan(1), std::cout, std::cerr);
    if (args[0] == "retorno") return quillet::tool::retornoCommand(std::span(args).subspan(1), std::cout, std::cerr);
    if (args.size() >= 2 && args[0] == "config" && args[1] == "dump") {
        return quillet::tool::configDump(std::span(args).subspan(2), std::cout, std::cerr);
    }
    if (args[0] == "print") return quillet::tool::printCommand(std::span(args).subspan(1), std::cout, std::cerr);
    if (args[0] == "cfe") return quillet::tool::cfeCommand(std::span(args).subspan(1), std::cout, std::cerr);
    std::cerr << "quillet-tool: comando desconhecido '" << args[0] << "'\n" << kUsage;
    return 1;
}
