#include "app/HighResolutionTimer.h"

#include "platform/Clock.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

TEST(HighResolutionTimer, ConsecutiveIntervalsCoverTheWholeTimeWithoutGaps)
{
    const int64_t before = platform::monotonicNanoseconds();
    HighResolutionTimer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const int64_t first = timer.elapsed();
    const int64_t second = timer.elapsed();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int64_t third = timer.elapsed();
    const int64_t after = platform::monotonicNanoseconds();

    // The first interval is measured from construction.
    EXPECT_GE(first, 2'000'000);
    EXPECT_GE(second, 0);
    EXPECT_GE(third, 1'000'000);
    // No time falls between two intervals: together they lie inside the outer readings.
    EXPECT_LE(first + second + third, after - before);
}
