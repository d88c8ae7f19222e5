#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quillet::base {

// The time as the program's timers and waits see it. The engine's timers, the Integrador's
// waits and the stamps of the files they write all ask a Clock, so tests can run a 31-second
// wait or a 5-minute back-off without waiting for real seconds.
class Clock {
public:
    using Instant = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    // Monotonic time, for intervals and deadlines.
    [[nodiscard]] virtual Instant now() const = 0;
    // Calendar time, for stamps in file names and records.
    [[nodiscard]] virtual std::chrono::system_clock::time_point wallNow() const = 0;
    // Blocks the calling thread for `pause`.
    virtual void sleepFor(std::chrono::milliseconds pause) = 0;
    // Blocks on `wake` (with `lock` held, as std::condition_variable::wait_until does) until it is
    // notified or `deadline` has come. May return early: callers look again at what they wait for.
    virtual void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, Instant deadline) = 0;
};

// The machine's clocks.
class SystemClock final : public Clock {
public:
    [[nodiscard]] Instant now() const override { return std::chrono::steady_clock::now(); }
    [[nodiscard]] std::chrono::system_clock::time_point wallNow() const override {
        return std::chrono::system_clock::now();
    }
    void sleepFor(std::chrono::milliseconds pause) override;
    void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, Instant deadline) override {
        wake.wait_until(lock, deadline);
    }
};

// The process's SystemClock, for whoever is given no other.
[[nodiscard]] Clock& systemClock();

} // namespace quillet::base
