#include "mfe/Caminhos.h"

#include "config/ProgramFolder.h"

namespace quillet::mfe {

std::filesystem::path caminhoAutorizado(const std::filesystem::path& home, const base::ChaveAcesso& chave) {
    return config::resolvePath(home, "XML\\cfe\\Autorizados") / (chave.texto() + ".xml");
}

std::filesystem::path caminhoCancelado(const std::filesystem::path& home, const base::ChaveAcesso& chave) {
    return config::resolvePath(home, "XML\\cfe\\Cancelados") / ("CFe" + chave.texto() + ".xml");
}

} // namespace quillet::mfe
