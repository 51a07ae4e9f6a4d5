/*
 * Implements the drop-down widget from a text box (selectedText), its arrow button and one text
 * per option placed below. setup must run first, with a non-empty list. It sets boxWidth and the
 * box from which setOptions and showInBox read their position, height, picture, character size and
 * colour. A click on the box or arrow toggles open, and picking an option calls showInBox and
 * onSelect. After every click the hit rectangle is resized to the closed box or to the whole open
 * list.
 */
#include "launcher/UIDropdownMenu.h"

#include "launcher/LauncherModel.h"

namespace CorvaneLauncher
{

void UIDropdownMenu::setup(LauncherModel& model, sf::Vector2f position, sf::Vector2f size,
                           const std::vector<std::string>& optionTexts, const std::string& backgroundTexture,
                           const std::string& fontName, unsigned characterSize, sf::Color colour,
                           std::function<void()>&& select)
{
    if (optionTexts.empty())
        return;
    const sf::Font& font = model.getFont(fontName);
    // The hit rectangle includes the 20-pixel arrow, so a 159 by 28 box gives a 179 by 28
    // rectangle.
    place(position, {size.x + 20, size.y});
    boxWidth = size.x;
    // The box must exist before setOptions, which copies its look for each option.
    selectedText.setup(position, size, &model.getTexture(backgroundTexture), font, characterSize, colour,
                       optionTexts.front(), true);
    setOptions(optionTexts, font);
    arrowButton.setup(model, {position.x + size.x, position.y}, {20, 28}, "dropdown-arrow", "dropdown-arrow",
                      "dropdown-arrow-hover", "dropdown-arrow", [this] {
                          open = !open;
                          return true;
                      });
    // The whole closed box, arrow included, opens the list.
    arrowButton.bounds = selectedText.bounds;
    onSelect = std::move(select);
    select = nullptr;
}

void UIDropdownMenu::setOptions(const std::vector<std::string>& optionTexts, const sf::Font& font)
{
    // New options always start closed and unfocused.
    focused = false;
    open = false;
    options.clear();
    const sf::Vector2f position = selectedText.shape.getPosition();
    const float height = selectedText.shape.getSize().y;
    const sf::Texture* background = selectedText.hasBackground ? selectedText.background.getTexture() : nullptr;
    for (size_t i = 0; i < optionTexts.size(); ++i)
    {
        // Each option is centred on its picture and, like the box, clicked across the arrow's column too.
        const sf::Vector2f at(position.x, position.y + static_cast<float>(i + 1) * height);
        UIText option;
        option.setup(at, {boxWidth, height}, background, font, selectedText.text.getCharacterSize(),
                     selectedText.text.getFillColor(), optionTexts[i], true);
        // Widens only the hit rectangle, leaving the picture at boxWidth.
        option.place(at, {boxWidth + 20, height});
        options.push_back(option);
    }
    if (!optionTexts.empty())
        showInBox(optionTexts.front());
}

void UIDropdownMenu::showInBox(const std::string& string)
{
    // Without a font the box was never set up, so nothing is changed.
    if (!selectedText.text.getFont())
        return; // never set up
    const sf::Vector2f position = selectedText.shape.getPosition();
    const float height = selectedText.shape.getSize().y;
    selectedText.setup(position, {boxWidth, height},
                       selectedText.hasBackground ? selectedText.background.getTexture() : nullptr,
                       *selectedText.text.getFont(), selectedText.text.getCharacterSize(),
                       selectedText.text.getFillColor(), string, true);
    selectedText.place(position, {boxWidth + 20, height});
}

void UIDropdownMenu::draw(sf::RenderWindow& window)
{
    // Losing focus closes the list at the next frame, without a pick.
    if (!focused)
        open = false;
    selectedText.draw(window);
    if (open)
        for (UIText& option : options)
            option.draw(window);
    // Drawn last so the arrow stays on top of the box.
    arrowButton.draw(window);
}

void UIDropdownMenu::onClick(sf::Vector2f point)
{
    if (arrowButton.contains(point))
        arrowButton.onClick(point);
    else if (open)
        for (UIText& option : options)
            if (option.contains(point))
            {
                showInBox(option.getString());
                open = false;
                onSelect();
                break;
            }
    // For example, four options of height 28 give a 140-pixel rectangle when open and 28 when
    // closed. This keeps the open options inside the rectangle the panel tests clicks against.
    const float rows = 1 + (open ? static_cast<float>(options.size()) : 0.f);
    place(shape.getPosition(), {boxWidth + 20, selectedText.shape.getSize().y * rows});
}

void UIDropdownMenu::onHover(sf::Vector2f point)
{
    for (UIText& option : options)
    {
        if (option.contains(point))
            option.onHover(point);
        else
            option.onUnhover(point);
    }
    // The arrow takes its hover look whenever the pointer is anywhere over the widget.
    arrowButton.currentSprite = arrowButton.hoverSprite;
}

void UIDropdownMenu::onUnhover(sf::Vector2f)
{
    arrowButton.currentSprite = arrowButton.normalSprite;
}

} // namespace CorvaneLauncher
