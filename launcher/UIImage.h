#pragma once

#include "launcher/UIElement.h"

#include <SFML/Graphics/Sprite.hpp>
#include <string>

namespace CorvaneLauncher
{

class LauncherModel;

// A picture at its own size; it does not react to the pointer.
class UIImage : public UIElement
{
  public:
    void setup(LauncherModel& model, sf::Vector2f position, const std::string& textureName);

    void draw(sf::RenderWindow& window) override { window.draw(sprite); }
    void onClick(sf::Vector2f) override {}
    void onHover(sf::Vector2f) override {}
    void onUnhover(sf::Vector2f) override {}

    sf::Sprite sprite;
};

} // namespace CorvaneLauncher
