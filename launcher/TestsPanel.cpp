/*
 * Builds the tests screen: three tab buttons across the top and the three test pages beneath, and
 * forwards the texture refresh to each page. A tab click shows its page through selectChild and
 * releases the other two tabs. The clicked tab latches itself, because its "_on" picture differs
 * from its "_off" one. Each tab's page index must match the order of subPanels.
 */
#include "launcher/TestsPanel.h"

namespace CorvaneLauncher
{

void TestsPanel::build(LauncherModel& store, bool vulkanAvailable)
{
    model = &store;
    setup(store, {400, 150}, {900, 600}, "", false);
    struct Tab
    {
        UIButton* button;
        const char* key;
        float x;
        // The look the tab starts with; only the official tab starts in its "on" picture.
        const char* current;
        size_t page;
    };
    const Tab tabs[] = {{&officialTab, "official", 400, "official_on", 0},
                        {&customTab, "custom", 702, "custom_off", 1},
                        {&experienceTab, "experience", 1004, "experience_off", 2}};
    for (const Tab& tab : tabs)
    {
        const std::string key = tab.key;
        UIButton* self = tab.button;
        const size_t page = tab.page;
        tab.button->setup(store, {tab.x, 150}, {297, 75}, tab.current, key + "_off", key + "_hover", key + "_on",
                          [this, self, page] {
                              selectChild(page);
                              std::vector<UIButton*> others;
                              for (UIButton* button : {&officialTab, &customTab, &experienceTab})
                                  if (button != self)
                                      others.push_back(button);
                              releaseButtons(others);
                              return true;
                          });
        elements.push_back(tab.button);
    }
    // Latching keeps the official tab's pressed look through hovering, since no click has happened
    // yet.
    officialTab.latch();
    officialPage.build(store, vulkanAvailable);
    configurationPage.build(store, vulkanAvailable);
    experiencePage.build(store, vulkanAvailable);
    subPanels = {&officialPage, &configurationPage, &experiencePage};
}

void TestsPanel::refreshTextureCompressions()
{
    officialPage.refreshTextureCompressions();
    configurationPage.refreshTextureCompressions();
    experiencePage.refreshTextureCompressions();
}

} // namespace CorvaneLauncher
