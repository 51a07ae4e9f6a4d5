/*
 * Wraps an sf::Text with an optional background sprite: setup places the hit rectangle, sets font,
 * size, colour and string, and may centre the text. Hover tints the background and unhover
 * restores white. Strings pass in and out as UTF-8, and alignRight and moveTo reposition the text
 * relative to the element's rectangle.
 */
#include "launcher/UIText.h"

namespace CorvaneLauncher
{

namespace
{
const sf::Color kTinted(240, 240, 240, 255);

// Text geometry asks the font for glyphs; a font that was never loaded has none (and measuring would
// need a graphics context for nothing): such a text is placed without measuring.
bool canMeasure(const sf::Text& text)
{
    return text.getFont() && !text.getFont()->getInfo().family.empty();
}
} // namespace

void UIText::setup(sf::Vector2f position, sf::Vector2f size, const sf::Texture* backgroundTexture,
                   const sf::Font& font, unsigned characterSize, sf::Color colour, const std::string& string,
                   bool centred)
{
    place(position, size);
    text.setFont(font);
    text.setString(sf::String::fromUtf8(string.begin(), string.end()));
    text.setCharacterSize(characterSize);
    text.setFillColor(colour);
    if (!centred)
        text.setPosition(position);
    else if (!string.empty() && !canMeasure(text))
        text.setPosition(position);
    else if (!string.empty())
    {
        // Width is estimated as the gap from the first to the last character's origin plus one
        // character size. With position (100, 50), size (200, 40), character size 20 and the last
        // origin 80 px right of the first, the width is 100 and x = 100 + 100 − 50 = 150. y
        // centres a character-sized box, shifted up by half the bounds' top offset.
        const float c = static_cast<float>(characterSize);
        const sf::Vector2f first = text.findCharacterPos(0);
        const sf::Vector2f last = text.findCharacterPos(text.getString().getSize() - 1);
        const float top = text.getLocalBounds().top;
        text.setPosition(position.x + size.x / 2 - (last.x + c - first.x) / 2, position.y + size.y / 2 - c / 2 - top / 2);
    }
    if (backgroundTexture)
    {
        background.setTexture(*backgroundTexture, true);
        background.setPosition(position);
        hasBackground = true;
    }
}

void UIText::draw(sf::RenderWindow& window)
{
    if (hasBackground)
        window.draw(background);
    window.draw(text);
}

void UIText::onClick(sf::Vector2f) {}

void UIText::onHover(sf::Vector2f)
{
    // The colour is set only when it differs, so repeated hover events change nothing.
    if (hasBackground && background.getColor() != kTinted)
        background.setColor(kTinted);
}

void UIText::onUnhover(sf::Vector2f)
{
    if (hasBackground && background.getColor() != sf::Color::White)
        background.setColor(sf::Color::White);
}

void UIText::setString(const std::string& string)
{
    text.setString(sf::String::fromUtf8(string.begin(), string.end()));
}

std::string UIText::getString() const
{
    const std::basic_string<sf::Uint8> utf8 = text.getString().toUtf8();
    return std::string(utf8.begin(), utf8.end());
}

void UIText::alignRight()
{
    const sf::Vector2f position = shape.getPosition();
    text.setPosition(position.x - (canMeasure(text) ? text.getLocalBounds().width : 0.f), position.y);
}

void UIText::moveTo(sf::Vector2f position)
{
    place(position, shape.getSize());
    text.setPosition(position);
}

} // namespace CorvaneLauncher
