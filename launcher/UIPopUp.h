#pragma once

#include "launcher/UIButton.h"
#include "launcher/UIText.h"

#include <SFML/Graphics/Color.hpp>
#include <string>
#include <vector>

namespace CorvaneLauncher
{

class LauncherModel;

// Where a pop-up's parts go.
struct PopUpLayout
{
    sf::Vector2f areaPosition{0, 0};
    sf::Vector2f areaSize{1400, 900};
    sf::Vector2f boxPosition{450, 300};
    sf::Vector2f boxSize{500, 300};
    sf::Color messageColour{0, 0, 0, 255};
    std::string title = "ATTENTION!";
    std::string message;
};

// A modal message: a dimming rectangle over the whole window (its hit rectangle, so it takes every
// click while shown), a white box with a title, the message and a close button. Copied by value.
class UIPopUp : public UIElement
{
  public:
    void layout(LauncherModel& model, const PopUpLayout& layout);

    void draw(sf::RenderWindow& window) override;
    void onClick(sf::Vector2f point) override;
    void onHover(sf::Vector2f point) override;
    void onUnhover(sf::Vector2f) override {}

    sf::RectangleShape box;
    UIText message;
    UIText title;
    UIButton closeButton;
};

// A pop-up of the standard layout with the message.
UIPopUp makePopUp(const std::string& message, LauncherModel& model);
// The process-wide queue of pop-ups to show, used as a stack; the application drains it every frame.
std::vector<UIPopUp>& popUpQueue();
void queuePopUp(const UIPopUp& popUp);

} // namespace CorvaneLauncher
