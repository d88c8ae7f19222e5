#include "core/Info.h"
#include "tool/CfeCommand.h"
#include "tool/ConfigCommand.h"
#include "tool/NfeCommand.h"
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
    "  nfe key UF AAMM CNPJ MOD SERIE NNF TPEMIS CNF\n"
    "      a chave de acesso de 44 caracteres\n"
    "  nfe read ARQUIVO\n"
    "      lê uma NF-e ou NFC-e (NFe ou nfeProc, vários documentos por arquivo) e mostra o modelo em JSON\n"
    "  nfe sign --pfx ARQUIVO [--senha TEXTO] ENTRADA.xml\n"
    "      assina a NFe (infNFe) ou o evento (infEvento); sem --senha, a senha vem de QUILLET_SENHA_PFX\n"
    "  nfe verify ARQUIVO\n"
    "      confere todas as assinaturas do arquivo\n"
    "  nfe validate [--schemas PASTA] ARQUIVO\n"
    "      valida NFe, nfeProc, envEvento, procEventoNFe ou mensagem de serviço contra o Schema do pacote\n"
    "  nfe qrcode ARQUIVO --versao 1|2|3 [--csc-id N --csc TEXTO] [--pfx ARQUIVO --senha TEXTO]\n"
    "      o texto do QR Code de uma NFC-e assinada\n"
    "  bench sign|verify|validate|sign-validate|parse ARQUIVO N [--pfx ARQUIVO --senha TEXTO] [--schemas PASTA]\n"
    "      repete a operação N vezes e mostra per_doc_ms=<mediana> docs_per_s=<n> setup_ms=<ms>\n"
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
    if (args[0] == "retorno") return quillet::tool::retornoCommand(std::span(args).subspan(1), std::cout, std::cerr);
    if (args.size() >= 2 && args[0] == "config" && args[1] == "dump") {
        return quillet::tool::configDump(std::span(args).subspan(2), std::cout, std::cerr);
    }
    if (args[0] == "print") return quillet::tool::printCommand(std::span(args).subspan(1), std::cout, std::cerr);
    if (args[0] == "nfe") return quillet::tool::nfeCommand(std::span(args).subspan(1), std::cout, std::cerr);
    if (args[0] == "bench") return quillet::tool::benchCommand(std::span(args).subspan(1), std::cout, std::cerr);
    if (args[0] == "cfe") return quillet::tool::cfeCommand(std::span(args).subspan(1), std::cout, std::cerr);
    std::cerr << "quillet-tool: comando desconhecido '" << args[0] << "'\n" << kUsage;
    return 1;
}
