#pragma once

#include "launcher/UIElement.h"

#include <string>
#include <vector>

namespace CorvaneLauncher
{

class LauncherModel;

// The container of every screen, tab page and of the window itself: a background, the elements it
// hit-tests (last drawn, first tested) and sub-panels it passes what no element took. It owns
// neither: they are members of the screens that built it.
class UIPanel : public UIElement
{
  public:
    // Empties both lists; an empty background name leaves the panel transparent.
    void setup(LauncherModel& model, sf::Vector2f position, sf::Vector2f size, const std::string& backgroundTexture,
               bool visibleAfterSetup);

    void draw(sf::RenderWindow& window) override;
    void onClick(sf::Vector2f point) override;
    void onHover(sf::Vector2f) override {}
    void onUnhover(sf::Vector2f) override {}
    virtual void onMouseMove(sf::Vector2f point);

    // Only sub-panel index stays visible; an index out of range changes nothing.
    void selectChild(size_t index);

    std::vector<UIPanel*> subPanels;
    std::vector<UIElement*> elements;

  protected:
    // Draws the visible elements; a focused one moves to the end of the list, so it is drawn on top
    // (an open drop-down covers what lies below it).
    void drawElements(sf::RenderWindow& window);
};

} // namespace CorvaneLauncher
