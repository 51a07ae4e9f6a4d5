/*
 * Root panel that holds the background, its sub-panels and the pop-ups; build resets it, draw
 * paints the background, then each visible sub-panel, then the panel's own elements, so pop-ups
 * pushed into elements cover the screens.
 */
#include "launcher/MainPanel.h"

namespace CorvaneLauncher
{

void MainPanel::build(LauncherModel& model)
{
    // Clearing first lets build run again without listing anything twice.
    elements.clear();
    subPanels.clear();
    popUps.clear();
    setup(model, {0, 0}, {1400, 900}, "main-bg", true);
}

void MainPanel::draw(sf::RenderWindow& window)
{
    if (!visible)
        return;
    window.draw(shape);
    for (UIPanel* panel : subPanels)
        if (panel->visible)
            panel->draw(window);
    drawElements(window);
}

void MainPanel::showPopUp(const UIPopUp& popUp)
{
    UIPopUp& stored = popUps.emplace_back(popUp);
    // Pops the last listed element, which is this pop-up only while nothing was pushed after it;
    // the stored copy stays in popUps.
    stored.closeButton.callback = [this] {
        if (!elements.empty())
            elements.pop_back();
        return true;
    };
    elements.push_back(&stored);
}

} // namespace CorvaneLauncher
