/*
 * Scales the tests' time limits by one factor read from the environment, and polls a condition
 * against such a limit.
 */
#include "tests/e2e/patience.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace e2e {

Clock::duration Patience(Clock::duration base)
{
    static const double scale = [] {
        const char* s = std::getenv("TAMRISK_TEST_TIME_SCALE");
        return s ? std::max(1.0, std::atof(s)) : 1.0;
    }();
    return std::chrono::duration_cast<Clock::duration>(base * scale);
}

bool Eventually(const std::function<bool()>& condition, Clock::duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Tested before the deadline is looked at, so even a zero timeout tries it once.
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

} // namespace e2e
