#include "config/PastasDocumentos.h"

#include "config/ProgramFolder.h"
#include "config/Settings.h"

namespace quillet::config {

std::optional<std::filesystem::path> pastaConfigurada(const Settings& settings, Key key) {
    const std::string& texto = settings.text(key);
    if (texto.empty()) return std::nullopt;
    const std::filesystem::path pasta(texto);
    return pasta.is_absolute() ? pasta : resolvePath(settings.home(), texto);
}

std::filesystem::path pastaDosXml(const Settings& settings, int modelo) {
    const Key key = modelo == 65 ? Key::PathSalvarNFCe : Key::PathSalvarNFe;
    if (auto pasta = pastaConfigurada(settings, key)) return *pasta;
    return resolvePath(settings.home(), keyDef(key).defaultText);
}

std::filesystem::path pastaDosEventos(const Settings& settings, int modelo) {
    if (auto pasta = pastaConfigurada(settings, modelo == 65 ? Key::PathEventoNFCe : Key::PathEvento)) return *pasta;
    return pastaDosXml(settings, modelo);
}

} // namespace quillet::config
