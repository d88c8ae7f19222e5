#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillet::sefaz {

// How a call to the authority ended. Nothing here is an exception: every outcome is a value.
enum class Desfecho {
    // The authority answered and the service's rule held: 107 for the status, the document
    // authorized (or denied: its number is used up), the document found, the event registered.
    Sucesso,
    // The authority answered and said no: a rejection, a service stopped, a key it does not have.
    Recusado,
    // The request went out whole and no judgement came back: a time-out, a dropped connection, an
    // HTTP error, a SOAP fault, an answer that cannot be read, a lot still in processing after the
    // last query. For an authorization or an event the authority may have acted: ask it by the
    // key (consultarProtocolo) before anything else, and never issue the number again meanwhile.
    Incerto,
    // Nothing reached the authority, or the call could not be made: no endpoint, no certificate,
    // no connection, the server's certificate refused, a document that is not signed.
    Falha,
};

// "sucesso", "recusado", "incerto", "falha".
[[nodiscard]] const char* nomeDesfecho(Desfecho d);

// What every call gives back.
struct Retorno {
    Desfecho desfecho = Desfecho::Falha;
    int cStat = 0; // the answer's status (the document's protocol where the service says so)
    // Its reason, as the authority wrote it, on one line: control characters as spaces, at most 255
    // characters, as every text the layer reads from an answer.
    std::string xMotivo;
    // What a person reads: the layer's error text on failure (the authority's reason, or the
    // transport's error naming the host), the authority's reason on success. Never the answer
    // itself: what could not be read goes to the log as a short excerpt.
    std::string mensagem;
    std::string dhRecbto;
    std::string xmlRetorno;                      // the answer message (retConsStatServ, retEnviNFe...)
    std::vector<std::filesystem::path> arquivos; // request, answer and envelope files written
    std::vector<std::string> avisos;             // files that could not be written, and why

    [[nodiscard]] bool ok() const { return desfecho == Desfecho::Sucesso; }
};

struct RetornoStatus : Retorno {
    int tMed = 0; // the authority's average time, seconds
    std::string dhRetorno, xObs;
};

// A message the authority attaches to an authorization (cMsg, xMsg): since status 120,
// "autorizado com alertas", up to five of them. The text on one line (control characters as
// spaces), at most 200 characters.
struct Alerta {
    int cMsg = 0; // 0 when the code is no number, or the text came without one
    std::string xMsg;

    friend bool operator==(const Alerta&, const Alerta&) = default;
};

// A document's authorization protocol (protNFe), as the authority wrote it.
struct Protocolo {
    int tpAmb = 0;
    std::string verAplic, chNFe, dhRecbto, nProt, digVal;
    int cStat = 0;          // 0 when cStatTexto is no number
    std::string cStatTexto; // as written
    std::string xMotivo;
    int cMsg = 0; // the first alert's, as the layout's first pair
    std::string xMsg;
    // Every cMsg/xMsg pair of infProt, in order, the first five: a document authorized with 120
    // carries what the issuer is to be told; 100 usually none.
    std::vector<Alerta> alertas;
    std::string xml; // the protNFe element's bytes, as received
};

// One document of an authorization lot.
struct DocumentoLote {
    std::string chave;
    // The document's protocol, when the answer brought one that can be taken as its judgement: its
    // key, a status code, the document's digest and, authorizing, its number. One that cannot is
    // left out, and the call is uncertain.
    std::optional<Protocolo> protocolo;
    bool confirmado = false;       // protocol in the processed set: authorized (100, 120, 150), or use denied
    std::string nfeProc;           // confirmed: the signed NFe and the protocol, bytes of both unchanged
    std::filesystem::path arquivo; // where nfeProc was saved; empty when it was not
};

struct RetornoAutorizacao : Retorno {
    std::string nRec; // the receipt of an asynchronous lot
    int tMed = 0;
    bool sincrono = true;                  // sent with indSinc 1
    std::vector<DocumentoLote> documentos; // in lot order
    // The first document's key and protocol number, for the flows to read.
    std::string chNFe, nProt;
};

// A registered event as the authority answered it (retEvento).
struct RetornoDoEvento {
    int cStat = 0;
    std::string xMotivo, chNFe, tpEvento, xEvento, nProt, dhRegEvento;
    int nSeqEvento = 0;
    bool registrado = false;       // 135, 136 or 155
    bool vinculado = false;        // 135 or 155: bound to the document (a cancellation in force)
    std::string xml;               // the retEvento element's bytes
    std::string procEventoNFe;     // registered: the signed event and the answer together
    std::filesystem::path arquivo; // where procEventoNFe was saved
};

struct RetornoConsulta : Retorno {
    std::string chNFe;
    std::optional<Protocolo> protocolo;   // the authorization protocol, when the answer has one
    std::vector<RetornoDoEvento> eventos; // the events the answer lists (procEventoNFe)
    std::string nProt;                    // the protocol's number
    bool confirmada = false;              // cStat in the processed set
    bool cancelada = false;               // cStat in the cancelled set
    std::filesystem::path arquivo;        // a loaded document updated and saved
};

struct RetornoEvento : Retorno {
    std::string idLote;
    std::vector<RetornoDoEvento> eventos; // one per event sent, in order
};

} // namespace quillet::sefaz
