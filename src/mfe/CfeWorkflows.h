#pragma once

#include "base/ChaveAcesso.h"
#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"
#include "emissao/DocumentWorkflows.h"
#include "integrador/Integrador.h"
#include "mfe/Impressao.h"
#include "mfe/SatResposta.h"

#include <optional>
#include <random>
#include <set>
#include <string>

namespace quillet::sale {
struct Pagamento;
}
namespace quillet::emissao {
class RegistroVenda;
}

namespace quillet::mfe {

// What one CF-e operation built, what the MF-e answered and why it ended without a document.
// Made for each operation and dropped after it: nothing of one sale reaches the next.
struct OperacaoCfe {
    cfe::TCFe cfe;                          // built from the sale, then as the MF-e authorized it
    cfe::TCFeCanc canc;                     // the cancellation, built, then as the MF-e returned it
    TSATResposta resposta;                  // the MF-e's last answer line
    bool pagamentoPendente = false;         // vSair: the validator did not accept the payment
    std::optional<base::ChaveAcesso> chave; // the authorized coupon's key
    std::string xml;                        // the stored document, as kept on disk
    std::string falha;                      // why there is no document, in Portuguese
    bool recusado = false;                  // the MF-e answered, and said no
};

// What the fiscal answer tells the validator: which coupon covers which card payment.
struct DadosRespostaFiscal {
    int venda = 0;               // the sale number, the request's identifier
    std::string idFila;          // the payment's queue id (also sent as its NSU)
    std::string chave;           // the authorized coupon's key
    std::string autorizacao;     // the card authorization
    std::string bandeira;        // the brand as the validator knows it ("MasterCard")
    std::string adquirente;      // NOMEPOS
    std::string numeroDocumento; // the coupon's number
};

// What became of a sale request whose answer came late, after a crash or a time-out.
enum class Desfecho {
    Autorizado, // the coupon is stored and recorded
    Recusado,   // the MF-e refused that request: the sale may be issued again
    NuncaVisto, // the MF-e never received it: the sale may be issued again
    Indefinido, // still unknown (no answer, an answer nobody can read, a disk that refuses it)
};

// The coupon workflows with the MF-e: a sale becomes a CF-e authorized through the Integrador
// (with the card payment registered at the validator first), its extrato is printed and its
// record kept under "Vendas"; reprints and cancellations likewise. Each returns how it ended,
// with the line the ERP is to receive.
class CfeWorkflows final : public emissao::CupomWorkflows {
public:
    // `printer` (none in a build without printing) must outlive the workflows.
    explicit CfeWorkflows(cfe::ExtratoPrinter* printer = nullptr, integrador::TemposEspera tempos = {},
                          std::chrono::milliseconds pausaAntesDeImprimir = std::chrono::seconds(1));

    // Issued (or cancelled). A pending sale asked for a reprint or a cancellation is resolved
    // first; one asked to be issued is resolved by gerar, which then posts its issue.
    bool registrado(engine::WorkflowContext& ctx) override;
    std::vector<engine::Recuperacao> recuperarPendentes(engine::WorkflowContext& ctx,
                                                        engine::Workflows::Busca busca) override;
    engine::WorkflowOutcome gerar(engine::WorkflowContext& ctx) override;
    engine::WorkflowOutcome reimprimir(engine::WorkflowContext& ctx) override;
    engine::WorkflowOutcome cancelar(engine::WorkflowContext& ctx) override;

    // The "Imprimir Cupom" button: reprint a CF-e by sale number, or by a file the person
    // chooses. Posts nothing and writes no record.
    void imprimirCupomManual(engine::WorkflowContext& ctx);

