#pragma once

#include "nfe/FusoHorario.h"
#include "sefaz/Retornos.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillet::sefaz {

// The cancellation event of an NF-e or NFC-e.
inline constexpr int kTpEventoCancelamento = 110111;

struct TDetEvento {
    std::string descEvento = "Cancelamento";
    std::string nProt; // the authorization protocol; empty: the document's, or asked by key
    std::string xJust; // the justification, 15 to 255 characters
};

// One event (infEvento) as the flows fill it; what they leave empty is completed when sent.
struct TInfEvento {
    int cOrgao = 0;         // 0: the state of the key
    int tpAmb = 0;          // set from the environment when sent
    std::string CNPJ;       // empty: the loaded document's issuer, else the key's
    std::string chNFe;      // empty: the loaded document's key
    nfe::DataHora dhEvento; // zero: now, in the issuer's state
    int tpEvento = kTpEventoCancelamento;
    int nSeqEvento = 0; // 0 becomes 1
    std::string verEvento = "1.00";
    TDetEvento detEvento;
};

struct TEventoNFe {
    TInfEvento InfEvento;
    std::string XMLAssinado;                     // the signed evento element, once sent
    std::optional<RetornoDoEvento> RetInfEvento; // the authority's answer to it
};

// The component's event list.
class TEventos {
public:
    std::vector<TEventoNFe> Evento;
    std::int64_t idLote = 0;

    void Clear() { Evento.clear(); }
    TEventoNFe& Add() { return Evento.emplace_back(); }
};

// "ID" + tpEvento + key + nSeqEvento in two digits: the event's Id.
[[nodiscard]] std::string idEvento(const TInfEvento& e);

// The evento element of layout 1.00, unsigned, on one line, in the NF-e namespace; `dhEvento`
// is the date-time with its UTC offset as written.
[[nodiscard]] std::string gerarEvento(const TInfEvento& e, const std::string& dhEvento);

} // namespace quillet::sefaz
