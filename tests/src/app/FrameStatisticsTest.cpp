/*
 * Checks computeFrameStatistics and geometricMean against frame times given in nanoseconds. A
 * table of cases fixes the expected min, max, mean, median, percentiles and score, and derives the
 * expected frame rates from the frame times. Further tests cover zero frame times, the geometric
 * mean of long lists, and independence from the order of frames.
 */
#include "app/FrameStatistics.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

namespace
{
// One table row: the frame times in nanoseconds and the statistics expected of them.
struct StatisticsCase
{
    const char* name;
    std::vector<uint64_t> frames;
    double min, max, mean, median, p95, p98;
    int32_t score;
};

// Nanosecond-sized means would score in the billions; the score stops at the largest 32-bit value.
constexpr int32_t maxScore = 2147483647;

// Returns 1, 2, …, n, so the sorted list's value at index i is i + 1.
std::vector<uint64_t> ramp(uint64_t n)
{
    std::vector<uint64_t> v(n);
    std::iota(v.begin(), v.end(), 1);
    return v;
}
} // namespace

TEST(FrameStatistics, TableOfCases)
{
    // The expected scores equal 1e11 over the arithmetic mean, truncated: 1e11 / 16e6 = 6250, 1e11
    // / 16666667 = 5999.99 → 5999, 1e11 / 50.5 → 1980198019. Percentiles take sorted[floor(p·n)]:
    // for ramp(4497), floor(0.95·4497) = 4272 gives 4273; for ramp(100), index 95 gives 96; for
    // {10, 30}, floor(1.9) = 1 gives 30.
    const std::vector<StatisticsCase> cases = {
        {"one frame", {16'000'000}, 16e6, 16e6, 16e6, 16e6, 16e6, 16e6, 6250},
        {"two frames", {30, 10}, 10, 30, 20, 20, 30, 30, maxScore},
        {"odd count", {5, 1, 3}, 1, 5, 3, 3, 5, 5, maxScore},
        {"even count", {4, 1, 3, 2}, 1, 4, 2.5, 2.5, 4, 4, maxScore},
        {"twenty frames", ramp(20), 1, 20, 10.5, 10.5, 20, 20, maxScore},
        {"hundred frames", ramp(100), 1, 100, 50.5, 50.5, 96, 99, 1980198019},
        {"percentiles of 4497", ramp(4497), 1, 4497, 2249, 2249, 4273, 4408, 44464206},
        {"mean of 10 ms", {10'000'000, 10'000'000}, 1e7, 1e7, 1e7, 1e7, 1e7, 1e7, 10000},
        {"mean of 16666667 ns",
         {16'666'667},
         16666667,
         16666667,
         16666667,
         16666667,
         16666667,
         16666667,
         5999},
    };
    for (const StatisticsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FrameStatistics s = computeFrameStatistics(c.frames);
        {
            EXPECT_DOUBLE_EQ(s.minFrametime, c.min);
            EXPECT_DOUBLE_EQ(s.maxFrametime, c.max);
            EXPECT_DOUBLE_EQ(s.arithmeticAverage, c.mean);
            EXPECT_DOUBLE_EQ(s.percentile95, c.p95);
            EXPECT_DOUBLE_EQ(s.percentile98, c.p98);
            EXPECT_EQ(s.score, c.score);
            // Rates convert nanoseconds to seconds and invert, so the slowest frame gives minFPS;
            // 16e6 ns gives 62.5.
            EXPECT_DOUBLE_EQ(s.minFPS, 1.0 / (c.max / 1e9));
            EXPECT_DOUBLE_EQ(s.maxFPS, 1.0 / (c.min / 1e9));
            EXPECT_DOUBLE_EQ(s.averageFPS, 1.0 / (c.mean / 1e9));
        }
        EXPECT_DOUBLE_EQ(s.frametimeMedian, c.median);
    }
}

TEST(FrameStatistics, OneFrameGivesEqualRates)
{
    const FrameStatistics s = computeFrameStatistics({8'000'000});
    EXPECT_DOUBLE_EQ(s.geometricAverage, 8e6);
    EXPECT_DOUBLE_EQ(s.minFPS, s.maxFPS);
    EXPECT_DOUBLE_EQ(s.minFPS, s.averageFPS);
}

TEST(FrameStatistics, ZeroFramesGiveZeroGeometricMeanAndInfiniteRate)
{
    // A zero factor zeroes the product, and the fastest frame of 0 ns gives 1 / 0, an infinite
    // rate.
    const FrameStatistics withZero = computeFrameStatistics({0, 10, 20});
    EXPECT_EQ(withZero.geometricAverage, 0.0);
    EXPECT_TRUE(std::isinf(withZero.maxFPS));

    const FrameStatistics allZero = computeFrameStatistics({0, 0, 0});
    EXPECT_EQ(allZero.score, 0);
    EXPECT_TRUE(std::isinf(allZero.averageFPS));
    EXPECT_EQ(allZero.geometricAverage, 0.0);
}

TEST(FrameStatistics, GeometricMeanOfLongListsMatchesTheDirectProduct)
{
    std::mt19937_64 random(7);
    for (size_t count : {1021u, 1022u, 1023u, 2044u, 5000u})
    {
        SCOPED_TRACE(count);
        // Values near 1 keep the direct product representable.
        std::vector<uint64_t> values(count);
        double logSum = 0.0;
        for (uint64_t& v : values)
        {
            v = 1 + random() % 3;
            logSum += std::log(static_cast<double>(v));
        }
        // exp of the mean logarithm is the reference value, computed independently of
        // geometricMean.
        EXPECT_NEAR(geometricMean(values), std::exp(logSum / static_cast<double>(count)), 1e-9);
    }
    // Nanosecond frame times whose product overflows a double still give their mean.
    const std::vector<uint64_t> large(4000, 16'666'667);
    EXPECT_NEAR(geometricMean(large), 16'666'667.0, 1e-3);
}

TEST(FrameStatistics, OrderOfFramesDoesNotMatter)
{
    std::vector<uint64_t> frames = ramp(57);
    const FrameStatistics sorted = computeFrameStatistics(frames);
    // Reordering must leave every order statistic and the score unchanged, since they come from
    // sorted values and sums.
    std::shuffle(frames.begin(), frames.end(), std::mt19937_64(3));
    const FrameStatistics shuffled = computeFrameStatistics(frames);
    EXPECT_EQ(sorted.frametimeMedian, shuffled.frametimeMedian);
    EXPECT_EQ(sorted.percentile95, shuffled.percentile95);
    EXPECT_EQ(sorted.geometricAverage, shuffled.geometricAverage);
    EXPECT_EQ(sorted.score, shuffled.score);
}
