/*
 * Turns frame times into a polyline of pointCount points: setup spreads the points along the
 * bottom edge and hands any frame times to setData. setData sorts a copy, takes the 2nd to 98th
 * percentile span and maps chunk means to heights with valueToY. It then adds the average line and
 * has updateAxisLabels write the frame-rate labels. setupLabels gives the labels their font, and
 * clear flattens the curve when too few frames arrive; draw paints the background, curve and
 * average line, then the labels on top.
 */
#include "launcher/UIGraph.h"

#include <SFML/Graphics/PrimitiveType.hpp>
#include <algorithm>
#include <cmath>

namespace CorvaneLauncher
{

namespace
{
__extension__ typedef __int128 WideInt;
const sf::Color kAverageColour(65, 105, 225, 255);
const sf::Color kLabelColour(100, 100, 100, 255);
} // namespace

std::pair<int64_t, int64_t> percentileRange(const std::vector<int64_t>& sorted)
{
    const double n = static_cast<double>(sorted.size());
    // Indices truncate: 100 times give 2 and 98, 10 times give 0 and 9, and one time gives 0 for
    // both.
    const size_t lowIndex = static_cast<size_t>(n * 0.02);
    const size_t highIndex = std::min(static_cast<size_t>(n * 0.98), sorted.size() - 1);
    return {sorted[lowIndex], sorted[highIndex]};
}

std::string frameRateLabel(int64_t frameTime)
{
    // 33,333,334 ns is about 29.99 frames per second and reads 29; a zero or negative time reads 0
    // rather than dividing by zero.
    const int64_t fps = frameTime <= 0 ? 0 : static_cast<int64_t>(std::trunc(1.0 / (static_cast<double>(frameTime) / 1e9)));
    return std::to_string(fps) + "-";
}

int64_t UIGraph::top() const
{
    return static_cast<int64_t>(shape.getPosition().y);
}

int64_t UIGraph::bottom() const
{
    return static_cast<int64_t>(shape.getPosition().y + bounds.height);
}

void UIGraph::setup(sf::Vector2f position, sf::Vector2f size, uint32_t count, const std::vector<int64_t>& frameTimes,
                    const sf::Texture* backgroundTexture, sf::Color colour)
{
    if (count == 0)
        return;
    place(position, size);
    lineColour = colour;
    if (backgroundTexture)
    {
        background.setTexture(*backgroundTexture, true);
        background.setPosition(position);
        hasBackground = true;
    }
    pointCount = count;
    points.clear();
    // Points sit size.x / count apart from the left edge, on the bottom edge: width 400 with 20
    // points gives 20 px steps, the last point at x + 380.
    for (uint32_t i = 0; i < pointCount; ++i)
        points.emplace_back(sf::Vector2f(position.x + static_cast<float>(i) * (size.x / static_cast<float>(count)),
                                         position.y + size.y),
                            lineColour);
    if (!frameTimes.empty())
        setData(frameTimes);
}

void UIGraph::setupLabels(const sf::Font& font)
{
    const sf::Vector2f position = shape.getPosition();
    for (UIText& label : axisLabels)
        label.setup({position.x - 5, position.y}, {30, 10}, nullptr, font, 10, kLabelColour, "", false);
}

void UIGraph::draw(sf::RenderWindow& window)
{
    if (!visible)
        return;
    if (hasBackground)
        window.draw(background);
    if (!points.empty())
        window.draw(points.data(), points.size(), sf::LineStrip);
    if (!averageLine.empty())
        window.draw(averageLine.data(), averageLine.size(), sf::LineStrip);
    for (UIText& label : axisLabels)
        window.draw(label.text);
}

void UIGraph::clear()
{
    const float baseline = shape.getPosition().y + shape.getSize().y;
    for (sf::Vertex& point : points)
        point.position.y = baseline;
    averageLine.clear();
    for (UIText& label : axisLabels)
        label.setString("");
}

void UIGraph::setData(const std::vector<int64_t>& frameTimes)
{
    const size_t n = frameTimes.size();
    if (points.empty())
        return;
    if (n < pointCount)
    {
        clear();
        return;
    }
    std::vector<int64_t> sorted(frameTimes);
    std::sort(sorted.begin(), sorted.end());
    const auto [low, high] = percentileRange(sorted);
    // Each point averages k consecutive frames and any remainder goes unplotted: 105 frames over
    // 20 points gives k = 5 and drops the last 5, though the percentiles use all 105.
    const size_t k = n / pointCount;
    for (size_t i = 0; i < pointCount; ++i)
        points[i].position.y = valueToY(frameTimes.data() + i * k, k, low, high);

    // The average line uses the points' heights, truncated and integer-divided, so it lands on a
    // whole pixel.
    int64_t sum = 0;
    for (const sf::Vertex& point : points)
        sum += static_cast<int64_t>(point.position.y);
    const float m = static_cast<float>(sum / static_cast<int64_t>(points.size()));
    const float x = shape.getPosition().x;
    averageLine = {sf::Vertex({x, m}, kAverageColour), sf::Vertex({x + bounds.width, m}, kAverageColour)};
    updateAxisLabels(sorted);
}

float UIGraph::valueToY(const int64_t* chunk, size_t chunkSize, int64_t low, int64_t high)
{
    const int64_t graphTop = top();
    const int64_t graphBottom = bottom();
    // 128-bit sums and products: chunk means of seconds on tall graphs cannot overflow.
    WideInt sum = 0;
    for (size_t i = 0; i < chunkSize; ++i)
        sum += chunk[i];
    const int64_t mean = chunkSize == 0 ? 0 : static_cast<int64_t>(sum / static_cast<WideInt>(chunkSize));
    // Low maps to the top edge and high to the bottom: low 10,000,000, high 20,000,000, top 100,
    // bottom 200 and mean 15,000,000 give y = 150; means beyond the span clamp to the edges.
    int64_t y;
    if (high == low)
        y = (graphTop + graphBottom) / 2; // every plotted frame the same: a flat line across the middle
    else
        y = graphTop + static_cast<int64_t>(static_cast<WideInt>(mean - low) * (graphBottom - graphTop) / (high - low));
    return static_cast<float>(std::clamp(y, graphTop, graphBottom));
}

void UIGraph::updateAxisLabels(const std::vector<int64_t>& sorted)
{
    if (sorted.empty())
        return;
    const auto [low, high] = percentileRange(sorted);
    // Label i shows low + i × step and sits i quarters down, so the top label reads the fastest
    // plotted rate and the bottom one about that of high, matching valueToY; step and spacing both
    // truncate.
    const int64_t step = (high - low) / 4;
    const int64_t graphTop = top();
    const int64_t spacing = (bottom() - graphTop) / 4;
    const float x = shape.getPosition().x - 5;
    for (size_t i = 0; i < axisLabels.size(); ++i)
    {
        UIText& label = axisLabels[i];
        label.setString(frameRateLabel(low + static_cast<int64_t>(i) * step));
        const float y = static_cast<float>(graphTop + static_cast<int64_t>(i) * spacing) - 5;
        label.moveTo({x, y});
        label.alignRight();
    }
}

} // namespace CorvaneLauncher
