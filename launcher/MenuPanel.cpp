/*
 * Builds the left menu strip and switches screens. Each screen button's callback calls showScreen
 * with its index, which latches that button and makes the sub-panel at the same index the visible
 * one. Build fills menuButtons and subPanels in matching order, so index 0 to 3 pairs a button
 * with tests, results, about and hardware; the exit button sits at index 4 in menuButtons but has
 * no screen.
 */
#include "launcher/MenuPanel.h"

#include "launcher/AboutPanel.h"
#include "launcher/HardwareInfoPanel.h"
#include "launcher/ResultsPanel.h"
#include "launcher/TestsPanel.h"

namespace CorvaneLauncher
{

void MenuPanel::showScreen(size_t index)
{
    // An index past the four screens, such as the exit button's 4, changes nothing.
    if (subPanels.size() <= index)
        return;
    if (menuButtons.size() > index)
    {
        // Releasing every button first leaves exactly one latched.
        releaseButtons(menuButtons);
        menuButtons[index]->latch();
    }
    selectChild(index);
}

void MenuPanel::build(LauncherModel& model, TestsPanel& tests, ResultsPanel& results, AboutPanel& about,
                      HardwareInfoPanel& hardware, sf::RenderWindow& launcherWindow)
{
    elements.clear();
    subPanels.clear();
    menuButtons.clear();
    window = &launcherWindow;
    setup(model, {0, 0}, {300, 900}, "left-menu-bg", true);

    struct Entry
    {
        UIButton* button;
        const char* key;
        float y;
        std::function<bool()> action;
    };
    // Captured as a pointer so the lambda can call showLatest after build returns.
    ResultsPanel* resultsScreen = &results;
    Entry entries[] = {
        {&testsButton, "tests", 274, [this] { showScreen(0); return true; }},
        {&resultsButton, "results", 338, [this, resultsScreen] {
             showScreen(1);
             resultsScreen->showLatest();
             return true;
         }},
        {&aboutButton, "about", 402, [this] { showScreen(2); return true; }},
        {&hardwareButton, "hwinfo", 465, [this] { showScreen(3); return true; }},
        {&exitButton, "exit", 528, [this] { window->close(); return true; }},
    };
    // Texture names come from the key, e.g. "results" gives "leftmenu-results-off", "-hover" and
    // "-active".
    for (Entry& entry : entries)
    {
        const std::string name = std::string("leftmenu-") + entry.key;
        entry.button->setup(model, {0, entry.y}, {300, 63}, name + "-off", name + "-off", name + "-hover",
                            name + "-active", std::move(entry.action));
        elements.push_back(entry.button);
        menuButtons.push_back(entry.button);
    }
    // Order must match the indices used in the callbacks above.
    subPanels = {&tests, &results, &about, &hardware};
}

} // namespace CorvaneLauncher
