#pragma once

#include "base/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::config {

// The program folder: `explicitHome` (--home) when given, else $QUILLET_HOME, else the
// executable's folder when it is writable (a portable install), else $XDG_DATA_HOME/quillet
// (~/.local/share/quillet). The folder is created when missing.
[[nodiscard]] Result<std::filesystem::path, std::string>
resolveProgramFolder(const std::optional<std::filesystem::path>& explicitHome, const std::filesystem::path& executable);

// The folders the program keeps its files in, relative to the program folder, in the order
// start-up creates them.
[[nodiscard]] const std::vector<std::string_view>& folderTree();

// Creates every folder of the tree that does not exist yet (with its parents), reusing a folder
// that exists under another case ("XML" for "xml"). A folder that cannot be created is skipped:
// whatever later writes into it reports the error.
void createFolderTree(const std::filesystem::path& home);

// Removes the temporary files writes interrupted by a crash left in the program folder, in every
// folder of its tree, in the folders made when first needed (the outbox "ResultadosPendentes",
// the NFC-e offline queue "Notas/NFCe/Contingencia", "pdf") and in `others` (the Integrador's
// input folder). Start-up only, under the
// instance lock. Returns how many were removed.
std::size_t removeLeftoverTemporaries(const std::filesystem::path& home,
                                      const std::vector<std::filesystem::path>& others = {});

// `relative` ("xml\\cfe\\Autorizados", "Log.txt"; "\\" or "/" separated) under `home`, each part
// matched without regard to case against what exists, so "XML" reaches a folder created as "xml"
// on a case-sensitive file system. Parts that do not exist keep the given spelling.
[[nodiscard]] std::filesystem::path resolvePath(const std::filesystem::path& home, std::string_view relative);

} // namespace quillet::config
