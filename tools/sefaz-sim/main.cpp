// sefaz-sim: a state tax authority's web services over HTTPS with client certificates, for the
// demo and for trying Quillet by hand.
#include "IntegradorNFCe.h"
#include "SefazSimulator.h"

#include "base/Sistema.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string_view>
#include <thread>

namespace {

constexpr std::string_view kUso =
    "uso: sefaz-sim --certificado PEM --chave PEM --ca-clientes PEM [--host H] [--porta N] [--cuf N] [--producao]\n"
    "               [--schemas PASTA] [--autorizados PASTA] [--assinatura-certificado PEM --assinatura-chave PEM]\n"
    "               [--protocolo-17] [--sem-horario] [--rejeitar-1115] [--servicos-ini ARQUIVO]\n"
    "               [--falha SERVICO:TIPO[:N[:VALOR]]]...\n"
    "               [--integrador-input PASTA --integrador-output PASTA --integrador-cnpj CNPJ]\n"
    "  Serve os serviços da NF-e e da NFC-e (layout 4.00, SOAP 1.2) por HTTPS com certificado de cliente:\n"
    "  status, autorização, retorno da autorização, consulta de protocolo, eventos (cancelamento) e\n"
    "  inutilização de numeração (102; 998 em AC, BA e SP, onde a inutilização acabou; 563 e 256 para\n"
    "  faixa já inutilizada, 241 para número já usado).\n"
    "  Confere cada documento como a SEFAZ: schema, assinatura, CNPJ do certificado, chave, ambiente e UF;\n"
    "  hora de emissão (703, 704), código numérico (897), consumidor final e destino da NFC-e (716, 726),\n"
    "  CNPJ e CPF do destinatário (208, 237), textos de homologação (598, 373), destino, UF e CFOP\n"
    "  (771, 772, 773, 520, 521, 523), alíquota interestadual do ICMS (697, 698, 694), NCM (778), totais\n"
    "  contra os itens (531, 532, 564, 535, 610), pagamentos e troco (865, 866, 869, 391), duplicidade\n"
    "  (204, 539), número inutilizado (206), os grupos IBS/CBS nos itens e nos totais (1118, 1119) e a NF-e que\n"
    "  referencia cupom: refECF (924), refNFe de NFC-e ou CF-e (679), CFOP 5929/6929 com NFC-e (375).\n"
    "  --cuf: a UF da SEFAZ simulada (código IBGE, padrão 35).\n"
    "  --sem-horario: não confere a hora de emissão (703, 704), para documentos de datas fixas.\n"
    "  --rejeitar-1115: recusa o item sem o grupo IBS/CBS (1115), rejeição suspensa desde dezembro de 2026.\n"
    "  --ca-clientes: as autoridades certificadoras dos certificados de cliente aceitos.\n"
    "  --autorizados: onde guarda as NF-e autorizadas e os eventos (lidos de volta ao iniciar).\n"
    "  --servicos-ini: grava ali o NFeServicos.ini que aponta os serviços da UF para este servidor.\n"
    "  SERVICO: status, autorizacao, recibo, consulta, evento, inutilizacao; TIPO: slow, no-answer, http500,\n"
    "  soap-fault, garbage, processing (105 N vezes), down-108, down-109, reject (VALOR: CSTAT=MOTIVO; 110,\n"
    "  301, 302 e 303 denegam o uso: a nota fica guardada, com protocolo, como denegada); alerts (autoriza\n"
    "  com 120 e alertas no protocolo; VALOR: CMSG=TEXTO|CMSG=TEXTO, até cinco, padrão dois);\n"
    "  respostas adulteradas no caminho (o pedido é processado e a nota fica como a SEFAZ a julgou;\n"
    "  a consulta pela chave acha o protocolo verdadeiro), no protNFe da autorização síncrona, do recibo\n"
    "  e da consulta: other-key (protocolo de outra chave), no-digval (sem digVal), wrong-digval (digVal\n"
    "  de outro conteúdo), no-nprot (cStat 100 sem nProt), bad-cstat (cStat \"1O0\"); e, em qualquer\n"
    "  serviço, huge (a resposta cresce VALOR bytes, padrão 50 MB);\n"
    "  N: quantas chamadas (padrão 1, -1 todas); VALOR de slow: o atraso em ms.\n"
    "  --integrador-*: atende também as requisições NFCE do Integrador nessas pastas.\n";

[[noreturn]] void sair(std::string_view motivo) {
    std::cerr << "sefaz-sim: " << motivo << '\n' << kUso;
    std::exit(2);
}

void aplicarFalha(quillet::sefazsim::SefazSimulator& sim, const std::string& texto) {
    using namespace quillet::sefazsim;
    std::vector<std::string> partes;
    std::size_t inicio = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t p = texto.find(':', inicio);
        if (p == std::string::npos) break;
        partes.push_back(texto.substr(inicio, p - inicio));
        inicio = p + 1;
    }
    partes.push_back(texto.substr(inicio));
    const auto servico = partes.empty() ? std::nullopt : lerServico(partes[0]);
    const auto tipo = partes.size() > 1 ? lerTipoFalha(partes[1]) : std::nullopt;
    if (!servico || !tipo) sair("falha inválida: " + texto);
    Falha f;
    f.tipo = *tipo;
    try {
        if (partes.size() > 2) f.vezes = std::stoi(partes[2]);
    } catch (...) {
        sair("falha inválida: " + texto);
    }
    if (partes.size() > 3) {
        const std::string& valor = partes[3];
        if (f.tipo == TipoFalha::Lenta) f.atraso = std::chrono::milliseconds(std::atoi(valor.c_str()));
        if (f.tipo == TipoFalha::RespostaGigante) f.tamanho = static_cast<std::size_t>(std::atoll(valor.c_str()));
        if (f.tipo == TipoFalha::Rejeicao) {
            const std::size_t igual = valor.find('=');
            f.cStat = std::atoi(valor.substr(0, igual).c_str());
            f.xMotivo = igual == std::string::npos ? "Rejeicao" : valor.substr(igual + 1);
        }
        if (f.tipo == TipoFalha::AutorizadoComAlertas) {
            auto alertas = lerAlertas(valor);
            if (!alertas) sair("alertas inválidos (CMSG=TEXTO|CMSG=TEXTO, até cinco): " + valor);
            f.alertas = std::move(*alertas);
        }
    }
    sim.definirFalha(*servico, f);
}

} // namespace

