// The monotonic clock over the standard steady clock, read in nanoseconds.
#include "platform/clock.h"

#include <chrono>

int64_t monotonicMilliseconds() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return int64_t(ns.count() / 1000000);
}
