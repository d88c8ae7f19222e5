#pragma once

#include "base/Result.h"
#include "config/IniFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::emissao {

// The document kind a per-sale record belongs to.
enum class TipoRegistro { CFe, NFCe, NFe };

// The values of a record, whatever the kind calls them.
enum class CampoRegistro {
    NumeroVenda,       // the sale number
    Numero,            // the document's number: NumeroCupom, NumeroNFCe or NumeroNfe
    Chave,             // the 44-digit access key
    ChaveCancelamento, // the cancellation's key, once cancelled
    Status,            // "0" issued, "2" cancelled, "1" pending: sent, the outcome not known yet;
                       // "3" denied: the number is used up and the document covers nothing
    XML,               // the NFC-e's whole XML on one line (NFC-e records only)
    // What a pending record keeps to find its document again after a crash or a time-out.
    Sessao,        // the MF-e session of the request
    Identificador, // the request's identifier in the Integrador's files
    Movimento,     // the kind of request ("VD", "VC")
    DataPedido,    // when the request was written, local "dd/mm/yyyy hh:nn:ss"
    Autorizacao,   // the card authorization, for the line the ERP will receive
    IdFila,        // the card payment's queue id at the validator (card sales), for its fiscal answer
    Bandeira,      // the card brand as the validator knows it ("MasterCard"), likewise
    // What the tax authority said, kept beside the layout's keys.
    Protocolo,    // the authorization protocol (NFC-e, NF-e)
    Motivo,       // a denial's code and reason
    Contingencia, // "1": issued offline, not yet authorized (NFC-e)
    Alertas,      // an authorization with alerts (120): each "cMsg - xMsg", separated by " | "
};

// Where a sale's document of one kind stands, by its record.
enum class EstadoRegistro {
    Ausente,   // no record: never issued (or a pending mark that came to nothing)
    Pendente,  // sent; whether it was authorized must be found out before anything else
    Emitido,   // issued
    Cancelado, // issued and cancelled
    Denegado,  // the authority denied its use: the number is gone, the sale has no document
};

// The small INI file under "Vendas" that says a sale has its document: "Vendas/<sale>.ini"
// (section Venda) for a CF-e, "Vendas/NfCe<sale>.ini" (VendaNFCe) for an NFC-e,
// "Vendas/Nfe<sale>.ini" (VendaNfe) for an NF-e. Its existence is what keeps a sale from being
// issued twice. Windows-1252 on disk, like every INI file of the program; keys are written in
// the order they are first set, and keys another program added are kept.
class RegistroVenda {
public:
    RegistroVenda(TipoRegistro tipo, int venda) : m_tipo(tipo), m_venda(venda) {}

    [[nodiscard]] static std::filesystem::path caminho(const std::filesystem::path& home, TipoRegistro tipo, int venda);
    [[nodiscard]] static bool existe(const std::filesystem::path& home, TipoRegistro tipo, int venda);
    // Ausente without a file; a file that cannot be read counts as pending, so nothing is issued
    // twice on a guess.
    [[nodiscard]] static EstadoRegistro estado(const std::filesystem::path& home, TipoRegistro tipo, int venda);
    // The sales whose record of this kind is pending, in ascending order.
    [[nodiscard]] static std::vector<int> pendentes(const std::filesystem::path& home, TipoRegistro tipo);
    // The sale whose record of this kind holds the access key `chave` (the lowest sale number
    // when more than one does); std::nullopt when none does.
    [[nodiscard]] static std::optional<int> daChave(const std::filesystem::path& home, TipoRegistro tipo,
                                                    std::string_view chave);
    // The record on disk (an empty one when there is no file); an error names the file when it
    // cannot be read.
    [[nodiscard]] static Result<RegistroVenda, std::string> carregar(const std::filesystem::path& home,
                                                                     TipoRegistro tipo, int venda);
    // A new record of an issued document: NumeroVenda, the number, the key, an empty
    // ChaveCancelamento and Status "0", then the XML when given (NFC-e).
    [[nodiscard]] static RegistroVenda emitido(TipoRegistro tipo, int venda, std::string_view numero,
                                               std::string_view chave, std::string_view xml = {});

    // A pending mark: Status "1" and the sale's number; the caller adds what it must find again.
    [[nodiscard]] static RegistroVenda pendenteNovo(TipoRegistro tipo, int venda);

    [[nodiscard]] std::string ler(CampoRegistro campo, std::string_view padrao = {}) const;
    [[nodiscard]] EstadoRegistro estado() const;
    void escrever(CampoRegistro campo, std::string_view valor);
    // Replaces the file atomically; the error says why it could not be written.
    [[nodiscard]] Result<void, std::string> gravar(const std::filesystem::path& home) const;
    // Removes the record: a pending mark whose request the device never took, or refused.
    [[nodiscard]] Result<void, std::string> apagar(const std::filesystem::path& home) const;

    [[nodiscard]] TipoRegistro tipo() const { return m_tipo; }
    [[nodiscard]] int venda() const { return m_venda; }

private:
    TipoRegistro m_tipo;
    int m_venda;
    config::IniFile m_ini;
};

} // namespace quillet::emissao
