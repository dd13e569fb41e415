#pragma once
// Waiting in the end-to-end tests: how long, and for what.

#include <chrono>
#include <functional>

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long a test waits for something that should happen, scaled by
// TAMRISK_TEST_TIME_SCALE for slow runs (an emulated build, say).
Clock::duration Patience(Clock::duration base = 10s);

// Waits for a condition, polling; true if it came true in time.
bool Eventually(const std::function<bool()>& condition, Clock::duration timeout = Patience());

} // namespace e2e
