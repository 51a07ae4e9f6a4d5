#pragma once

#include <cstdint>

// Measures back-to-back intervals in nanoseconds.
class HighResolutionTimer
{
  public:
    HighResolutionTimer();

    // Nanoseconds since the previous call (or since construction); the next interval starts at the
    // same reading, so consecutive intervals add up to the whole time.
    int64_t elapsed();

  private:
    int64_t last;
};
