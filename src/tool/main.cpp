#include "base/Sistema.h"
#include "core/Info.h"
#include "tool/CfeCommand.h"
#include "tool/ConfigCommand.h"
#include "tool/NfeCommand.h"
#include "tool/RetornoCommand.h"
#include "tool/SaleCommand.h"

#include <filesystem>
#include <iostream>
#include <span>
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
    "      N é a largura da bobina em pixels (302 = 80 mm, 219 = 58 mm)\n"
    "  print danfce [--resumido] [--cancelado] NFCE.xml (--pdf SAIDA.pdf | --impressora NOME) [--largura N]\n"
    "      o DANFCe da NFC-e (o comprovante de cancelamento, com --cancelado) na bobina\n"
    "  print danfe [--evento EVENTO.xml] [--cancelada] NFE.xml (--pdf SAIDA.pdf | --impressora NOME)\n"
    "      o DANFE A4 da NF-e (com a marca de cancelada, com --cancelada), ou a impressão do evento\n"
    "      registrado (procEventoNFe) com --evento\n"
    "\n"
    "  arquivo --home PASTA --de AAAA-MM-DD --ate AAAA-MM-DD [--enviar] [--key-file ARQ]\n"
    "      o zip dos XML fiscais do período (CF-e, NFC-e, NF-e e eventos) em tmp/, com o caminho e os\n"
    "      arquivos em JSON; --enviar o envia ao e-mail do contador das configurações, uma mensagem por\n"
    "      endereço (código 0 quando o servidor aceitou todas)\n"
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
    "      e diz qual pacote validou (\"pacote\", \"leiaute\" e se veio da PASTA da loja)\n"
    "  nfe qrcode ARQUIVO --versao 1|2|3 [--csc-id N --csc TEXTO] [--pfx ARQUIVO --senha TEXTO]\n"
    "             [--home PASTA | --url ENDERECO]\n"
    "      o texto do QR Code de uma NFC-e assinada; o endereço vem da tabela de serviços embutida (com o\n"
    "      NFeServicos.ini da PASTA por cima), ou de --url\n"
    "  bench sign|verify|validate|sign-validate|parse ARQUIVO N [--pfx ARQUIVO --senha TEXTO] [--schemas PASTA]\n"
    "      repete a operação N vezes e mostra per_doc_ms=<mediana> docs_per_s=<n> setup_ms=<ms>\n"
    "\n"
    "  sefaz url --uf UF --modelo 55|65 --ambiente 1|2 --servico NOME [--versao 4.00] [--home PASTA]\n"
    "      o endereço do serviço pela tabela embutida (com o NFeServicos.ini da PASTA por cima); UF é a\n"
    "      sigla do estado ou SVRS, SVAN, SVC-AN, SVC-RS, AN; NOME é a chave da tabela (NFeAutorizacao)\n"
    "      ou status, autorizacao, recibo, consulta, evento\n"
    "  sefaz status --home PASTA [--modelo 55|65] [--key-file ARQ]\n"
    "      o status do serviço (sem --modelo: NFC-e quando habilitada nas configurações, senão NF-e)\n"
    "  sefaz enviar --home PASTA [--key-file ARQ] ASSINADA.xml\n"
    "      autoriza a NF-e ou NFC-e assinada e grava o nfeProc ao lado dela como <chave>-nfe.xml;\n"
    "      autorizada também com 120 (com alertas, listados em \"alertas\")\n"
    "  sefaz consultar --home PASTA [--key-file ARQ] CHAVE\n"
    "      a situação da chave na SEFAZ, com os alertas do protocolo\n"
    "  sefaz cancelar --home PASTA [--key-file ARQ] CHAVE PROTOCOLO \"JUSTIFICATIVA\"\n"
    "      o evento de cancelamento (justificativa de 15 a 255 caracteres); o procEventoNFe vai para a\n"
    "      pasta de eventos das configurações\n"
    "      (sefaz: resultado em JSON; código 0 quando a operação deu certo, 1 quando a SEFAZ recusou ou\n"
    "      a chamada falhou, 2 quando os argumentos estão errados)\n"
    "\n"
    "  retorno \"LINHA\"\n"
    "      a linha de retorno do MF-e decodificada (sessão, códigos, mensagens, campos)\n"
    "\n"
    "  --help       esta ajuda\n"
    "  --version    a versão do programa\n";

