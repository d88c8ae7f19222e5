#pragma once

#include <filesystem>
#include <string>

namespace quillet::config {

// One program per program folder: a second one (the tray app beside the daemon, or two of
// either) would fetch and issue the same sales again and count MF-e sessions in the same file.
// The lock is an exclusive flock(2) on "quillet.lock" in the folder, held while the program
// runs; the system releases it when the process ends in any way, so a crash or a power cut
// leaves nothing to clean up. The file names the holder for the message.
class InstanceLock {
public:
    // Takes the lock of `home`; held() is false when another running program has it.
    explicit InstanceLock(const std::filesystem::path& home);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    [[nodiscard]] bool held() const { return m_held; }
    // Who holds it, for the message: "PID 1234 em caixa-01".
    [[nodiscard]] std::string holder() const;

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    bool m_held = false;
};

} // namespace quillet::config
