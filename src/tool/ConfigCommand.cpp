#include "tool/ConfigCommand.h"

#include "base/Sistema.h"
#include "config/SecretBox.h"
#include "config/Settings.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <ostream>

namespace quillet::tool {

int configDump(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> keyFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--home" && i + 1 < args.size()) {
            home = base::so::caminho(args[++i]);
        } else if (args[i] == "--key-file" && i + 1 < args.size()) {
            keyFile = base::so::caminho(args[++i]);
        } else {
            err << "quillet-tool: argumento inválido '" << args[i] << "'\n"
                << "uso: quillet-tool config dump --home PASTA [--key-file ARQ]\n";
            return 1;
        }
    }
    if (!home) {
        err << "quillet-tool: informe a pasta do programa com --home\n";
        return 1;
    }
    if (!std::filesystem::is_directory(*home)) {
        err << "quillet-tool: pasta do programa não encontrada: '" << home->string() << "'\n";
        return 1;
    }
    // Reading must not create a key: only an existing one opens the protected values.
    const auto box = config::SecretBox::openExisting(keyFile.value_or(config::SecretBox::defaultKeyFile()));
    const auto settings = config::Settings::load(std::filesystem::absolute(*home), box ? &*box : nullptr);
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const config::KeyDef& def : config::keyTable()) {
        j[std::string(def.section)][std::string(def.name)] = settings.shownText(def.key);
    }
    out << j.dump(2) << '\n';
    return 0;
}

} // namespace quillet::tool
