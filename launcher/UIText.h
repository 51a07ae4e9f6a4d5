#pragma once

#include "launcher/UIElement.h"

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <string>

namespace CorvaneLauncher
{

// A text, optionally on a background picture that is tinted while the pointer is over it (drop-down
// options). Strings are UTF-8.
class UIText : public UIElement
{
  public:
    // background may be null. centred: the string is centred in the rectangle (an empty string keeps
    // the previous place).
    void setup(sf::Vector2f position, sf::Vector2f size, const sf::Texture* backgroundTexture, const sf::Font& font,
               unsigned characterSize, sf::Color colour, const std::string& string, bool centred);

    void draw(sf::RenderWindow& window) override;
    void onClick(sf::Vector2f point) override;
    void onHover(sf::Vector2f point) override;
    void onUnhover(sf::Vector2f point) override;

    void setString(const std::string& string);
    std::string getString() const;
    // The text's right edge on the element's x.
    void alignRight();
    // Moves the rectangle, the hit rectangle and the text.
    void moveTo(sf::Vector2f position);

    bool hasBackground = false;
    sf::Sprite background;
    sf::Text text;
};

} // namespace CorvaneLauncher
