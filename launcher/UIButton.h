#pragma once

#include "launcher/UIElement.h"

#include <SFML/Graphics/Sprite.hpp>
#include <functional>
#include <string>
#include <vector>

namespace CorvaneLauncher
{

class LauncherModel;

// A picture button with a normal, hover and pressed look. A button whose pressed picture differs from
// its normal one latches (tabs, radio buttons, the menu): it keeps the pressed look until its group
// releases it. The others are push buttons that fall back to hover or normal at the next move.
class UIButton : public UIElement
{
  public:
    void setup(LauncherModel& model, sf::Vector2f position, sf::Vector2f size, const std::string& current,
               const std::string& normal, const std::string& hover, const std::string& pressed,
               std::function<bool()>&& action);

    void draw(sf::RenderWindow& window) override;
    void onClick(sf::Vector2f point) override;
    void onHover(sf::Vector2f point) override;
    void onUnhover(sf::Vector2f point) override;

    // Pressed look without the action.
    void latch();
    // Moves the button and all its looks.
    void setPosition(sf::Vector2f position);

    std::function<bool()> callback;
    bool latched = false;
    sf::Sprite normalSprite;
    sf::Sprite hoverSprite;
    sf::Sprite pressedSprite;
    sf::Sprite currentSprite;
};

// Every button of the list back to its normal look, unlatched.
void releaseButtons(const std::vector<UIButton*>& buttons);

} // namespace CorvaneLauncher
