#pragma once

#include "launcher/UIElement.h"

#include <SFML/Graphics/Sprite.hpp>
#include <functional>
#include <string>

namespace CorvaneLauncher
{

class LauncherModel;

// An on/off switch: a click inside flips the state and the look, then tells the screen.
class UIToggle : public UIElement
{
  public:
    void setup(LauncherModel& model, sf::Vector2f position, sf::Vector2f size, const std::string& current,
               const std::string& off, const std::string& on, bool initialState, std::function<void()>&& change);

    void draw(sf::RenderWindow& window) override { window.draw(currentSprite); }
    void onClick(sf::Vector2f point) override;
    void onHover(sf::Vector2f) override {}
    void onUnhover(sf::Vector2f) override {}

    std::function<void()> flip;
    std::function<void()> onChange;
    sf::Sprite currentSprite;
    sf::Sprite offSprite;
    sf::Sprite onSprite;
    bool state = false;
};

} // namespace CorvaneLauncher
