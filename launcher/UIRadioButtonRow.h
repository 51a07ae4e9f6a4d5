#pragma once

#include "launcher/UIButton.h"

#include <vector>

namespace CorvaneLauncher
{

// A row of latching buttons of which exactly one is pressed (content quality).
class UIRadioButtonRow : public UIElement
{
  public:
    // The row's rectangle spans from the first button to the right edge of the last.
    void fitToButtons(const std::vector<UIButton*>& rowButtons);

    void draw(sf::RenderWindow& window) override;
    void onClick(sf::Vector2f point) override;
    void onHover(sf::Vector2f point) override;
    void onUnhover(sf::Vector2f point) override;

    std::vector<UIButton*> buttons;
};

} // namespace CorvaneLauncher
