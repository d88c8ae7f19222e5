#pragma once

#include <QString>

#include <filesystem>
#include <memory>

class QLockFile;

namespace quillet::app {

// One program per program folder: a second one would fetch and issue the same sales again. The
// lock is the file "quillet.lock" in the folder, held while the program runs; a lock left by a
// program that ended without releasing it (a crash, a power cut), or one that names no holder,
// is taken over.
class InstanceLock {
public:
    // Takes the lock of `home`; an empty lock (held() false) when another running program has it.
    explicit InstanceLock(const std::filesystem::path& home);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    [[nodiscard]] bool held() const;
    // Who holds it, for the message: "PID 1234 em caixa-01".
    [[nodiscard]] QString holder() const;

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace quillet::app
