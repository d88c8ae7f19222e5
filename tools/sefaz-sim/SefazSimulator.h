#pragma once

#include "Verificacao.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillet::sefazsim {

// The six services of layout 4.00 the simulator serves.
enum class ServicoSim { Status, Autorizacao, RetAutorizacao, Consulta, Evento, Inutilizacao };
// "status", "autorizacao", "recibo", "consulta", "evento", "inutilizacao".
[[nodiscard]] std::optional<ServicoSim> lerServico(std::string_view nome);
[[nodiscard]] std::string_view nomeServico(ServicoSim s);

// How the simulated authority misbehaves for a service:
//   Lenta          the usual answer, after `atraso`;
//   SemResposta    the request is processed (a document is authorized, an event registered) and
//                  the connection is closed without an answer;
//   Http500        HTTP 500 with an HTML page; nothing is processed;
//   SoapFault      HTTP 500 with a SOAP 1.2 fault; nothing is processed;
//   Lixo           the request is processed and the answer is bytes that are no XML;
//   EmProcessamento the receipt query answers 105 "Lote em processamento" `vezes` times;
//   Paralisado108, Paralisado109  the service answers 108 / 109 (service stopped);
//   Rejeicao       the service's judgement is `cStat` with `xMotivo` (a document or event refused,
//                  a status other than 107). A denial of use (110, 301, 302, 303) is a judgement
//                  that keeps the document, with a protocol number, as the authority does.
//   AutorizadoComAlertas  a document the rules let through is authorized with 120 ("Autorizado o
//                  uso da NF-e com alertas") and its protocol carries `alertas` (two by default);
//                  kept so, a later query by key answers that same protocol.
// And answers spoilt on the way back. The request is processed as it would really be (the document
// authorized or refused, and kept as such: a later query by key finds its true protocol); only what
// comes back is wrong. The protocol faults apply to the protNFe of a synchronous authorization, of
// a receipt query and of a protocol query:
//   ProtocoloOutraChave    the protocol of another key (cStat 100, a nProt, signed) in its place;
//   ProtocoloSemDigVal     the protocol without digVal;
//   ProtocoloDigValErrado  a digVal that is not the document's;
//   ProtocoloSemNProt      the protocol without nProt (and so without Id and signature);
//   ProtocoloCStatInvalido a cStat that is no number ("1O0");
//   RespostaGigante        any service: the answer grows by `tamanho` bytes (an XML comment).
enum class TipoFalha {
    Nenhuma,
    Lenta,
    SemResposta,
    Http500,
    SoapFault,
    Lixo,
    EmProcessamento,
    Paralisado108,
    Paralisado109,
    Rejeicao,
    ProtocoloOutraChave,
    ProtocoloSemDigVal,
    ProtocoloDigValErrado,
    ProtocoloSemNProt,
    ProtocoloCStatInvalido,
    RespostaGigante,
    AutorizadoComAlertas
};
// "none", "slow", "no-answer", "http500", "soap-fault", "garbage", "processing", "down-108",
// "down-109", "reject", "other-key", "no-digval", "wrong-digval", "no-nprot", "bad-cstat", "huge",
// "alerts".
[[nodiscard]] std::optional<TipoFalha> lerTipoFalha(std::string_view nome);

// One message of an authorization with alerts (cMsg, xMsg of infProt).
struct Alerta {
    int cMsg = 0;
    std::string xMsg;
};

// The alerts of `--falha autorizacao:alerts:N:VALOR`: "101=Texto um|102=Texto dois", one to five
// pairs, each a code of one to four digits and a text of 1 to 200 characters; std::nullopt for
// anything else.
[[nodiscard]] std::optional<std::vector<Alerta>> lerAlertas(std::string_view valor);

struct Falha {
    TipoFalha tipo = TipoFalha::Nenhuma;
    int vezes = 1; // how many calls it applies to; -1: every call until changed
    std::chrono::milliseconds atraso{3000};
    int cStat = 0;
    std::string xMotivo;
    std::size_t tamanho = 50u << 20; // RespostaGigante: the bytes added
    std::vector<Alerta> alertas;     // AutorizadoComAlertas; empty: two of the simulator's own
};

[[nodiscard]] inline Falha falha(TipoFalha tipo, int vezes = 1) {
    Falha f;
    f.tipo = tipo;
    f.vezes = vezes;
    return f;
}
[[nodiscard]] inline Falha rejeicao(int cStat, std::string xMotivo, int vezes = 1) {
    Falha f = falha(TipoFalha::Rejeicao, vezes);
    f.cStat = cStat;
    f.xMotivo = std::move(xMotivo);
    return f;
}
[[nodiscard]] inline Falha comAlertas(std::vector<Alerta> alertas = {}, int vezes = 1) {
    Falha f = falha(TipoFalha::AutorizadoComAlertas, vezes);
    f.alertas = std::move(alertas);
    return f;
}

