#include "base/Clock.h"

#include <thread>

namespace quillet::base {

void SystemClock::sleepFor(std::chrono::milliseconds pause) {
    std::this_thread::sleep_for(pause);
}

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

} // namespace quillet::base
