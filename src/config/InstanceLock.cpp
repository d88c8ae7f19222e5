#include "config/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace quillet::config {

InstanceLock::InstanceLock(const std::filesystem::path& home) : m_path(home / "quillet.lock") {
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        m_error = "não foi possível criar " + m_path.string() + " (" + std::strerror(errno) +
                  "): a pasta do programa precisa permitir gravação";
        return;
    }
    m_folder = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        m_error = "não foi possível abrir a pasta do programa " + home.string() + ": " + std::strerror(errno);
        return;
    }
    if (::flock(m_folder, LOCK_EX | LOCK_NB) != 0) {
        m_otherHolder = true;
        m_error = "o Quillet já está em execução para a pasta " + home.string() + " (" + holder() + ")";
        return;
    }
    m_held = true;
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string info = std::to_string(::getpid()) + "\n" + host + "\n";
    if (::ftruncate(m_fd, 0) == 0) (void)!::pwrite(m_fd, info.data(), info.size(), 0);
}

InstanceLock::~InstanceLock() {
    if (m_folder >= 0) ::close(m_folder); // releases the lock
    if (m_fd >= 0) ::close(m_fd);
}

std::string InstanceLock::holder() const {
    std::ifstream in(m_path);
    std::string pid, host;
    if (!std::getline(in, pid) || pid.empty()) return "outro programa";
    std::getline(in, host);
    return "PID " + pid + " em " + (host.empty() ? std::string("?") : host);
}

std::string InstanceLock::error() const {
    return m_error;
}

} // namespace quillet::config