struct OpcoesSefazSim {
    std::string host = "127.0.0.1";
    int porta = 0; // 0: any free port
    // The server's TLS certificate (with its chain) and key, PEM.
    std::filesystem::path certificado, chave;
    // The CA certificates (PEM) of the client certificates it accepts; others are refused in the
    // TLS handshake, as is a connection without one.
    std::filesystem::path caClientes;
    // The authority's signing certificate and key (PEM) for protNFe and retEvento; empty: a fresh
    // key and certificate for the run.
    std::filesystem::path assinaturaCertificado, assinaturaChave;
    // The schema packages folder (PL_010d_v1.02 and Evento_Canc_v1.01 inside).
    std::filesystem::path schemas;
    // Where what it authorized is kept (<key>-procNFe.xml, <tpEvento><key><seq>-procEventoNFe.xml,
    // <Id of the request>-procInutNFe.xml for voided numbers) and read back at start, so a
    // duplicate is found after a restart too.
    std::filesystem::path autorizados;
    // The newest TLS version the server speaks: 12 (TLS 1.2, as most authorities), or 11 to play
    // an outdated server (TLS 1.0 and 1.1 only) that a client must refuse.
    int tlsMaxima = 12;
    // The state it plays (IBGE code): the documents' and requests' cUF, the protocol numbers, the
    // state's own rules (number voiding is off in AC, BA and SP).
    int cUF = 35;
    int tpAmb = 2;
    int digitosProtocolo = 15; // 15, or 17 as the newest layout allows
    int tMed = 1;
    std::string verAplic = "SEFAZ-SIM-4.00";
    // The issue time against the simulator's clock (703, 704). Off only for tests that send
    // documents of fixed dates.
    bool conferirHorario = true;
    // Rejection 1115 (an item without the tax reform's group): the authorities suspended it in
    // December 2026 with no new date, so it is off; on, it applies to the normal regime from
    // 2026-08-03 and the Simples Nacional from 2027-01-01. 1118 and 1119 (totals without the
    // items' groups, and the reverse) stay in force either way.
    bool rejeitarSemIBSCBS = false;
};

// What the simulator received and answered.
struct PedidoRecebido {
    ServicoSim servico = ServicoSim::Status;
    std::string cnpjCertificado; // of the client certificate (empty through the Integrador)
    int cStat = 0;               // the answer's (the first document's or event's when there is one)
    std::string xMotivo;
    std::string chave;
    TipoFalha falha = TipoFalha::Nenhuma;
};

// A state tax authority over HTTPS with client-certificate authentication, for tests and the
// demo. It checks what it receives as the authority does: the SOAP 1.2 envelope and its action,
// the message against its schema, the signature of each document and event, the client
// certificate's CNPJ root against the issuer's, the key's composition and check digit, the
// environment and the state, a single-document lot sent asynchronously or a multi-document lot
// sent synchronously (452); then what each document says (Regras.h): the issue time against its
// clock (703, 704), the numeric code (897), the NFC-e's consumer and destination (716, 726), the
// customer's CNPJ and CPF (208, 237), the homologation texts of the customer's name and the
// NFC-e's first item (598, 373), the destination against the customer's state and the CFOPs (771,
// 772, 773, 520, 521, 523), the interstate ICMS rate (697, 698, 694), the NCM (778), the totals
// against the items (531, 532, 564, 535, 610) and the payments (865, 866, 869, 391); then a key it
// already authorized (204, with the earlier protocol) or denied (205), the same number under
// another key (539), the tax reform's groups in both items and totals or in neither (1118, 1119; 1115
// by the day of issue only when set in force), a cancellation with
// another protocol (222), of a cancelled document (573) or of a denied one (205), a voided number
// (206). It voids ranges of numbers (inutNFe, 102) checked by schema and signature, where the
// state still voids (998 in AC, BA and SP), refusing a range already voided (563 the same one, 256
// one that overlaps it) or holding a number a document used (241). It answers with the layout's
// messages, protNFe, retEvento and retInutNFe signed with its own key. Requests are served on
// background threads; state is kept under a lock.
class SefazSimulator {
public:
    explicit SefazSimulator(OpcoesSefazSim opcoes);
    ~SefazSimulator();
    SefazSimulator(const SefazSimulator&) = delete;
    SefazSimulator& operator=(const SefazSimulator&) = delete;

    // Binds and serves; returns the port. Throws std::runtime_error when it cannot.
    int start();
    void stop();
    [[nodiscard]] int porta() const { return m_porta; }
    // "https://127.0.0.1:PORT".
    [[nodiscard]] std::string urlBase() const;
    // The service table (NFeServicos.ini) that sends every service of both models of this state
    // and environment here: the shop's override file of a test's program folder.
    [[nodiscard]] std::string servicosIni() const;

