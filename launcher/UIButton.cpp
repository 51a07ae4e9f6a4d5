/*
 * Sets up and drives the picture buttons. setup loads four looks from the model's textures, and
 * the hover, unhover and click handlers swap which look currentSprite shows; only currentSprite is
 * drawn. latched freezes the look against hover changes. It is set by a click on a button with
 * distinct normal and pressed pictures, or by latch, and cleared only by releaseButtons.
 */
#include "launcher/UIButton.h"

#include "launcher/LauncherModel.h"

namespace CorvaneLauncher
{

void UIButton::setup(LauncherModel& model, sf::Vector2f position, sf::Vector2f size, const std::string& current,
                     const std::string& normal, const std::string& hover, const std::string& pressed,
                     std::function<bool()>&& action)
{
    place(position, size);
    currentSprite = sf::Sprite(model.getTexture(current));
    normalSprite = sf::Sprite(model.getTexture(normal));
    hoverSprite = sf::Sprite(model.getTexture(hover));
    pressedSprite = sf::Sprite(model.getTexture(pressed));
    for (sf::Sprite* sprite : {&currentSprite, &normalSprite, &hoverSprite, &pressedSprite})
        sprite->setPosition(position);
    callback = std::move(action);
    // Leaves the moved-from argument explicitly empty.
    action = nullptr;
}

void UIButton::setPosition(sf::Vector2f position)
{
    place(position, shape.getSize());
    for (sf::Sprite* sprite : {&currentSprite, &normalSprite, &hoverSprite, &pressedSprite})
        sprite->setPosition(position);
}

void UIButton::draw(sf::RenderWindow& window)
{
    window.draw(currentSprite);
}

void UIButton::onClick(sf::Vector2f)
{
    // The resource store hands out one texture object per name, so identity tells the looks apart.
    if (normalSprite.getTexture() != pressedSprite.getTexture())
        latched = true;
    // A push button also shows its pressed look here, until the next hover or unhover replaces it.
    currentSprite = pressedSprite;
    if (callback)
        callback();
}

void UIButton::onHover(sf::Vector2f)
{
    if (!latched)
        currentSprite = hoverSprite;
}

void UIButton::onUnhover(sf::Vector2f)
{
    if (!latched)
        currentSprite = normalSprite;
}

void UIButton::latch()
{
    latched = true;
    currentSprite = pressedSprite;
}

void releaseButtons(const std::vector<UIButton*>& buttons)
{
    for (UIButton* button : buttons)
    {
        button->latched = false;
        button->currentSprite = button->normalSprite;
    }
}

} // namespace CorvaneLauncher
