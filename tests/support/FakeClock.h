#pragma once

#include "base/Clock.h"

#include <atomic>
#include <chrono>

namespace quillet::test {

// A clock that moves only when told to, or by what a pause asks for: a 31-second wait or a
// 5-minute back-off take no real time. Waits on a condition variable look at the clock again
// every millisecond of real time, so a test that advances the clock from its own thread wakes
// the engine's thread.
class FakeClock final : public base::Clock {
public:
    [[nodiscard]] Instant now() const override { return Instant(std::chrono::nanoseconds(m_elapsed.load())) + kOrigin; }
    [[nodiscard]] std::chrono::system_clock::time_point wallNow() const override {
        return m_wallStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                 std::chrono::nanoseconds(m_elapsed.load()));
    }
    // A pause passes at once and moves the clock by its length.
    void sleepFor(std::chrono::milliseconds pause) override {
        advance(pause);
        slept += pause.count();
    }
    void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, Instant deadline) override {
        if (now() >= deadline) return;
        wake.wait_for(lock, std::chrono::milliseconds(1));
    }

    void advance(std::chrono::nanoseconds d) { m_elapsed += d.count(); }
    // The calendar time the clock starts at.
    void setWallStart(std::chrono::system_clock::time_point t) { m_wallStart = t; }

    std::atomic<long long> slept{0}; // milliseconds of pauses asked for

private:
    static constexpr Instant::duration kOrigin = std::chrono::hours(24);
    std::atomic<long long> m_elapsed{0}; // nanoseconds
    std::chrono::system_clock::time_point m_wallStart = std::chrono::system_clock::now();
};

} // namespace quillet::test
