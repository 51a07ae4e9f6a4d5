#pragma once

#include <cstdint>
#include <vector>

// Geometric mean of the values, computed by mantissa and exponent so that long lists of
// nanosecond times neither overflow nor underflow. An empty list gives 1.
double geometricMean(const std::vector<uint64_t>& values);

// The statistics of one loop's frame times (nanoseconds; rates in frames per second).
struct FrameStatistics
{
    double minFrametime = 0.0;
    double maxFrametime = 0.0;
    double arithmeticAverage = 0.0;
    double geometricAverage = 0.0;
    double frametimeMedian = 0.0;
    double percentile95 = 0.0;
    double percentile98 = 0.0;
    int32_t score = 0;
    double minFPS = 0.0;
    double maxFPS = 0.0;
    double averageFPS = 0.0;
};

// Statistics of a non-empty list of frame times; the order of the list does not matter.
FrameStatistics computeFrameStatistics(const std::vector<uint64_t>& frameTimes);