    // The MF-e flows, public for tests. fisco: true when the sale has an authorized CF-e and its
    // extrato went to print; `op` then holds it, else says why not.
    bool fisco(engine::WorkflowContext& ctx, OperacaoCfe& op, const std::string& vCodVenda);
    // True when the MF-e cancelled the coupon of the sale's key and the cancellation is stored.
    bool cancelarVenda(engine::WorkflowContext& ctx, OperacaoCfe& op);
    // Finds out what became of the pending request of sale `venda`: its answer among the
    // Integrador's files; else the request withdrawn from the input folder when the Integrador
    // has not taken it (never seen: the mark goes); else, once taken, the MF-e asked for that
    // session. An authorized coupon is stored and recorded; a request the MF-e refused or never
    // saw loses its mark; one still in the input folder that cannot be withdrawn stays pending.
    // Without `perguntar` only the Integrador's files are looked at. With `guardarLinha` (the card
    // authorization for the line) the coupon's line is kept in the outbox (see below).
    Desfecho resolverPendente(engine::WorkflowContext& ctx, int venda, OperacaoCfe& op, bool perguntar = true,
                              const std::string* guardarLinha = nullptr);

private:
    // The sessions pending sales still wait for, which no new request may take.
    static std::set<int> sessoesPendentes(engine::WorkflowContext& ctx);
    // The MF-e's answer line to sale `venda`: on 6000 the coupon is decoded, stored under
    // "XML/cfe/Autorizados" and recorded under "Vendas" before anything else happens.
    // With `guardarLinha`, the line for the ERP is kept in the outbox after the coupon is stored
    // and before its record: a sale resolved late is one the ERP will not offer again, so its
    // line must outlive a crash at any point.
    // An answer that does not carry the request's session (an error of the Integrador itself)
    // says nothing of what the MF-e did: the sale stays pending.
    Desfecho aplicarRetornoDaVenda(engine::WorkflowContext& ctx, OperacaoCfe& op, int venda, int sessao,
                                   const std::string& linha, const std::string& erro,
                                   const std::string* guardarLinha = nullptr);
    // `bandeira`: the card's brand name for the validator (card sales), kept in the pending mark
    // with the payment's queue id, so that a coupon recovered later still gets its fiscal answer.
    void enviarVenda(engine::WorkflowContext& ctx, integrador::Integrador& integrador, OperacaoCfe& op, int vCodVenda,
                     bool cartao, const std::string& bandeira = {});
    void ramoCartao(engine::WorkflowContext& ctx, integrador::Integrador& integrador, OperacaoCfe& op,
                    const sale::Pagamento& cartao);
    void enviarPagamento(engine::WorkflowContext& ctx, integrador::Integrador& integrador, OperacaoCfe& op,
                         double valorVenda, int codVenda);
    void verificarStatusValidador(engine::WorkflowContext& ctx, integrador::Integrador& integrador,
                                  int codigoIdentificador, const std::string& idFila, double valor);
    // Sends the fiscal answer and waits for it; its treated return (empty when none came). A
    // request that cannot be written is told and logged, not thrown: the coupon is authorized
    // and recorded by then, and its extrato and line must still go out. The copy of the coupon
    // under "XML/cfe/Pagamentos" is a trace: best effort.
    std::string respostaFiscal(engine::WorkflowContext& ctx, integrador::Integrador& integrador,
                               const DadosRespostaFiscal& dados, const cfe::TCFe& cupom);
    // The fiscal answer of a card coupon that was recovered from its pending mark `marca` (read
    // before the recovery), when the mark carries the payment; a mark written before it carried
    // the queue id only gets a note in the log.
    void respostaFiscalRecuperada(engine::WorkflowContext& ctx, const emissao::RegistroVenda& marca,
                                  const OperacaoCfe& op);
    std::string montarCancelamentoVenda(engine::WorkflowContext& ctx, OperacaoCfe& op, const base::ChaveAcesso& chave);

    ImpressaoCfe m_impressao;
    integrador::TemposEspera m_tempos;
    // Identifiers of payment requests: drawn from one generator seeded once from the clock.
    std::mt19937 m_aleatorio;
    // Sales this run left pending (no answer yet): their late answers are looked for every cycle.
    std::set<int> m_aguardando;
};

// The brand name the validator knows for a card brand text ("MASTERCARD" gives "MasterCard";
// anything unknown, "Visa").
[[nodiscard]] std::string nomeBandeira(const std::string& bandeira);

// An amount as "###,###,###,##0.00" with the given separators ("1.234,50" in Brazil).
[[nodiscard]] std::string formatarValor(double valor, char milhar, char decimal);

// The separators of the process's numeric locale; Brazilian ones where the locale has none.
void separadoresDoSistema(char& milhar, char& decimal);

} // namespace quillet::mfe
