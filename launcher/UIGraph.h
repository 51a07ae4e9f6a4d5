#pragma once

#include "launcher/UIText.h"

#include <SFML/Graphics/Vertex.hpp>
#include <array>
#include <cstdint>
#include <vector>

namespace CorvaneLauncher
{

// A run's frame times as one polyline of pointCount points, each the mean of a run of consecutive
// frames, scaled between the 2nd and the 98th percentile frame time (slow frames low), with a line at
// the average height and five frame-rate labels up the left edge ("59-" for 16,666,667 ns).
class UIGraph : public UIElement
{
  public:
    // Nothing when pointCount is 0. background may be null.
    void setup(sf::Vector2f position, sf::Vector2f size, uint32_t count, const std::vector<int64_t>& frameTimes,
               const sf::Texture* backgroundTexture, sf::Color colour);
    void setupLabels(const sf::Font& font);

    void draw(sf::RenderWindow& window) override;
    void onClick(sf::Vector2f) override {}
    void onHover(sf::Vector2f) override {}
    void onUnhover(sf::Vector2f) override {}

    // Fewer frame times than points clear the graph: an earlier result's curve must not stand for
    // this one.
    virtual void setData(const std::vector<int64_t>& frameTimes);
    virtual void updateAxisLabels(const std::vector<int64_t>& sortedFrameTimes);
    // The height of a chunk's mean between low (top edge) and high (bottom edge), clamped to the graph.
    virtual float valueToY(const int64_t* chunk, size_t chunkSize, int64_t low, int64_t high);

    std::vector<sf::Vertex> points;
    sf::Color lineColour = sf::Color(0, 0, 0, 255);
    sf::Sprite background;
    bool hasBackground = false;
    uint32_t pointCount = 20;
    std::vector<sf::Vertex> averageLine;
    std::array<UIText, 5> axisLabels;

  private:
    void clear();
    int64_t top() const;
    int64_t bottom() const;
};

// The 2nd and 98th percentile of ascending frame times (indices floor(n * 0.02) and floor(n * 0.98)).
std::pair<int64_t, int64_t> percentileRange(const std::vector<int64_t>& sortedFrameTimes);
// "59-" for 16,666,667 ns: the whole frame rate of a frame time, then a dash; "0-" for no time.
std::string frameRateLabel(int64_t frameTime);

} // namespace CorvaneLauncher
