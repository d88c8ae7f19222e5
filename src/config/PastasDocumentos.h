#pragma once

#include "config/SettingsKeys.h"

#include <filesystem>
#include <optional>

namespace quillet::config {

class Settings;

// Where the NFC-e and NF-e and their events are kept, resolved once for everything that writes or
// reads them (the workflows, the web services, the accountant's archive), so that they all look in
// the same place.

// A folder setting of section `Arquivos` (or any folder key): a relative text is taken under the
// program folder, an absolute one as it is; std::nullopt when the setting is empty.
[[nodiscard]] std::optional<std::filesystem::path> pastaConfigurada(const Settings& settings, Key key);

// The folder a model's documents are saved in and read back from (65: PathSalvarNFCe, 55:
// PathSalvarNFe); the key's default folder when the setting is empty.
[[nodiscard]] std::filesystem::path pastaDosXml(const Settings& settings, int modelo);

// The folder a model's registered events are saved in (65: PathEventoNFCe, 55: PathEvento); the
// model's save folder when the setting is empty.
[[nodiscard]] std::filesystem::path pastaDosEventos(const Settings& settings, int modelo);

} // namespace quillet::config
