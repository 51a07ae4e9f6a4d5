/*
 * Subtracts the previous clock reading from the current one, keeping the current reading as the
 * next interval's start.
 */
#include "app/HighResolutionTimer.h"

HighResolutionTimer::HighResolutionTimer(Clock clock) : clock(clock), last(clock()) {}

int64_t HighResolutionTimer::elapsed()
{
    const int64_t now = clock();
    const int64_t result = now - last;
    last = now;
    return result;
}
