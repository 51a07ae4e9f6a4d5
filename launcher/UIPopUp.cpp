/*
 * Builds and queues modal pop-ups: layout places the dimming area and the box, puts the title,
 * message and close button relative to the box, and shows and focuses the pop-up. makePopUp does
 * this with the default PopUpLayout, and queuePopUp copies a pop-up onto the shared queue.
 */
#include "launcher/UIPopUp.h"

#include "launcher/LauncherModel.h"

namespace CorvaneLauncher
{

void UIPopUp::layout(LauncherModel& model, const PopUpLayout& layout)
{
    // Title and message are centred on the box's middle column, the title 30 px below the box top
    // and the message 30 px below that; the 110 × 51 close button is centred horizontally, 100 px
    // above the box bottom.
    const float cx = layout.boxPosition.x + layout.boxSize.x / 2;
    const float ty = layout.boxPosition.y + 30;
    place(layout.areaPosition, layout.areaSize);
    shape.setFillColor(sf::Color(0, 0, 0, 125));
    box.setPosition(layout.boxPosition);
    box.setSize(layout.boxSize);
    box.setFillColor(sf::Color(255, 255, 255, 255));
    box.setOutlineColor(sf::Color(255, 0, 0, 255));
    box.setOutlineThickness(2);
    title.setup({cx, ty}, {0, 0}, nullptr, model.getFont("UniviaPro-Regular"), 20, sf::Color(0, 0, 0, 255),
                layout.title, true);
    message.setup({cx, ty + 30}, {0, 0}, nullptr, model.getFont("UniviaPro-Book"), 16, layout.messageColour,
                  layout.message, true);
    closeButton.setup(model, {cx - 55, layout.boxPosition.y + layout.boxSize.y - 100}, {110, 51}, "close-button",
                      "close-button", "close-button-hover", "close-button", [] { return true; });
    visible = true;
    focused = true;
}

void UIPopUp::draw(sf::RenderWindow& window)
{
    if (!visible)
        return;
    window.draw(shape);
    window.draw(box);
    title.draw(window);
    message.draw(window);
    closeButton.draw(window);
}

// Clicks outside the close button are swallowed.
void UIPopUp::onClick(sf::Vector2f point)
{
    if (closeButton.contains(point))
        closeButton.onClick(point);
}

void UIPopUp::onHover(sf::Vector2f point)
{
    if (closeButton.contains(point))
        closeButton.onHover(point);
    else
        closeButton.onUnhover(point);
}

UIPopUp makePopUp(const std::string& message, LauncherModel& model)
{
    UIPopUp popUp;
    PopUpLayout layout;
    layout.message = message;
    popUp.layout(model, layout);
    return popUp;
}

std::vector<UIPopUp>& popUpQueue()
{
    static std::vector<UIPopUp> queue;
    return queue;
}

void queuePopUp(const UIPopUp& popUp)
{
    popUpQueue().push_back(popUp);
}

} // namespace CorvaneLauncher
