#pragma once

#include "launcher/UIPanel.h"
#include "launcher/UIPopUp.h"

#include <list>

namespace CorvaneLauncher
{

// The window's root: its background, the menu as its only sub-panel, and the pop-ups shown above
// everything (drawn after the menu, so they cover the screens; their rectangle takes every click).
class MainPanel : public UIPanel
{
  public:
    void build(LauncherModel& model);
    void draw(sf::RenderWindow& window) override;
    // Lists a copy of the pop-up on top; its close button removes the topmost pop-up.
    void showPopUp(const UIPopUp& popUp);

    // Listed pop-ups point into this store, whose entries never move.
    std::list<UIPopUp> popUps;
};

} // namespace CorvaneLauncher
