#pragma once

#include "base/Result.h"

#include <string>
#include <vector>

namespace quillet::net {
struct SoapParam;
}

namespace quillet::sale {

struct ErpEndpoint {
    std::string url;        // defURL
    bool verifyPeer = true; // HTTPS certificate check
    long timeoutMs = 30000; // a tick should not hang on a dead service
};

// The ERP's SOAP 1.1 service (interface kestrumPortType, namespace "urn:kestrum", RPC/encoded,
// SOAP action "urn:kestrum#" + operation) over HTTP(S). Every call is a fresh connection to the
// endpoint, as the service has always been called.
class ErpClient {
public:
    static constexpr const char* kNamespace = "urn:kestrum";

    explicit ErpClient(ErpEndpoint endpoint) : m_endpoint(std::move(endpoint)) {}

    // The next pending sale of the till: a sale message, or "sem" when none is pending. Errors
    // carry a message for the log pane (never the token).
    [[nodiscard]] Result<std::string, std::string> getVendaFiscalCaixa(const std::string& token, int caixa);
    // Posts a result line for sale `id`; the service's answer is returned but means nothing.
    [[nodiscard]] Result<std::string, std::string> setVendaFiscal(const std::string& token, int id,
                                                                  const std::string& resposta);
    // Declared by the service and never called by the cycle; kept for completeness.
    [[nodiscard]] Result<std::string, std::string> getVendaFiscalString(const std::string& token);
    [[nodiscard]] Result<std::string, std::string> getVendaFiscalMesa(const std::string& token, int mesa);

private:
    [[nodiscard]] Result<std::string, std::string> call(const std::string& operation,
                                                        const std::vector<net::SoapParam>& params);
    ErpEndpoint m_endpoint;
};

} // namespace quillet::sale
