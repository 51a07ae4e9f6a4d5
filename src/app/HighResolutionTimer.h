#pragma once

#include "platform/Clock.h"

#include <cstdint>

// Measures back-to-back intervals in nanoseconds.
class HighResolutionTimer
{
  public:
    // Nanoseconds on a monotonic clock; tests give a clock of their own so that a verdict drawn
    // from the intervals never depends on the machine's load.
    using Clock = int64_t (*)();

    explicit HighResolutionTimer(Clock clock = platform::monotonicNanoseconds);

    // Nanoseconds since the previous call (or since construction); the next interval starts at the
    // same reading, so consecutive intervals add up to the whole time.
    int64_t elapsed();

  private:
    Clock clock;
    int64_t last;
};
