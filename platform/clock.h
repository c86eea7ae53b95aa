// The monotonic clock in whole milliseconds, the one time base of the engine.
#pragma once

#include <cstdint>

int64_t monotonicMilliseconds();
