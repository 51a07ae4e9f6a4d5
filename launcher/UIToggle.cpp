/*
 * An on/off switch: its flip closure swaps the state and the sprite, and its onChange runs after
 * each flip made by a click inside the rectangle.
 */
#include "launcher/UIToggle.h"

#include "launcher/LauncherModel.h"

namespace CorvaneLauncher
{

void UIToggle::setup(LauncherModel& model, sf::Vector2f position, sf::Vector2f size, const std::string& current,
                     const std::string& off, const std::string& on, bool initialState, std::function<void()>&& change)
{
    place(position, size);
    currentSprite = sf::Sprite(model.getTexture(current));
    offSprite = sf::Sprite(model.getTexture(off));
    onSprite = sf::Sprite(model.getTexture(on));
    for (sf::Sprite* sprite : {&currentSprite, &offSprite, &onSprite})
        sprite->setPosition(position);
    state = initialState;
    // The closure captures this, so it always acts on the object setup ran on, even when called
    // through a copy.
    flip = [this] {
        state = !state;
        currentSprite = state ? onSprite : offSprite;
    };
    onChange = std::move(change);
    change = nullptr;
}

void UIToggle::onClick(sf::Vector2f point)
{
    if (!contains(point) || !flip)
        return;
    flip();
    onChange();
}

} // namespace CorvaneLauncher
