#pragma once

#include "base/Result.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// SOAP 1.1 in RPC style with encoded parameters: the form the ERP service speaks.
namespace quillet::net {

struct SoapParam {
    std::string name;
    std::string xsdType; // "string", "int"
    std::string value;
};

// A request envelope: `operation` in namespace `ns`, each parameter an element typed with xsi:type.
[[nodiscard]] std::string soapRpcRequest(std::string_view ns, std::string_view operation,
                                         const std::vector<SoapParam>& params);

// A response envelope: the element `operation` + "Response" holding one `return` element.
[[nodiscard]] std::string soapRpcResponse(std::string_view ns, std::string_view operation, std::string_view result);

// A SOAP 1.1 fault envelope.
[[nodiscard]] std::string soapFault(std::string_view code, std::string_view text);

// A parsed RPC body: the operation (the Body's first element, local name) and its children
// as (local name, text) in order; or a fault.
struct SoapMessage {
    std::string operation;
    std::vector<std::pair<std::string, std::string>> parts;
    std::optional<std::string> fault; // faultstring when the Body holds a Fault
    // The envelope held bytes XML cannot carry (not UTF-8, control characters): it was read with
    // each of them as U+FFFD, for the caller to refuse what they stand in.
    bool reparado = false;
};

// Parses an envelope; std::nullopt when it is not well-formed XML with an Envelope and a Body
// holding an element, even once the bytes XML cannot carry are replaced. DTDs and external
// entities are not loaded.
[[nodiscard]] std::optional<SoapMessage> parseSoap(std::string_view xml);

} // namespace quillet::net