    void definirFalha(ServicoSim servico, Falha falha);
    // Rejection 1115 in force (see OpcoesSefazSim::rejeitarSemIBSCBS).
    void definirRejeicaoSemIBSCBS(bool emVigor);
    void limparFalhas();

    // The answer to a request as HTTP would carry it.
    struct Resposta {
        int status = 200;
        std::string contentType = "application/soap+xml; charset=utf-8";
        std::string corpo;
        bool fecharSemResponder = false;
        std::chrono::milliseconds atraso{0};
    };
    // Handles one request (what both the HTTPS route and the Integrador front call).
    [[nodiscard]] Resposta atender(std::string_view contentType, std::string_view corpo,
                                   const std::string& cnpjCertificado);

    [[nodiscard]] std::vector<PedidoRecebido> pedidos() const;
    // The nfeProc of an authorized key; std::nullopt when it has none.
    [[nodiscard]] std::optional<std::string> nfeProc(const std::string& chave) const;
    [[nodiscard]] bool cancelada(const std::string& chave) const;
    // The documents it authorized, with or without alerts (denied ones not counted).
    [[nodiscard]] std::size_t autorizadas() const;
    // Whether number `nNF` of that issuer (CNPJ), model and series was voided.
    [[nodiscard]] bool inutilizado(const std::string& cnpj, int modelo, int serie, int nNF) const;
    [[nodiscard]] const OpcoesSefazSim& opcoes() const { return m_opcoes; }

private:
    struct Nota {
        std::string chave, cnpj;
        int modelo = 0, serie = 0, nNF = 0;
        // 100 authorized, 120 authorized with alerts; 110, 301, 302, 303 denied (the number used up
        // all the same)
        int cStat = 100;
        std::string xMotivo = "Autorizado o uso da NF-e";
        std::string nProt, dhRecbto, digVal;
        std::vector<Alerta> alertas;
        std::string protNFe; // signed, as answered
        std::string nfeProc;
        std::string procEventoCancelamento;
        std::string nProtCancelamento;
    };
    // What was decided of one document, from which its protocol is written.
    struct Julgamento {
        std::string chave, digVal, nProt, dhRecbto, xMotivo;
        int cStat = 0;
        std::vector<Alerta> alertas;
    };
    // A range of numbers voided.
    struct Inutilizacao {
        std::string cnpj;
        int modelo = 0, serie = 0, nNFIni = 0, nNFFin = 0;
        std::string nProt;
    };
    struct Recibo {
        std::vector<Julgamento> julgamentos;
        int emProcessamento = 0;
    };
    struct Servidor;

    Falha consumirFalha(ServicoSim s);
    std::string status(xmlNode* msg, const Falha& f, PedidoRecebido& p);
    std::string autorizacao(const std::string& mensagem, const std::string& cnpj, const Falha& f, PedidoRecebido& p);
    std::string recibo(xmlNode* msg, const Falha& f, PedidoRecebido& p);
    std::string consulta(xmlNode* msg, const Falha& f, PedidoRecebido& p);
    std::string evento(const std::string& mensagem, const std::string& cnpj, const Falha& f, PedidoRecebido& p);
    std::string inutilizacao(const std::string& mensagem, const std::string& cnpj, const Falha& f, PedidoRecebido& p);
    Julgamento julgarNFe(xmlDoc* doc, xmlNode* nfe, const std::string& textoNFe, const std::string& cnpj,
                         const Falha& f);
    // The signed protNFe of a judgement, spoilt as `adulteracao` says (the protocol faults).
    std::string protocolo(Julgamento j, TipoFalha adulteracao = TipoFalha::Nenhuma) const;
    std::string novoProtocolo();
    std::string agora() const;
    std::string cabecalho(int cStat, const std::string& xMotivo) const;
    void guardar(const std::string& nome, const std::string& conteudo);
    void carregarAutorizados();

    OpcoesSefazSim m_opcoes;
    std::unique_ptr<Assinante> m_assinante;
    std::unique_ptr<Schemas> m_schemas;
    std::unique_ptr<Schemas> m_schemasEvento; // the cancellation package, protocol widened to 17
    std::filesystem::path m_pastaEvento;      // its temporary copy
    std::unique_ptr<Servidor> m_servidor;
    std::thread m_thread;
    int m_porta = 0;

    mutable std::mutex m_mutex;
    std::map<std::string, Nota> m_notas;
    std::map<std::string, Recibo> m_recibos;
    std::vector<Inutilizacao> m_inutilizacoes;
    std::map<ServicoSim, Falha> m_falhas;
    std::vector<PedidoRecebido> m_pedidos;
    long long m_sequencia = 0;
};

} // namespace quillet::sefazsim
