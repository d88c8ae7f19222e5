#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillet::sefaz {

struct ParametrosEnvelope {
    std::string namespaceServico; // "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4"
    // Layouts up to 3.10 carry a header: nfeCabecMsg with cUF and versaoDados.
    bool cabecalho = false;
    int cUF = 0;
    std::string versaoDados;
    // Messages without a signed document get the UTF-8 declaration in front of the envelope.
    bool declaracao = true;
    // A zipped lot: the Base64 of the gzip goes into nfeDadosMsgZip instead of nfeDadosMsg.
    bool zip = false;
};

// The SOAP 1.2 envelope of a request message, on one line:
//   <soap12:Envelope xmlns:xsi=".." xmlns:xsd=".." xmlns:soap12="http://www.w3.org/2003/05/soap-envelope">
//     [<soap12:Header><nfeCabecMsg xmlns="NS"><cUF>..</cUF><versaoDados>..</versaoDados></nfeCabecMsg></soap12:Header>]
//     <soap12:Body><nfeDadosMsg xmlns="NS">MESSAGE</nfeDadosMsg></soap12:Body></soap12:Envelope>
// The message goes in as it is (its bytes are what was signed).
[[nodiscard]] std::string montarEnvelope(const ParametrosEnvelope& p, std::string_view mensagem);

// The gzip of `dados`, for a zipped lot.
[[nodiscard]] std::string gzip(std::string_view dados);
// The bytes of a gzip stream; std::nullopt when it is not one.
[[nodiscard]] std::optional<std::string> gunzip(std::string_view dados);

// The answer message of an envelope: the element `raiz` ("retEnviNFe") of the NF-e namespace,
// found inside nfeResultMsg or the older "...Result" wrappers, with or without namespace
// prefixes, also when the wrapper carries it as escaped text. The message's own bytes when they
// stand alone, else the element written out with its namespaces.
struct LeituraResposta {
    std::optional<std::string> mensagem;
    std::string falha; // the text of a SOAP fault (Reason/Text or faultstring), when the body holds one
};
[[nodiscard]] LeituraResposta lerResposta(std::string_view soap, std::string_view raiz);

} // namespace quillet::sefaz
