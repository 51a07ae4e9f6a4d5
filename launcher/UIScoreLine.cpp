/*
 * Builds one history row from a UIScoreLineDesc and routes pointer events inside it. setup places
 * the backgrounds, three texts and the delete button, setPosition moves them together, and hover
 * swaps the row's background between its normal and hover sprites. A click in the row calls
 * onSelect. A click on the delete button sets deleteRequested and removes the result file through
 * the model, leaving the owning list to drop the row.
 */
#include "launcher/UIScoreLine.h"

#include "launcher/LauncherModel.h"

namespace CorvaneLauncher
{

namespace
{
constexpr float kTextLeft = 12, kTextMiddle = 310, kTextRight = 560, kTextTop = 8, kDeleteTop = 3;
}

void UIScoreLine::setup(LauncherModel& model, const UIScoreLineDesc& description)
{
    const sf::Vector2f p = description.position;
    onSelect = description.onSelect;
    // The hit rectangle excludes the delete button's width, so the button sits just right of the
    // row's own rectangle.
    place(p, {description.size.x - description.deleteButtonSize.x, description.size.y});
    if (!description.rowTexture.empty())
    {
        normalBackground = sf::Sprite(model.getTexture(description.rowTexture));
        normalBackground.setPosition(p);
        currentBackground = normalBackground;
    }
    if (!description.rowHoverTexture.empty())
    {
        hoverBackground = sf::Sprite(model.getTexture(description.rowHoverTexture));
        hoverBackground.setPosition(p);
    }
    const sf::Font& font = model.getFont(description.fontName);
    // Texts start 12, 310 and 560 px from the row's left edge and 8 px down; setPosition keeps
    // these x positions.
    leftText.setup({p.x + kTextLeft, p.y + kTextTop}, {0, 0}, nullptr, font, description.characterSize, kGreyText,
                   description.leftText, false);
    middleText.setup({p.x + kTextMiddle, p.y + kTextTop}, {0, 0}, nullptr, font, description.characterSize,
                     kGreyText, description.middleText, false);
    rightText.setup({p.x + kTextRight, p.y + kTextTop}, {0, 0}, nullptr, font, description.characterSize, kGreyText,
                    description.rightText, false);
    deleteButton.setup(model, {p.x + description.size.x - description.deleteButtonSize.x, p.y + kDeleteTop},
                       description.deleteButtonSize, description.deleteTexture, description.deleteTexture,
                       description.deleteHoverTexture, description.deleteTexture, nullptr);
    // The callback copies the model pointer and the file name, so it does not depend on
    // description after setup returns; the model must outlive the row.
    LauncherModel* store = &model;
    const std::string fileName = description.fileName;
    deleteButton.callback = [store, fileName] {
        store->removeResult(fileName);
        return true;
    };
}

void UIScoreLine::setPosition(sf::Vector2f position)
{
    place(position, shape.getSize());
    normalBackground.setPosition(position);
    hoverBackground.setPosition(position);
    currentBackground.setPosition(position);
    // Only heights change: each text and the delete button keep their x, so a row moves
    // vertically.
    for (UIText* text : {&leftText, &middleText, &rightText})
        text->moveTo({text->shape.getPosition().x, position.y + kTextTop});
    deleteButton.setPosition({deleteButton.shape.getPosition().x, position.y + kDeleteTop});
}

void UIScoreLine::setTexts(const std::string& left, const std::string& middle, const std::string& right)
{
    leftText.setString(left);
    middleText.setString(middle);
    rightText.setString(right);
}

void UIScoreLine::draw(sf::RenderWindow& window)
{
    window.draw(currentBackground);
    leftText.draw(window);
    middleText.draw(window);
    rightText.draw(window);
    deleteButton.draw(window);
}

void UIScoreLine::onClick(sf::Vector2f point)
{
    if (contains(point))
        onSelect();
    if (deleteButton.contains(point))
    {
        deleteRequested = true;
        deleteButton.callback();
    }
}

void UIScoreLine::onHover(sf::Vector2f point)
{
    // A sprite copy carries its source's position, so the current one is saved and restored to
    // keep the background where the row is.
    const sf::Vector2f position = currentBackground.getPosition();
    currentBackground = contains(point) ? hoverBackground : normalBackground;
    currentBackground.setPosition(position);
    // The delete button lights up under the pointer too.
    if (deleteButton.contains(point))
        deleteButton.onHover(point);
    else
        deleteButton.onUnhover(point);
}

void UIScoreLine::onUnhover(sf::Vector2f point)
{
    const sf::Vector2f position = currentBackground.getPosition();
    currentBackground = normalBackground;
    currentBackground.setPosition(position);
    deleteButton.onUnhover(point);
}

} // namespace CorvaneLauncher
