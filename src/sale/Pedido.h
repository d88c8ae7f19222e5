#pragma once

#include <string>

// What a sale message asks for: the request kind of its header (field 3) and the NF-e status of
// its customer line (field 1). Both keep the text exactly as sent, for logs and for the tool's
// JSON; the dispatch decides on their values only.
namespace quillet::sale {

class TipoPedido {
public:
    enum class Valor {
        Emissao,      // "0": issue the document
        Reimpressao,  // "1": reprint it
        Cancelamento, // "2": cancel it
        Outro,        // anything else: the sale is loaded and nothing is done
    };

    TipoPedido() = default;
    explicit TipoPedido(std::string texto);

    [[nodiscard]] Valor valor() const { return m_valor; }
    [[nodiscard]] const std::string& texto() const { return m_texto; }
    [[nodiscard]] bool operator==(Valor v) const { return m_valor == v; }

private:
    std::string m_texto;
    Valor m_valor = Valor::Outro;
};

class StatusNfe {
public:
    enum class Operacao {
        Cupom,               // "0", also without a customer line: a coupon (CF-e or NFC-e)
        EmitirComReferencia, // "1": an NF-e that references the sale's fiscal coupon
        Emitir,              // any other text but "3" and "4" ("2" in practice): an NF-e
        Reimprimir,          // "3": reprint the sale's DANFE
        Cancelar,            // "4": cancel the sale's NF-e
    };

    StatusNfe() = default;
    explicit StatusNfe(std::string texto);

    [[nodiscard]] Operacao operacao() const { return m_operacao; }
    [[nodiscard]] bool cupom() const { return m_operacao == Operacao::Cupom; }
    [[nodiscard]] const std::string& texto() const { return m_texto; }
    [[nodiscard]] bool operator==(Operacao o) const { return m_operacao == o; }

private:
    std::string m_texto = "0";
    Operacao m_operacao = Operacao::Cupom;
};

} // namespace quillet::sale
