#pragma once

#include "base/Result.h"
#include "sale/SaleMessage.h"
#include "sale/SaleTables.h"

#include <optional>
#include <string>

namespace quillet::sale {

enum class RegimeTributario { Simples = 0, Normal = 1 };

// The settings that change how a sale message is read.
struct LoadOptions {
    bool nfe = false;        // "Habilitar Nota Fiscal NFe" (cbNFe)
    bool nfce = false;       // "Habilitar Cupom Fiscal NFCe" (cbNFCe)
    bool prodLinha2 = false; // "Produtos na Linha 2" (cbProdLinha2)
    RegimeTributario regime = RegimeTributario::Simples;
};

// Why a sale could not be loaded.
struct LoadError {
    enum class Kind {
        // The sale is refused: the cycle shows `messageBox` (when set), posts `message` to the
        // ERP for sale `venda` and ends.
        Refusal,
        // A field that must be an integer is not, or a value cannot be held, or line 2 is
        // missing: the message cannot become a sale. `venda` says whether its sale number could
        // be read, so the ERP can be told why.
        Conversion,
    };
    Kind kind = Kind::Conversion;
    std::string message;
    std::optional<std::string> messageBox;
    std::optional<int> venda; // always set on a refusal
};

// Loads a sale message into the tables, which it closes first. On success the tables hold the
// sale, the request kind and the NF-e status as sent, and the payment rows sorted. On a refusal
// the sale row is gone and the items posted before the refused one stay; on a conversion error
// the tables are left as far as they were filled. Never throws for any input.
[[nodiscard]] Result<void, LoadError> loadSale(const SaleMessage& message, const LoadOptions& options,
                                               SaleTables& tables);

} // namespace quillet::sale
