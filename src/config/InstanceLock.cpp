/*
 * Tries for the lock without waiting and, once it has it, writes the PID and host name into the
 * file, which holder() reads back by path. m_held stays false both when the file cannot be opened
 * and when the lock is taken.
 */
#include "config/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace quillet::config {

InstanceLock::InstanceLock(const std::filesystem::path& home) : m_path(home / "quillet.lock") {
    // No O_TRUNC, as the file may still name another holder. O_CLOEXEC keeps programs started from
    // this one from inheriting the descriptor and, with it, the lock.
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) return;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_held = true;
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string info = std::to_string(::getpid()) + "\n" + host + "\n";
    if (::ftruncate(m_fd, 0) == 0) (void)!::pwrite(m_fd, info.data(), info.size(), 0);
}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0) ::close(m_fd); // releases the lock
}

std::string InstanceLock::holder() const {
    std::ifstream in(m_path);
    std::string pid, host;
    if (!std::getline(in, pid) || pid.empty()) return "outro programa";
    std::getline(in, host);
    return "PID " + pid + " em " + (host.empty() ? std::string("?") : host);
}

} // namespace quillet::config