int main(int argc, char** argv) {
    using namespace quillet::sefazsim;
    OpcoesSefazSim o;
    o.schemas = SEFAZ_SIM_SCHEMAS;
    std::vector<std::string> falhas;
    std::string servicosIni, input, output, cnpjIntegrador;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUso;
            return 0;
        }
        if (a == "--producao") {
            o.tpAmb = 1;
            continue;
        }
        if (a == "--protocolo-17") {
            o.digitosProtocolo = 17;
            continue;
        }
        if (a == "--rejeitar-1115") {
            o.rejeitarSemIBSCBS = true;
            continue;
        }
        if (a == "--sem-horario") {
            o.conferirHorario = false;
            continue;
        }
        if (i + 1 >= argc) sair("falta o valor de " + std::string(a));
        const std::string v = argv[++i];
        if (a == "--certificado")
            o.certificado = v;
        else if (a == "--chave")
            o.chave = v;
        else if (a == "--ca-clientes")
            o.caClientes = v;
        else if (a == "--host")
            o.host = v;
        else if (a == "--porta")
            o.porta = std::atoi(v.c_str());
        else if (a == "--cuf")
            o.cUF = std::atoi(v.c_str());
        else if (a == "--schemas")
            o.schemas = v;
        else if (a == "--autorizados")
            o.autorizados = v;
        else if (a == "--assinatura-certificado")
            o.assinaturaCertificado = v;
        else if (a == "--assinatura-chave")
            o.assinaturaChave = v;
        else if (a == "--servicos-ini")
            servicosIni = v;
        else if (a == "--falha")
            falhas.push_back(v);
        else if (a == "--integrador-input")
            input = v;
        else if (a == "--integrador-output")
            output = v;
        else if (a == "--integrador-cnpj")
            cnpjIntegrador = v;
        else
            sair("opção desconhecida: " + std::string(a));
    }
    if (o.certificado.empty() || o.chave.empty() || o.caClientes.empty()) sair("faltam o certificado TLS e a CA");
    try {
        // Before the server's threads start, so that Ctrl+C (or SIGTERM) reaches the wait below.
        quillet::base::so::prepararParada();
        SefazSimulator sim(o);
        for (const std::string& f : falhas)
            aplicarFalha(sim, f);
        sim.start();
        std::cout << "sefaz-sim: " << sim.urlBase() << std::endl;
        if (!servicosIni.empty()) {
            std::ofstream out(servicosIni, std::ios::binary);
            out << sim.servicosIni();
        }
        std::unique_ptr<IntegradorNFCe> integrador;
        if (!input.empty() && !output.empty()) {
            integrador = std::make_unique<IntegradorNFCe>(sim, input, output, cnpjIntegrador);
            integrador->start();
        }
        static std::atomic<bool> parar{false};
        // Blocked in the system's wait until a stop is asked; it ends with the process.
        std::thread([] {
            (void)quillet::base::so::esperarParada();
            parar = true;
        }).detach();
        std::size_t mostrados = 0;
        while (!parar) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const auto pedidos = sim.pedidos();
            for (; mostrados < pedidos.size(); ++mostrados) {
                const PedidoRecebido& p = pedidos[mostrados];
                std::cout << nomeServico(p.servico) << ' ' << p.cStat << ' ' << p.xMotivo
                          << (p.chave.empty() ? "" : " " + p.chave) << std::endl;
            }
        }
        if (integrador) integrador->stop();
        sim.stop();
    } catch (const std::exception& e) {
        std::cerr << "sefaz-sim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
