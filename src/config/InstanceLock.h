#pragma once

#include "base/Sistema.h"

#include <filesystem>
#include <memory>
#include <string>

namespace quillet::config {

// One program per program folder: a second one (the tray app beside the daemon, or two of
// either) would fetch and issue the same sales again and count MF-e sessions in the same file.
// The lock (base::so::Trava: on the folder itself on POSIX, on the lock file on Windows) is held
// while the program runs; the system releases it when the process ends in any way, so a crash or
// a power cut leaves nothing to clean up. "quillet.lock" names the holder for the
// message; a folder where it cannot be created (read-only) is refused with its own reason.
class InstanceLock {
public:
    // Takes the lock of `home`; held() is false when another running program has it or when the
    // folder cannot be written (error() says which).
    explicit InstanceLock(const std::filesystem::path& home);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    [[nodiscard]] bool held() const { return m_held; }
    // Another running program holds it (rather than the folder being unusable).
    [[nodiscard]] bool heldByAnother() const { return m_otherHolder; }
    // Who holds it, for the message: "PID 1234 em caixa-01".
    [[nodiscard]] std::string holder() const;
    // Why the lock is not held, in Portuguese: another program, or a folder it cannot write.
    [[nodiscard]] std::string error() const;

private:
    std::filesystem::path m_path;
    std::unique_ptr<base::so::Trava> m_trava; // held while this lives
    bool m_held = false;
    bool m_otherHolder = false;
    std::string m_error;
};

} // namespace quillet::config
