// The frame-time graph: chunk means scaled between the 2nd and 98th percentile (slow frames low), the
// average line, the five frame-rate labels, and the two mends: equal values draw a flat line, too few
// frames clear the graph.

#include "launcher/UIGraph.h"

#include <gtest/gtest.h>

namespace CorvaneLauncher
{
namespace
{

constexpr float kX = 475, kY = 537, kWidth = 338, kHeight = 126;

UIGraph makeGraph(uint32_t points = 500)
{
    UIGraph graph;
    graph.setup({kX, kY}, {kWidth, kHeight}, points, {}, nullptr, sf::Color(218, 54, 16, 255));
    return graph;
}

TEST(UIGraph, LabelsShowTheWholeFrameRateAndADash)
{
    const std::pair<int64_t, const char*> cases[] = {
        {16'666'667, "59-"}, {16'666'666, "60-"}, {33'333'333, "30-"}, {1'000'000'000, "1-"}, {0, "0-"}, {-5, "0-"}};
    for (const auto& [time, label] : cases)
        EXPECT_EQ(frameRateLabel(time), label) << time;
}

TEST(UIGraph, SetupPutsEveryPointOnTheBottomEdgeAndNoAverageLine)
{
    UIGraph graph = makeGraph(20);
    ASSERT_EQ(graph.points.size(), 20u);
    EXPECT_EQ(graph.points[3].position, sf::Vector2f(kX + 3 * (kWidth / 20), kY + kHeight));
    EXPECT_TRUE(graph.averageLine.empty());
    UIGraph none;
    none.setup({kX, kY}, {kWidth, kHeight}, 0, {1, 2, 3}, nullptr, sf::Color::Red);
    EXPECT_TRUE(none.points.empty());
}

TEST(UIGraph, EachPointPlotsItsChunkMeanBetweenThePercentiles)
{
    // 1000 frames, 500 points: point i is the mean of frames 2i and 2i+1. Times rise from 10 ms to
    // ~20 ms, so the curve falls from the top edge to the bottom edge.
    std::vector<int64_t> times;
    for (int64_t i = 0; i < 1000; ++i)
        times.push_back(10'000'000 + i * 10'000);
    UIGraph graph = makeGraph();
    graph.setData(times);

    const int64_t low = times[20], high = times[980];
    for (size_t i : {size_t{0}, size_t{5}, size_t{10}, size_t{250}, size_t{489}, size_t{499}})
    {
        const int64_t mean = (times[2 * i] + times[2 * i + 1]) / 2;
        const int64_t y = std::clamp<int64_t>(537 + (mean - low) * 126 / (high - low), 537, 663);
        EXPECT_EQ(graph.points[i].position.y, static_cast<float>(y)) << i;
    }
    EXPECT_EQ(graph.points[0].position.y, kY);
    EXPECT_EQ(graph.points[499].position.y, kY + kHeight);

    int64_t sum = 0;
    for (const sf::Vertex& point : graph.points)
        sum += static_cast<int64_t>(point.position.y);
    ASSERT_EQ(graph.averageLine.size(), 2u);
    EXPECT_EQ(graph.averageLine[0].position, sf::Vector2f(kX, static_cast<float>(sum / 500)));
    EXPECT_EQ(graph.averageLine[1].position, sf::Vector2f(kX + kWidth, static_cast<float>(sum / 500)));

    // Top label: the 2nd-percentile rate; bottom label: the 98th; each right-aligned at x - 5.
    const int64_t step = (high - low) / 4;
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(graph.axisLabels[i].getString(), frameRateLabel(low + static_cast<int64_t>(i) * step)) << i;
        EXPECT_EQ(graph.axisLabels[i].shape.getPosition(), sf::Vector2f(kX - 5, kY + static_cast<float>(i * (126 / 4)) - 5));
    }
    EXPECT_EQ(graph.axisLabels[0].getString(), "98-");
    EXPECT_EQ(graph.axisLabels[4].getString(), frameRateLabel(high));
}

TEST(UIGraph, LeftOverFramesAreNotPlottedAndLongFramesDoNotOverflow)
{
    // 1499 frames on 500 points: k = 2, so frames 1000 to 1498 are not plotted (though they set the
    // 2nd percentile). Every third plotted frame is 2e17 ns: (mean - low) * height then exceeds 64 bits.
    std::vector<int64_t> times(1499, 16'666'667);
    for (size_t i = 0; i < 1000; i += 3)
        times[i] = 200'000'000'000'000'000;
    for (size_t i = 1000; i < 1499; ++i)
        times[i] = 1;
    UIGraph graph = makeGraph();
    graph.setData(times);
    // low = 1, high = 2e17: a chunk {2e17, 16.7 ms} lies just below the middle, two 16.7 ms frames on the top.
    EXPECT_EQ(graph.points[0].position.y, kY + 63); // frames 0 and 1
    EXPECT_EQ(graph.points[1].position.y, kY + 63); // frames 2 and 3
    EXPECT_EQ(graph.points[2].position.y, kY);      // frames 4 and 5
}

TEST(UIGraph, EqualFrameTimesDrawAFlatLineAcrossTheMiddle)
{
    UIGraph graph = makeGraph();
    graph.setData(std::vector<int64_t>(600, 16'666'667));
    for (const sf::Vertex& point : graph.points)
        ASSERT_EQ(point.position.y, kY + 63);
    EXPECT_EQ(graph.averageLine[0].position.y, kY + 63);
    EXPECT_EQ(graph.axisLabels[0].getString(), "59-");
    EXPECT_EQ(graph.axisLabels[4].getString(), "59-");
}

TEST(UIGraph, TooFewFramesClearThePreviousResult)
{
    UIGraph graph = makeGraph();
    std::vector<int64_t> times;
    for (int64_t i = 0; i < 500; ++i)
        times.push_back(10'000'000 + (i % 7) * 1'000'000);
    graph.setData(times);
    ASSERT_FALSE(graph.averageLine.empty());

    graph.setData(std::vector<int64_t>(499, 10'000'000));
    for (const sf::Vertex& point : graph.points)
        ASSERT_EQ(point.position.y, kY + kHeight);
    EXPECT_TRUE(graph.averageLine.empty());
    for (const UIText& label : graph.axisLabels)
        EXPECT_EQ(label.getString(), "");
}

} // namespace
} // namespace CorvaneLauncher
