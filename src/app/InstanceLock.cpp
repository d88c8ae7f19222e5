#include "app/InstanceLock.h"

#include <QLockFile>

namespace quillet::app {

InstanceLock::InstanceLock(const std::filesystem::path& home)
    : m_lock(std::make_unique<QLockFile>(QString::fromStdString((home / "quillet.lock").string()))) {
    // Never stale by age, as the program holds it for weeks; a holder whose process is gone
    // still loses it (QLockFile checks the process on this machine).
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0) || m_lock->error() != QLockFile::LockFailedError) return;
    // A lock file that names no holder (cut short by a power failure while it was written)
    // would otherwise keep the program out for good.
    qint64 pid = 0;
    QString host, application;
    if (!m_lock->getLockInfo(&pid, &host, &application) && m_lock->removeStaleLockFile()) (void)m_lock->tryLock(0);
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::held() const {
    return m_lock->isLocked();
}

QString InstanceLock::holder() const {
    qint64 pid = 0;
    QString host, application;
    if (!m_lock->getLockInfo(&pid, &host, &application)) return QString::fromUtf8("outro programa");
    return QStringLiteral("PID %1 em %2").arg(pid).arg(host);
}

} // namespace quillet::app
