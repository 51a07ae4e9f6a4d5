#pragma once

#include "launcher/UIButton.h"
#include "launcher/UIText.h"

#include <functional>
#include <string>

namespace CorvaneLauncher
{

class LauncherModel;

// What a history row is built from.
struct UIScoreLineDesc
{
    sf::Vector2f position;
    sf::Vector2f size;             // the whole row, delete button included
    sf::Vector2f deleteButtonSize;
    std::string rowTexture;
    std::string rowHoverTexture;
    std::string deleteTexture;
    std::string deleteHoverTexture;
    std::string fontName;
    unsigned characterSize = 13;
    std::string leftText;
    std::string rightText;
    std::string middleText;
    std::string fileName; // the result file the delete button removes
    std::function<void()> onSelect;
};

// One row of the result history: three texts, a click on the row opens the result, the delete button at
// its right end (outside the row's own hit rectangle) removes the result file.
class UIScoreLine : public UIElement
{
  public:
    void setup(LauncherModel& model, const UIScoreLineDesc& description);
    void setPosition(sf::Vector2f position);
    virtual void setTexts(const std::string& left, const std::string& middle, const std::string& right);

    void draw(sf::RenderWindow& window) override;
    void onClick(sf::Vector2f point) override;
    void onHover(sf::Vector2f point) override;
    void onUnhover(sf::Vector2f point) override;

    std::function<void()> onSelect;
    bool deleteRequested = false;
    sf::Sprite currentBackground;
    sf::Sprite normalBackground;
    sf::Sprite hoverBackground;
    UIText leftText;
    UIText rightText;
    UIText middleText;
    UIButton deleteButton;
};

} // namespace CorvaneLauncher
