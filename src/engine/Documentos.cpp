/*
 * Builds the paths of issued and cancelled documents, checking the key before it joins any path.
 */
#include "engine/Documentos.h"

#include "base/TextHelpers.h"
#include "config/ProgramFolder.h"

#include <stdexcept>

namespace quillet::engine {

std::filesystem::path caminhoAutorizado(const std::filesystem::path& home, const std::string& chave) {
    if (!base::isChaveAcesso(chave)) throw std::runtime_error("Chave de acesso inválida: '" + chave + "'");
    return config::resolvePath(home, "XML\\cfe\\Autorizados") / (chave + ".xml");
}

std::filesystem::path caminhoCancelado(const std::filesystem::path& home, const std::string& chCanc) {
    // The prefix test must come first: substr(3) throws std::out_of_range on a text shorter than
    // three characters. A bare "CFe" passes it and leaves an empty key to check.
    if (!chCanc.starts_with("CFe") || !base::isChaveAcesso(std::string_view(chCanc).substr(3))) {
        throw std::runtime_error("Chave do cancelamento inválida: '" + chCanc + "'");
    }
    return config::resolvePath(home, "XML\\cfe\\Cancelados") / (chCanc + ".xml");
}

} // namespace quillet::engine
