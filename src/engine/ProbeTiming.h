#pragma once

#include "app/HighResolutionTimer.h"

#include <cstdint>

// Nanoseconds since the timer's previous reading; a clock that went backwards reads as 0.
inline uint64_t probeElapsed(HighResolutionTimer& timer)
{
    const int64_t elapsed = timer.elapsed();
    return elapsed > 0 ? static_cast<uint64_t>(elapsed) : 0;
}

// Frames per second of `frames` frames drawn in `nanoseconds`, in double precision, then rounded.
inline float framesPerSecond(uint64_t nanoseconds, uint64_t frames)
{
    return static_cast<float>(1.0 / ((static_cast<double>(nanoseconds) / 1e9) / static_cast<double>(frames)));
}
