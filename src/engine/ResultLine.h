#pragma once

#include <string>

namespace quillet::engine {

// The line that tells the ERP the outcome of a sale: six fields joined by ";", no quoting, no ";"
// after the last. The till field is always "0": no setting or code ever assigns the till number.
struct ResultLine {
    std::string numero;      // document number, empty on refusals and failures
    std::string chave;       // access key of the document
    std::string xml;         // whole XML text, each line ended with CR LF
    std::string autorizacao; // card authorization code
    std::string mensagem;

    static constexpr int kDrvidcaixa = 0;

    [[nodiscard]] std::string text() const;
    // A refusal or failure: only the authorization (usually empty) and the message.
    [[nodiscard]] static ResultLine failure(std::string mensagem, std::string autorizacao = {});
};

} // namespace quillet::engine
