#pragma once

#include "SefazSimulator.h"

#include "Requisicao.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillet::sefazsim {

// How the Integrador in front of the authority misbehaves:
//   SemResposta  the request is taken (removed from the input folder) and never answered;
//   Erro         the answer carries an Erro element with `texto`;
//   Curta        the answer's result has three fields, the third being `texto`;
//   Lenta        the usual answer after `atraso`.
enum class FalhaIntegrador { Nenhuma, SemResposta, Erro, Curta, Lenta };

struct RequisicaoNFCe {
    std::string arquivo;
    sim::Requisicao requisicao;
    std::string envelope; // dados decoded
    std::string resposta; // the answer file's text; empty when none was written
};

// The Integrador's route to the authority for the NFC-e, over two folders: a request of component
// "NFCE" (or "NFE") whose method is one of NfeStatusServico2Soap12, NfeAutorizacaoLote12,
// NfeRetAutorizacaoLote12, NfeConsulta2Soap12, RecepcaoEvento ("H" in front in homologação) is
// taken from the input folder (removed), its `dados` (the SOAP envelope in Base64) handed to the
// simulated authority with the CNPJ registered in this Integrador, and the authority's answer
// written to the output folder as Resposta/retorno = session|code|message|||| + Base64 of the
// SOAP answer, with the request's Identificador. Other components' requests are left alone.
class IntegradorNFCe {
public:
    IntegradorNFCe(SefazSimulator& sefaz, std::filesystem::path input, std::filesystem::path output,
                   std::string cnpjRegistrado);
    ~IntegradorNFCe();
    IntegradorNFCe(const IntegradorNFCe&) = delete;
    IntegradorNFCe& operator=(const IntegradorNFCe&) = delete;

    void start();
    void stop();
    // The next `vezes` requests (-1: all) get `falha`.
    void definirFalha(FalhaIntegrador falha, int vezes = 1, std::string texto = {},
                      std::chrono::milliseconds atraso = std::chrono::milliseconds(0));

    [[nodiscard]] std::vector<RequisicaoNFCe> requisicoes() const;
    [[nodiscard]] bool aguardar(std::size_t quantas, std::chrono::milliseconds limite) const;

private:
    void rodar();
    void atender(const std::filesystem::path& arquivo);

    SefazSimulator& m_sefaz;
    std::filesystem::path m_input, m_output;
    std::string m_cnpj;
    std::map<std::string, std::uintmax_t> m_tamanhos; // watcher thread only
    unsigned m_sequencia = 0;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_mudou;
    FalhaIntegrador m_falha = FalhaIntegrador::Nenhuma;
    int m_vezes = 0;
    std::string m_texto;
    std::chrono::milliseconds m_atraso{0};
    std::vector<RequisicaoNFCe> m_requisicoes;
    bool m_parar = false;
    std::thread m_thread;
};

} // namespace quillet::sefazsim
