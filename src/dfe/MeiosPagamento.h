#pragma once

#include <string>
#include <string_view>

namespace quillet::dfe {

// What an NFC-e or NF-e declares of a payment the ERP named in its own words ("PIX", "CARTAO
// CREDITO", "VALE REFEICAO"): the layout's tPag, the description `xPag` that code 99 ("Outros")
// needs, and whether the card group goes with it (cards and the dynamic PIX).
struct MeioPagamento {
    std::string tPag;
    std::string xPag; // code 99 only: the ERP's text
    bool grupoCartao = false;
};

// By the words of the text, in capitals and without accents, the more specific first: "PIX
// ESTATICO" 20, "PIX" 17, store credit ("CREDIARIO", "CREDITO LOJA") 05, food and meal vouchers 10
// and 11, gift 12, fuel 13, bank slip 15, deposit 16, transfer or digital wallet 18, loyalty or
// cashback 19, credit card 03, debit card 04, cheque 02, cash 01; anything else 99 with the text.
[[nodiscard]] MeioPagamento meioDePagamento(std::string_view texto);

} // namespace quillet::dfe
