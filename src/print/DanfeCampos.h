#pragma once

#include "nfe/NFeModelo.h"

#include <array>
#include <cstddef>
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

// The issuer's tax regime under its name: "CRT: 3 - Regime Normal"; a code the form does not
// know prints alone ("CRT: 7").
[[nodiscard]] std::string regimeTributario(int crt);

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
// ICMS, IPI, ICMS rate, IPI rate, IBS (state and municipal parts together) and CBS. Quantities
// and unit prices keep every decimal the document has beyond the two always printed; an item
// without the IBS/CBS group has 0,00 in both, as an item without IPI has in the IPI's.
inline constexpr std::size_t kCelulasItem = 17;
[[nodiscard]] std::array<std::string, kCelulasItem> valoresItem(const nfe::TDetCollectionItem& det, int crt,
                                                                bool numeroCano);

// The "TOTAL DO IBS/CBS/IS" box from total/IBSCBSTot: the base, the IBS of the state, of the
// town and in all, the CBS, the IS, and the three together. A document without the group has
// zeros throughout. The documents this system issues and reads carry no IS (a retail sale does
// not charge it), so the IS is always 0,00.
struct TotaisReforma {
    std::string base, ibsUF, ibsMun, ibs, cbs, is, total;
};
[[nodiscard]] TotaisReforma totaisReforma(const nfe::TNFe& nfe);

// The text of "INFORMAÇÕES COMPLEMENTARES": the tax authority's notes, infCpl (";" breaks lines),
// the contributor's and the authority's observations, the documents referenced and the
// contingency's start and reason.
[[nodiscard]] std::string informacoesComplementares(const nfe::TNFe& nfe);

} // namespace quillet::print::danfe
