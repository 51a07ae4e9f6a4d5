#pragma once

#include "launcher/UIScoreLine.h"

#include <cstdint>
#include <vector>

namespace CorvaneLauncher
{

// The result history's rows, newest on top. The list shows at most maxVisible rows: its rectangle
// stops growing there, and rows laid out below it are neither drawn nor clicked until a row above
// them is removed.
class UIScoreList : public UIElement
{
  public:
    void setup(sf::Vector2f position, sf::Vector2f rowSize, bool newestFirstOrder);
    virtual void addLine(const UIScoreLine& line);
    virtual void removeLine(int32_t index);
    void layoutLines();

    void draw(sf::RenderWindow& window) override;
    void onClick(sf::Vector2f point) override;
    void onHover(sf::Vector2f point) override;
    void onUnhover(sf::Vector2f point) override;

    std::vector<UIScoreLine> lines;
    float width = 0;
    float rowHeight = 0;
    uint16_t maxVisible = 8;
    bool newestFirst = true;

  private:
    void fitToRows();
};

} // namespace CorvaneLauncher
