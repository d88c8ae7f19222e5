/*
 * Joins a sale's result fields in fixed order; a failure with message "x" and no authorization
 * comes out as ";0;;;;x".
 */
#include "engine/ResultLine.h"

namespace quillet::engine {

std::string ResultLine::text() const {
    return numero + ";" + std::to_string(kDrvidcaixa) + ";" + chave + ";" + xml + ";" + autorizacao + ";" + mensagem;
}

ResultLine ResultLine::failure(std::string mensagem, std::string autorizacao) {
    ResultLine line;
    line.autorizacao = std::move(autorizacao);
    line.mensagem = std::move(mensagem);
    return line;
}

} // namespace quillet::engine
