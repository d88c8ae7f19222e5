#pragma once

#include "base/Result.h"

#include <string>

namespace quillet::sale {

// The ERP's service as the polling cycle and the workflows use it. Errors carry a message for
// the log pane (never the token).
class ErpService {
public:
    virtual ~ErpService() = default;
    // The next pending sale of the till: a sale message, or "sem" when none is pending.
    [[nodiscard]] virtual Result<std::string, std::string> getVendaFiscalCaixa(const std::string& token, int caixa) = 0;
    // Posts a result line for sale `id`; the service's answer is returned but means nothing.
    [[nodiscard]] virtual Result<std::string, std::string> setVendaFiscal(const std::string& token, int id,
                                                                          const std::string& resposta) = 0;
};

} // namespace quillet::sale
