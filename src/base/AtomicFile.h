#pragma once

#include "base/Result.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quillet::base {

// Replaces `path` with `bytes` so that a crash at any moment leaves either the old file or the
// new one, never a mix: the bytes go to a temporary file in the same folder, are flushed to disk,
// and the temporary file is renamed over `path`. On failure the temporary file is removed and
// the old file is untouched; the error says what failed, in Portuguese.
// `durable` false skips the flushes to disk: the file is still replaced whole, but a power cut
// may lose the newest version. For files rewritten constantly that nothing depends on (Log.txt).
[[nodiscard]] Result<void, std::string> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                                            bool durable = true);

// Removes what writes interrupted by a crash left in `folder`: the temporary files this helper
// names "." + file name + "." + six characters. Only the folder itself, not below it; only
// regular files. Returns how many were removed. For start-up, while no write of ours runs.
std::size_t removeLeftoverTemporaries(const std::filesystem::path& folder);

// Test seam: called with the temporary file's path after it is written and flushed, before the
// rename. A hook that throws makes the write fail as a failing rename would; one that ends the
// process shows what a crash at that point leaves behind.
void setBeforeRenameHookForTesting(std::function<void(const std::filesystem::path&)> hook);

} // namespace quillet::base
