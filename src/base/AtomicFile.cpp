#include "base/AtomicFile.h"

#include "base/Sistema.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace quillet::base {
namespace {

std::function<void(const std::filesystem::path&)>& beforeRenameHook() {
    static std::function<void(const std::filesystem::path&)> hook;
    return hook;
}

} // namespace

std::size_t removeLeftoverTemporaries(const std::filesystem::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = so::utf8(entry.path().filename());
        const bool shape =
            name.size() > 9 && name[0] == '.' && name[name.size() - 7] == '.' &&
            std::all_of(name.end() - 6, name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
        if (!shape || !entry.is_regular_file(ec)) continue;
        if (std::filesystem::remove(entry.path(), ec)) ++removed;
    }
    return removed;
}

void setBeforeRenameHookForTesting(std::function<void(const std::filesystem::path&)> hook) {
    beforeRenameHook() = std::move(hook);
}

Result<void, std::string> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, bool durable) {
    auto temp = so::gravarTemporario(path, bytes, durable);
    if (!temp) return fail(temp.error());
    auto abandon = [&](std::string message) {
        std::error_code ec;
        std::filesystem::remove(*temp, ec);
        return fail(std::move(message));
    };
    if (auto& hook = beforeRenameHook()) {
        try {
            hook(*temp);
        } catch (const std::exception& e) {
            return abandon("Erro ao substituir '" + so::utf8(path) + "': " + e.what());
        }
    }
    if (auto r = so::substituir(*temp, path, durable); !r) return abandon(r.error());
    return {};
}

} // namespace quillet::base
