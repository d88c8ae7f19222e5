#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace quillet::base {
namespace {

std::function<void(const std::filesystem::path&)>& beforeRenameHook() {
    static std::function<void(const std::filesystem::path&)> hook;
    return hook;
}

std::string systemError(const std::string& what, const std::filesystem::path& path) {
    return what + " '" + path.string() + "': " + std::strerror(errno);
}

} // namespace

std::size_t removeLeftoverTemporaries(const std::filesystem::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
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
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return fail(systemError("Não foi possível criar arquivo temporário para", path));
    const std::filesystem::path temp = pattern;
    auto abandon = [&](std::string message) {
        ::unlink(temp.c_str());
        return fail(std::move(message));
    };

    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            auto message = systemError("Erro ao gravar", temp);
            ::close(fd);
            return abandon(std::move(message));
        }
        written += static_cast<std::size_t>(n);
    }
    // mkstemp creates 0600; a settings or record file gets the usual permissions.
    ::fchmod(fd, 0644);
    if (durable && ::fsync(fd) != 0) {
        auto message = systemError("Erro ao gravar", temp);
        ::close(fd);
        return abandon(std::move(message));
    }
    ::close(fd);

    if (auto& hook = beforeRenameHook()) {
        try {
            hook(temp);
        } catch (const std::exception& e) {
            return abandon("Erro ao substituir '" + path.string() + "': " + e.what());
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        return abandon(systemError("Erro ao substituir", path));
    }
    if (!durable) return {};
    // Make the rename itself durable.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace quillet::base
