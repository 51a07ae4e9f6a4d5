/*
 * Sorts a copy of the frame times once and reads the extremes, median and percentiles from it; the
 * means come from a plain sum and from mantissa and exponent products, and the rates and score
 * follow from those nanosecond values.
 */
#include "app/FrameStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

double geometricMean(const std::vector<uint64_t>& values)
{
    // At most this many factors in [0.5, 1) keep a chunk's product above the smallest normal double.
    const size_t chunk = 1022;
    const size_t count = values.size();
    if (count == 0)
        return 1.0;
    const double r = 1.0 / static_cast<double>(count);
    int64_t exponentSum = 0;
    double g = 1.0;
    size_t index = 0;
    // frexp splits each value into a mantissa in [0.5, 1) and a power of two; mantissas are
    // multiplied per chunk and each product is raised to 1/n, while exponents are summed, so the
    // result is the product of those roots times 2 to the mean exponent. A zero value makes the
    // mean zero.
    for (; index + chunk <= count; index += chunk)
    {
        double p = 1.0;
        for (size_t i = index; i < index + chunk; ++i)
        {
            int e = 0;
            p *= std::frexp(static_cast<double>(values[i]), &e);
            exponentSum += e;
        }
        g *= std::pow(p, r);
    }
    double q = 1.0;
    for (; index < count; ++index)
    {
        int e = 0;
        q *= std::frexp(static_cast<double>(values[index]), &e);
        exponentSum += e;
    }
    g = std::pow(q, r) * g;
    return g * std::exp2(static_cast<double>(exponentSum) * r);
}

static int32_t scoreOf(double meanSeconds)
{
    if (!(meanSeconds > 0.0))
        return 0;
    // The score is 100 divided by the mean in seconds, truncated: a 20 ms mean scores 5000. A mean
    // that is zero, negative or NaN scores 0.
    const double score = std::trunc(100.0 / meanSeconds);
    // A mean of less than about 47 ns would not fit; such a loop measured nothing real.
    if (score >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(score);
}

FrameStatistics computeFrameStatistics(const std::vector<uint64_t>& frameTimes)
{
    FrameStatistics s;
    const size_t n = frameTimes.size();
    if (n == 0)
        return s;
    std::vector<uint64_t> x(frameTimes);
    std::sort(x.begin(), x.end());

    double sum = 0.0;
    for (uint64_t v : x)
        sum += static_cast<double>(v);
    const double mean = sum / static_cast<double>(n);

    s.minFrametime = static_cast<double>(x.front());
    s.maxFrametime = static_cast<double>(x.back());
    s.arithmeticAverage = mean;
    s.geometricAverage = geometricMean(x);
    // With n = 4 the median is the average of x[1] and x[2].
    if (n % 2 == 1)
        s.frametimeMedian = static_cast<double>(x[n / 2]);
    else
        s.frametimeMedian = static_cast<double>(x[n / 2 - 1] + x[n / 2]) * 0.5;
    // n * 0.95 stays below n, so the index is in range; with n = 100 it picks x[95].
    s.percentile95 = static_cast<double>(x[static_cast<size_t>(static_cast<double>(n) * 0.95)]);
    s.percentile98 = static_cast<double>(x[static_cast<size_t>(static_cast<double>(n) * 0.98)]);

    const double meanSeconds = mean / 1e9;
    s.score = scoreOf(meanSeconds);
    // The slowest frame gives the lowest rate, the fastest the highest.
    s.minFPS = 1.0 / (s.maxFrametime / 1e9);
    s.maxFPS = 1.0 / (s.minFrametime / 1e9);
    s.averageFPS = 1.0 / meanSeconds;
    return s;
}
