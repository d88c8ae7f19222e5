#pragma once

#include "nfe/NFeModelo.h"

#include <array>
#include <string>
#include <vector>

// The texts of the DANFE's fields, apart from drawing: pure functions of the document.
namespace quillet::print::danfe {

// The key of the document: infNFe.Id without "NFe".
[[nodiscard]] std::string chave(const nfe::TNFe& nfe);
// The number in nine digits grouped by three ("000.046.320"), the series in three ("001").
[[nodiscard]] std::string numeroNota(int nNF);
[[nodiscard]] std::string serie(int serie);

// "xLgr, nro xCpl"; with the district, town and state after it for the receipt stub.
[[nodiscard]] std::string logradouro(const nfe::TEndereco& e);
[[nodiscard]] std::string enderecoCompleto(const nfe::TEndereco& e);
// The issuer's address lines under its name: street, district and CEP, town and state, phone.
[[nodiscard]] std::vector<std::string> enderecoEmitente(const nfe::TEmit& emit);

// The protocol field: its caption, its text and whether the text is a warning.
struct Protocolo {
    std::string rotulo, texto;
    bool destaque = false;
};
[[nodiscard]] Protocolo protocolo(const nfe::TNFe& nfe);
// "EMITIDA EM CONTINGÊNCIA (<modality>)", with " - Pendente de Autorização" before a protocol.
[[nodiscard]] std::string avisoContingencia(const nfe::TNFe& nfe);

// "0 - Remetente (CIF)" ... "9 - Sem Transporte".
[[nodiscard]] std::string modalidadeFrete(int modFrete);

// The volumes row: the count and weights summed over the volumes, the kind, brand and numbering
// of the first that has them.
struct Volumes {
    std::string quantidade, especie, marca, numeracao, pesoBruto, pesoLiquido;
};
[[nodiscard]] Volumes volumes(const nfe::TTransp& transp);

// The cells of an item's row, in the columns' order: code, description (with the item's
// additional information, batches and firearms on lines of their own), NCM, origin and CST (or
// CSOSN for the Simples Nacional), CFOP, unit, quantity, unit price, total, discount, ICMS base,
// ICMS, IPI, ICMS rate, IPI rate. Quantities and unit prices keep every decimal the document
// has beyond the two always printed.
[[nodiscard]] std::array<std::string, 15> valoresItem(const nfe::TDetCollectionItem& det, int crt, bool numeroCano);

// The text of "INFORMAÇÕES COMPLEMENTARES": the tax authority's notes, infCpl (";" breaks lines),
// the contributor's and the authority's observations, the documents referenced and the
// contingency's start and reason.
[[nodiscard]] std::string informacoesComplementares(const nfe::TNFe& nfe);

} // namespace quillet::print::danfe
