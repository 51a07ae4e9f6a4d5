#pragma once

#include <cstdint>

namespace platform
{

// Nanoseconds on the monotonic clock; only differences between two readings mean anything.
int64_t monotonicNanoseconds();

} // namespace platform
