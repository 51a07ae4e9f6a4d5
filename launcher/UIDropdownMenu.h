#pragma once

#include "launcher/UIButton.h"
#include "launcher/UIText.h"

#include <functional>
#include <string>
#include <vector>

namespace CorvaneLauncher
{

class LauncherModel;

// A drop-down list: a box showing the choice with an arrow beside it; a click on either opens or
// closes the list of options below; picking one shows it in the box. While open, the options lie
// inside the widget's hit rectangle so that its panel passes their clicks on.
class UIDropdownMenu : public UIElement
{
  public:
    // Nothing when there are no options. size is the box without its 20-pixel arrow.
    void setup(LauncherModel& model, sf::Vector2f position, sf::Vector2f size, const std::vector<std::string>& optionTexts,
               const std::string& backgroundTexture, const std::string& fontName, unsigned characterSize,
               sf::Color colour, std::function<void()>&& select);
    // New options below the box (closed); the box shows the first.
    void setOptions(const std::vector<std::string>& optionTexts, const sf::Font& font);
    std::string getSelected() const { return selectedText.getString(); }
    // The box shows the string, centred on its picture (the options do not change).
    void showInBox(const std::string& string);

    void draw(sf::RenderWindow& window) override;
    void onClick(sf::Vector2f point) override;
    void onHover(sf::Vector2f point) override;
    void onUnhover(sf::Vector2f point) override;

    std::function<void()> onSelect;
    UIText selectedText;
    bool open = false;
    std::vector<UIText> options;
    UIButton arrowButton;

  private:
    float boxWidth = 0;
};

} // namespace CorvaneLauncher
