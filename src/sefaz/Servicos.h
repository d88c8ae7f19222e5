#pragma once

#include <string_view>

namespace quillet::sefaz {

// The services of the published web-service layout that the workflows use.
enum class Servico { StatusServico, Autorizacao, RetAutorizacao, ConsultaProtocolo, RecepcaoEvento };

// What the layer does through the component, one stage at a time; every change is reported and
// each call ends back at stIdle. The order is that of the values the main window knows.
enum class TStatusNFe {
    stIdle,
    stNFeStatusServico,
    stNFeRecepcao,
    stNFeRetRecepcao,
    stNFeConsulta,
    stNFeCancelamento,
    stNFeInutilizacao,
    stNFeRecibo,
    stNFeCadastro,
    stNFeEmail,
    stNFeCCe,
    stNFeEvento,
};

// The status window's text for a stage ("Enviando dados da NFCe..."); empty for stIdle, which
// hides the window.
[[nodiscard]] std::string_view textoDoStatus(TStatusNFe status);

struct DadosServico {
    std::string_view chave;            // key in the service table ("NFeAutorizacao")
    std::string_view classe;           // the service's name in error texts ("TNFeAutorizacao")
    std::string_view raizPedido;       // request root element
    std::string_view schemaPedido;     // request schema name, for the service version
    std::string_view raizResposta;     // answer root element
    std::string_view nomeWsdl;         // the service of layout 4.00 ("NFeAutorizacao4")
    std::string_view operacao;         // SOAP operation
    std::string_view metodoIntegrador; // method of the Integrador route ("NfeAutorizacaoLote12")
    TStatusNFe status;
    bool alteraSituacao; // the authority may act on it: an unanswered call is uncertain
};

[[nodiscard]] const DadosServico& dados(Servico servico);

// The namespaces of the layout.
inline constexpr std::string_view kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr std::string_view kNamespaceWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

// Answer codes the layer acts on.
// 100, 120, 150, 110, 301, 302, 303: authorized (120 with the authority's alerts) or denied.
[[nodiscard]] bool processado(int cStat);
// 100, 120, 150: the document is authorized; 120 carries alerts the authority wants the issuer to
// read, and is an authorization all the same.
[[nodiscard]] bool autorizado(int cStat);
[[nodiscard]] bool cancelado(int cStat);        // 101, 135, 151, 155
[[nodiscard]] bool eventoRegistrado(int cStat); // 135, 136, 155
// 135, 155: the event is registered and bound to its document. Only these make a cancellation:
// 136 registers the event without binding it (the authority does not hold the document as this
// event says), and leaves the document as it was.
[[nodiscard]] bool eventoVinculado(int cStat);

} // namespace quillet::sefaz
