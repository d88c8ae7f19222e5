#pragma once

#include "base/Result.h"
#include "sefaz/Retornos.h"
#include "sefaz/detalhe/Xml.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillet::sefaz::detalhe {

// A signed document as it goes into a lot: the NFe element's bytes and what the lot needs of it.
struct NFeAssinada {
    std::string nfe;      // the signed NFe element, as signed
    std::string chave;    // 44 characters, checked
    std::string digest;   // the signature's DigestValue
    std::string dhEmi;    // as written
    std::string vNF;      // as written
    std::string versao;   // infNFe/@versao
    std::string emitente; // emit/CNPJ or emit/CPF
    int nNF = 0;
};

// The NFe element of `xml` (an NFe, or an nfeProc holding one) with its key and signature digest.
// Errors (Portuguese): no NFe, no valid key, no signature.
[[nodiscard]] Result<NFeAssinada, std::string> lerNFeAssinada(std::string_view xml);

// The alerts of an authorization: at most five, each text at most 200 characters.
inline constexpr std::size_t kMaximoAlertas = 5;
inline constexpr std::size_t kTamanhoAlerta = 200;

// The cMsg/xMsg pairs of an infProt, in order, the first kMaximoAlertas.
[[nodiscard]] std::vector<Alerta> lerAlertas(const xmlNode* infProt);

// A protNFe element read: its fields (cMsg and xMsg the first alert's) and its bytes.
[[nodiscard]] Protocolo lerProtocolo(const xmlNode* protNFe, std::string xml);

// A retEvento element read: its fields and its bytes.
[[nodiscard]] RetornoDoEvento lerRetornoDoEvento(const xmlNode* retEvento, std::string xml);

// Every element `nome` directly under the root of `mensagem`, with its bytes: the bytes as they
// are in the message when they parse within it, else as libxml2 writes the node.
struct ElementoLido {
    const xmlNode* no;
    std::string xml;
};
[[nodiscard]] std::vector<ElementoLido> elementos(const DocumentoXml& doc, std::string_view mensagem,
                                                  std::string_view nome);

// nfeProc of layout `versao` from the signed NFe bytes and a protNFe: both kept byte for byte. The
// result is parsed back and checked (the protocol in the NF-e namespace, for `chave`); when the
// protocol's own bytes cannot stand there, libxml2's writing of `protNFe` is used.
[[nodiscard]] Result<std::string, std::string> montarNfeProc(std::string_view nfe, const ElementoLido& protNFe,
                                                             std::string_view chave, std::string_view versao);

// Adds `elemento` (a cancellation's retEvento) to an nfeProc, after protNFe, once.
[[nodiscard]] std::optional<std::string> anexarAoNfeProc(std::string_view nfeProc, std::string_view elemento);

// Integer of a text field; 0 when it is none.
[[nodiscard]] int inteiro(const std::string& texto);

// Why a protocol cannot be taken as the judgement of the document of key `chave` whose signature's
// DigestValue is `digest` (empty: not at hand, as in a query by key alone); empty when it can.
// Taken is only a protocol of that key whose status is a code (3 or 4 digits), with the
// document's digest when it carries one; one that authorizes or denies the use (the processed set)
// must also carry that digest and its number (nProt of 15 or 17 digits). Anything else may be
// another document's answer, or one spoilt on the way: the document stays uncertain. The text
// names the key and, as the protocol wrote them, its status and reason.
[[nodiscard]] std::string problemaDoProtocolo(const Protocolo& p, std::string_view chave, std::string_view digest);

// A text that came from outside (a reason, a fault, a piece of an answer) fit for one line of a
// message or the log: valid UTF-8, control characters (CR, LF, TAB ...) as spaces, at most
// `maximo` characters.
[[nodiscard]] std::string umaLinha(std::string_view texto, std::size_t maximo = 255);

// A text fit for a file name: letters, digits, "-" and "_" kept, anything else "_".
[[nodiscard]] std::string nomeSeguro(std::string_view texto);

} // namespace quillet::sefaz::detalhe
