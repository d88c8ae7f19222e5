#include "sale/ErpClient.h"

#include "net/HttpClient.h"
#include "net/Soap.h"

namespace quillet::sale {

Result<std::string, std::string> ErpClient::call(const std::string& operation,
                                                 const std::vector<net::SoapParam>& params) {
    if (m_endpoint.url.empty()) {
        return fail(std::string("Serviço do ERP não configurado: informe o endereço (defURL) nas configurações"));
    }
    net::HttpRequest request;
    request.url = m_endpoint.url;
    request.verifyPeer = m_endpoint.verifyPeer;
    request.timeoutMs = m_endpoint.timeoutMs;
    request.headers = {{"Content-Type", "text/xml; charset=utf-8"},
                       {"SOAPAction", "\"" + std::string(kNamespace) + "#" + operation + "\""}};
    request.body = net::soapRpcRequest(kNamespace, operation, params);

    const std::string where = net::urlForDisplay(m_endpoint.url);
    const auto response = net::httpPost(request);
    if (!response) return fail("Não foi possível acessar o serviço do ERP em " + where + ": " + response.error());
    // A SOAP 1.1 fault comes with HTTP 500; read the body before judging the status.
    const auto message = net::parseSoap(response->body);
    if (message && message->fault) {
        return fail("O serviço do ERP recusou " + operation + ": " + *message->fault);
    }
    if (response->status != 200) {
        return fail("O serviço do ERP respondeu HTTP " + std::to_string(response->status) + " a " + operation + " (" +
                    where + ")");
    }
    if (!message || message->parts.size() != 1) {
        return fail("Resposta ilegível do serviço do ERP a " + operation + " (" + where + ")");
    }
    return message->parts.front().second;
}

Result<std::string, std::string> ErpClient::getVendaFiscalCaixa(const std::string& token, int caixa) {
    return call("getVendaFiscalCaixa", {{"token", "string", token}, {"caixa", "int", std::to_string(caixa)}});
}

Result<std::string, std::string> ErpClient::setVendaFiscal(const std::string& token, int id,
                                                           const std::string& resposta) {
    return call("setVendaFiscal",
                {{"token", "string", token}, {"id", "int", std::to_string(id)}, {"resposta", "string", resposta}});
}

Result<std::string, std::string> ErpClient::getVendaFiscalString(const std::string& token) {
    return call("getVendaFiscalString", {{"token", "string", token}});
}

Result<std::string, std::string> ErpClient::getVendaFiscalMesa(const std::string& token, int mesa) {
    return call("getVendaFiscalMesa", {{"token", "string", token}, {"mesa", "int", std::to_string(mesa)}});
}

} // namespace quillet::sale
