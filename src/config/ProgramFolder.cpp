#include "config/ProgramFolder.h"

#include "config/IniFile.h"

#include "base/AtomicFile.h"
#include "base/Sistema.h"

namespace quillet::config {

namespace fs = std::filesystem;

const std::vector<std::string_view>& folderTree() {
    static const std::vector<std::string_view> tree{
        "Vendas",
        "tmp",
        "Logs",
        "xml/cfe/Autorizados",
        "xml/cfe/Cancelados",
        "xml/cfe/FimFim",
        "xml/cfe/pagamentos",
        "xml/cfe/Status",
        "imagens",
        "Notas/NFe/Emitidas",
        "Notas/NFe/Canceladas",
        "Notas/NFe/Eventos",
        "Notas/NFe/CC",
        "Notas/NFe/Inutiliza",
        "Notas/Schemas",
        "Notas/NFCe/Emitidas",
        "Notas/NFCe/Canceladas",
        "Notas/NFCe/Eventos",
        "Notas/NFCe/Inutiliza",
    };
    return tree;
}

fs::path resolvePath(const fs::path& home, std::string_view relative) {
    fs::path current = home;
    bool exists = true; // once a part is missing, nothing below it can exist
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        fs::path next = current / base::so::caminho(part);
        std::error_code ec;
#ifdef _WIN32
        // The file system ignores case: the part exists in any spelling, and the one on disk is
        // the one to show and compare.
        if (exists) {
            if (const auto noDisco = base::so::nomeNoDisco(next)) {
                current = current / *noDisco;
                continue;
            }
            exists = false;
        }
#endif
        if (exists && !fs::exists(next, ec)) {
            exists = false;
            for (const auto& entry : fs::directory_iterator(current, ec)) {
                if (equalsNoCase(base::so::utf8(entry.path().filename()), part)) {
                    next = entry.path();
                    exists = true;
                    break;
                }
            }
        }
        current = std::move(next);
    }
    return current;
}

void createFolderTree(const fs::path& home) {
    for (std::string_view folder : folderTree()) {
        std::error_code ec;
        // Resolving first reuses an existing "XML" instead of creating "xml" beside it. An error
        // is dropped and the next folder is still tried.
        fs::create_directories(resolvePath(home, folder), ec);
    }
}

std::size_t removeLeftoverTemporaries(const fs::path& home, const std::vector<fs::path>& others) {
    // Folders outside the tree that files are written into atomically, made when first needed:
    // the outbox of result lines, the NFC-e offline queue, the daemon's extratos as PDF.
    static constexpr std::string_view kOutsideTheTree[] = {"ResultadosPendentes", "Notas/NFCe/Contingencia", "pdf"};
    std::size_t removed = base::removeLeftoverTemporaries(home);
    for (std::string_view folder : folderTree())
        removed += base::removeLeftoverTemporaries(resolvePath(home, folder));
    for (std::string_view folder : kOutsideTheTree)
        removed += base::removeLeftoverTemporaries(resolvePath(home, folder));
    for (const fs::path& folder : others)
        removed += base::removeLeftoverTemporaries(folder);
    return removed;
}

Result<fs::path, std::string> resolveProgramFolder(const std::optional<fs::path>& explicitHome,
                                                   const fs::path& executable) {
    fs::path home;
    if (explicitHome && !explicitHome->empty()) {
        home = *explicitHome;
    } else if (const auto env = base::so::variavel("QUILLET_HOME")) {
        home = base::so::caminho(*env);
    } else if (const fs::path exeFolder = executable.parent_path();
               !exeFolder.empty() && base::so::gravavel(exeFolder)) {
        home = exeFolder;
    } else if (const fs::path dados = base::so::pastaDeDados(); !dados.empty()) {
        home = dados / "quillet";
    } else {
        home = fs::path(".") / "quillet";
    }
    std::error_code ec;
    fs::create_directories(home, ec);
    if (!fs::is_directory(home, ec)) return fail("Pasta do programa inacessível: '" + base::so::utf8(home) + "'");
    return fs::absolute(home, ec);
}

} // namespace quillet::config
