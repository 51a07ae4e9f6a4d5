/*
 * Groups latching buttons into one element: a click releases the whole row before passing to the
 * one button hit, and hover looks change only on buttons that are not latched.
 */
#include "launcher/UIRadioButtonRow.h"

namespace CorvaneLauncher
{

void UIRadioButtonRow::fitToButtons(const std::vector<UIButton*>& rowButtons)
{
    buttons = rowButtons;
    if (buttons.empty())
        return;
    const sf::FloatRect first = buttons.front()->bounds;
    const sf::FloatRect last = buttons.back()->bounds;
    // Assumes the buttons run left to right at one height: a first button at left 100 and a last
    // at left 300, width 50, give a rectangle 250 wide.
    place({first.left, first.top}, {last.left + last.width - first.left, first.height});
}

void UIRadioButtonRow::draw(sf::RenderWindow& window)
{
    for (UIButton* button : buttons)
        button->draw(window);
}

void UIRadioButtonRow::onClick(sf::Vector2f point)
{
    for (UIButton* button : buttons)
        if (button->contains(point))
        {
            releaseButtons(buttons);
            button->onClick(point);
            return;
        }
}

void UIRadioButtonRow::onHover(sf::Vector2f point)
{
    for (UIButton* button : buttons)
        if (!button->latched)
            button->currentSprite = button->contains(point) ? button->hoverSprite : button->normalSprite;
}

void UIRadioButtonRow::onUnhover(sf::Vector2f)
{
    for (UIButton* button : buttons)
        if (!button->latched)
            button->currentSprite = button->normalSprite;
}

} // namespace CorvaneLauncher