// `print` and the network commands live in modules beside the program (or in the install's
// library folder), each loaded only for its commands.
struct Modulo {
    const char* base;      // "quillet-tool-print": the file's name without the system's suffix
    const char* simbolo;   // its entry point
    const char* descricao; // for messages: "de impressão"
};
constexpr Modulo kImpressao{"quillet-tool-print", "quillet_tool_print", "de impressão"};
constexpr Modulo kRede{"quillet-tool-rede", "quillet_tool_rede", "de rede"};

int executarModulo(const Modulo& m, std::span<const std::string_view> args) {
    using Funcao = int (*)(const std::string_view*, std::size_t, std::ostream*, std::ostream*);
    std::error_code erro;
    const auto pasta = quillet::base::so::executavel().parent_path();
    const std::string arquivo = quillet::base::so::nomeDeModulo(m.base);
    for (const std::filesystem::path& candidato : {pasta / arquivo, pasta.parent_path() / "lib" / "quillet" / arquivo,
                                                   quillet::base::so::caminho(QUILLET_MODULOS_INSTALADOS) / arquivo}) {
        if (!std::filesystem::exists(candidato, erro)) continue;
        const auto modulo = quillet::base::so::Modulo::carregar(candidato);
        if (!modulo) {
            std::cerr << "quillet-tool: módulo " << m.descricao << " não carregado: " << modulo.error() << '\n';
            return 1;
        }
        auto funcao = reinterpret_cast<Funcao>(modulo->simbolo(m.simbolo));
        if (!funcao) {
            std::cerr << "quillet-tool: módulo " << m.descricao << " inválido: " << quillet::base::so::utf8(candidato)
                      << '\n';
            return 1;
        }
        return funcao(args.data(), args.size(), &std::cout, &std::cerr);
    }
    std::cerr << "quillet-tool: módulo " << m.descricao << " (" << arquivo << ") não encontrado\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    quillet::base::so::saidaEmBytes();
    const std::vector<std::string> argumentos = quillet::base::so::argumentos(argc, argv);
    const std::vector<std::string_view> args(argumentos.begin() + 1, argumentos.end());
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
    if (args[0] == "arquivo" || args[0] == "sefaz") return executarModulo(kRede, args);
    if (args[0] == "retorno") return quillet::tool::retornoCommand(std::span(args).subspan(1), std::cout, std::cerr);
    if (args.size() >= 2 && args[0] == "config" && args[1] == "dump") {
        return quillet::tool::configDump(std::span(args).subspan(2), std::cout, std::cerr);
    }
    if (args[0] == "print") return executarModulo(kImpressao, std::span(args).subspan(1));
    if (args[0] == "nfe") return quillet::tool::nfeCommand(std::span(args).subspan(1), std::cout, std::cerr);
    if (args[0] == "bench") return quillet::tool::benchCommand(std::span(args).subspan(1), std::cout, std::cerr);
    if (args[0] == "cfe") return quillet::tool::cfeCommand(std::span(args).subspan(1), std::cout, std::cerr);
    std::cerr << "quillet-tool: comando desconhecido '" << args[0] << "'\n" << kUsage;
    return 1;
}

#if defined(__SANITIZE_ADDRESS__)
// Sanitized builds: LeakSanitizer reads its suppressions from the program, not from modules it
// loads later, so the print module's rule is repeated here (fontconfig keeps its configuration for
// the life of the process and Qt never hands it back).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
