#pragma once

#include "base/Result.h"
#include "emissao/RegistroVenda.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillet::config {
enum class Key;
}
namespace quillet::engine {
class WorkflowContext;
}
namespace quillet::nfe {
class TNFeComponent;
}
namespace quillet::sefaz {
class TWebServices;
struct RetornoAutorizacao;
struct RetornoConsulta;
struct RetornoDoEvento;
} // namespace quillet::sefaz

// The road of one signed NFC-e or NF-e to the tax authority, shared by both models, built so that
// no crash, time-out or lost answer gives a sale two documents or loses a number:
//
//   1. the sale's record is written as a pending mark holding the number, the key and the signed
//      XML, and then the number is reserved in CFe.ini;
//   2. the document goes to the authority; whatever comes back unclear (no answer, a time-out, a
//      duplicate) is asked again by its key;
//   3. the workflow then turns the mark into the record of an authorized (or denied) document, or
//      removes it and gives the number back when the authority never took the document.
//
// A mark left by a crash is found by the same question at start-up, or when its sale comes again.
namespace quillet::dfe {

// What tells the two models apart here.
struct Modelo {
    int mod;                        // 65, 55
    emissao::TipoRegistro registro; // the per-sale record's kind
    config::Key numeracao;          // edtSeqNfce, edtSeqNfe
    const char* nome;               // "NFC-e", "NF-e"
    const char* pastaInutiliza;     // where numbers to void are listed
    const char* emitida;            // the result line of an issue
    bool xmlNoRegistro;             // the record keeps the XML (the NFC-e's does)
};

[[nodiscard]] const Modelo& modeloNfce();
[[nodiscard]] const Modelo& modeloNfe();

// A signed document of a sale.
struct Documento {
    int venda = 0;
    int numero = 0;
    std::string chave;
    std::string xml; // the signed NFe; the nfeProc once the authority confirmed it
    std::string nProt;
    std::string autorizacao; // the sale's card authorization, for the line of a document found later
    std::string alertas;     // an authorization with alerts (120): "cMsg - xMsg | ..."
};

// Where a document stands with the authority.
enum class Situacao {
    Autorizada,  // it covers the sale; `xml` is the nfeProc
    Denegada,    // use denied: the number is gone and the sale has no document
    Cancelada,   // the authority holds it cancelled
    Rejeitada,   // answered no, or not known there: the number may go to another document
    NumeroUsado, // the number belongs to another key at the authority
    Incerta,     // no judgement: the document may exist; its number stays reserved
    NaoEnviada,  // nothing reached the authority: the number may go to another document
};

struct Resultado {
    Situacao situacao = Situacao::NaoEnviada;
    int cStat = 0;
    std::string motivo; // what a person reads: the authority's reason, or the error
};

class Emissao {
public:
    Emissao(engine::WorkflowContext& ctx, const Modelo& modelo, nfe::TNFeComponent& componente, sefaz::TWebServices& ws)
        : m_ctx(ctx), m_modelo(modelo), m_componente(componente), m_ws(ws) {}

    // The pending mark, then the number: nothing goes out when either cannot be written.
    [[nodiscard]] Result<void, std::string> reservar(const Documento& d);
    // Sends a reserved document and finds out what became of it.
    [[nodiscard]] Resultado enviar(Documento& d);
    // Asks the authority what it has under the document's key.
    [[nodiscard]] Resultado consultar(Documento& d);
    // The document never reached the authority (or was refused): its mark goes and its number
    // comes back when no later one went out; otherwise the number is a gap, kept in the model's
    // voiding folder and shown, for the shop to void.
    // The number is settled before the mark goes, so that a crash in between leaves the mark to
    // be settled again rather than a number nobody accounts for.
    void liberar(const Documento& d, const std::string& motivo) { liberar(m_ctx, m_modelo, d, motivo); }
    static void liberar(engine::WorkflowContext& ctx, const Modelo& modelo, const Documento& d,
                        const std::string& motivo);
    // A number the authority gave to another key: kept as used, the mark goes.
    void descartar(const Documento& d, const std::string& motivo);
    // Lists a number to void and tells the person; false when the list could not be written.
    static bool registrarLacuna(engine::WorkflowContext& ctx, const Modelo& modelo, const Documento& d,
                                const std::string& motivo);

    // The document a pending mark holds. When the mark cannot be read (`legivel` false) it stays,
    // and the sale with it; when it lacks what is needed to ask (`completo` false), `d` keeps
    // what it had.
    struct Pendente {
        Documento d;
        bool legivel = true;
        bool completo = true;
        std::string erro;
    };
    [[nodiscard]] static Pendente pendente(engine::WorkflowContext& ctx, const Modelo& modelo, int venda);

private:
    [[nodiscard]] Resultado deAutorizacao(Documento& d, const sefaz::RetornoAutorizacao& r);

    engine::WorkflowContext& m_ctx;
    const Modelo& m_modelo;
    nfe::TNFeComponent& m_componente;
    sefaz::TWebServices& m_ws;
};

// "cStat - xMotivo", or the text alone when there is no code.
[[nodiscard]] std::string comCodigo(int cStat, const std::string& texto);

// A cancellation as the authority settled it.
struct Cancelamento {
    bool confirmado = false; // the document is cancelled at the authority
    bool incerto = false;    // the event went out and no judgement came back, nor from the query
    std::string protocolo;   // the cancellation event's protocol
    std::string xmlEvento;   // the registered event (procEventoNFe)
    std::string motivo;      // why not: the authority's code and reason, or the error
};

// Sends the cancellation event of a key. Only an event bound to its document (135, 155) cancels
// it. An event already registered (573) or an answer lost counts only when the key's situation,
// asked next, says the document is cancelled; the protocol and the event are then the query's.
[[nodiscard]] Cancelamento cancelarNaSefaz(sefaz::TWebServices& ws, const std::string& chave, const std::string& nProt,
                                           const std::string& justificativa, std::int64_t lote);

// Cancels the document a per-sale record holds (`xml` its saved file, for its protocol) and, once
// the authority has, marks the record cancelled before anything else can fail; a record that
// cannot be written is said in a message box, the cancellation standing.
[[nodiscard]] Cancelamento cancelarERegistrar(engine::WorkflowContext& ctx, const Modelo& modelo,
                                              emissao::RegistroVenda& registro, const std::string& chave,
                                              const std::string& xml, const std::string& justificativa,
                                              std::int64_t lote);

// The cancellation's lot number: the local date and time as "yymmddhhnn".
[[nodiscard]] std::int64_t loteDeCancelamento(engine::WorkflowContext& ctx);

// The cancellation event a protocol query lists for its key, bound to the document; std::nullopt
// when it lists none.
[[nodiscard]] std::optional<sefaz::RetornoDoEvento> eventoDeCancelamento(const sefaz::RetornoConsulta& q);

} // namespace quillet::dfe
