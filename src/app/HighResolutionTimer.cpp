#include "app/HighResolutionTimer.h"

#include "platform/Clock.h"

HighResolutionTimer::HighResolutionTimer() : last(platform::monotonicNanoseconds()) {}

int64_t HighResolutionTimer::elapsed()
{
    const int64_t now = platform::monotonicNanoseconds();
    const int64_t result = now - last;
    last = now;
    return result;
}
