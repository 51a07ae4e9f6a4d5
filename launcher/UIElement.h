#pragma once

#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/System/Vector2.hpp>

namespace CorvaneLauncher
{

// Text colours every screen uses.
inline const sf::Color kDarkText(34, 34, 34, 255);
inline const sf::Color kGreyText(77, 77, 77, 255);

// The base of every widget and panel: a fixed rectangle in window pixels (the window is never
// resized), a hit rectangle, and the four things the event loop asks of it. Containers hit-test
// before they call onClick, onHover or onUnhover, so a leaf widget need not test the point again.
class UIElement
{
  public:
    virtual ~UIElement() = default;
    virtual void draw(sf::RenderWindow& window) = 0;
    virtual void onClick(sf::Vector2f point) = 0;
    virtual void onHover(sf::Vector2f point) = 0;
    virtual void onUnhover(sf::Vector2f point) = 0;

    // Places the shape and makes its global bounds the hit rectangle.
    void place(sf::Vector2f position, sf::Vector2f size)
    {
        shape.setPosition(position);
        shape.setSize(size);
        bounds = shape.getGlobalBounds();
    }
    bool contains(sf::Vector2f point) const { return bounds.contains(point); }

    sf::RectangleShape shape;
    sf::FloatRect bounds;
    bool visible = true;
    bool focused = false;
};

} // namespace CorvaneLauncher
