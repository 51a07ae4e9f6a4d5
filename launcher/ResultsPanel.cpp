/*
 * Runs the results screen: two tabs over four pages, exactly one page visible at a time. build
 * wires the tabs, builds the pages and fills the history from disk. showResult puts an entry on
 * the result and hardware pages and switches to the latest tab; showLatest does this for the
 * newest stored result or shows the no-results picture. Each switch releases both tabs and latches
 * one, so the tab shown as pressed matches the visible page.
 */
#include "launcher/ResultsPanel.h"

#include "launcher/LauncherModel.h"

namespace CorvaneLauncher
{

void ResultsPanel::build(LauncherModel& store)
{
    model = &store;
    // No background texture: the pages draw their own.
    setup(store, {400, 150}, {900, 600}, "", false);
    latestTab.setup(store, {400, 150}, {599, 75}, "latest_result_on", "latest_result_off", "latest_result_hover",
                    "latest_result_on", [this] {
                        showLatest();
                        return true;
                    });
    // Starts on the latest tab, matching the menu's showLatest on entry.
    latestTab.latch();
    historyTab.setup(store, {1003, 150}, {298, 75}, "history_off", "history_off", "history_hover", "history_on", [this] {
        releaseButtons({&latestTab, &historyTab});
        historyTab.latch();
        noResultsPage.visible = false;
        latestPage.visible = false;
        hardwarePage.visible = false;
        historyPage.visible = true;
        return true;
    });
    elements = {&latestTab, &historyTab};

    // The result and hardware pages are built with references to each other.
    historyPage.build(store);
    latestPage.build(store, hardwarePage);
    hardwarePage.build(store, latestPage);
    noResultsPage.setup(store, {400, 225}, {900, 545}, "no-results", false);
    subPanels = {&historyPage, &latestPage, &hardwarePage, &noResultsPage};
    // Loads the results folder once per build; the pages must exist first, since rows are added to
    // historyPage.
    fillHistory();
}

std::function<void()> ResultsPanel::selectFunction(const ResultEntry& entry)
{
    // The entry is captured by copy, so a row keeps showing the values it was made with even if
    // the model's history changes.
    return [this, entry] { showResult(entry, false); };
}

void ResultsPanel::fillHistory()
{
    model->loadHistory();
    // Appends rows and never clears them; only historyPage.build empties the list.
    for (const auto& [key, entry] : model->getHistory())
        historyPage.addEntry(entry, selectFunction(entry));
}

void ResultsPanel::showLatest()
{
    // Both the model's history and the shown list must be non-empty; otherwise the picture stands
    // in.
    if (!model->getHistory().empty() && !historyPage.list.lines.empty())
    {
        // The map's last entry is its newest result, since the history is kept oldest first.
        showResult(std::prev(model->getHistory().end())->second, false);
        noResultsPage.visible = false;
        return;
    }
    releaseButtons({&latestTab, &historyTab});
    latestTab.latch();
    noResultsPage.visible = true;
    latestPage.visible = false;
    historyPage.visible = false;
    hardwarePage.visible = false;
}

void ResultsPanel::showResult(const ResultEntry& entry, bool addToHistory)
{
    // Only new runs are listed here; rows from fillHistory already exist.
    if (addToHistory)
        historyPage.addEntry(entry, selectFunction(entry));
    latestPage.showEntry(entry);
    hardwarePage.showEntry(entry);
    releaseButtons({&latestTab, &historyTab});
    latestTab.latch();
    latestPage.visible = true;
    // Always opens on the result page, not the hardware page.
    hardwarePage.visible = false;
    historyPage.visible = false;
    noResultsPage.visible = false;
}

} // namespace CorvaneLauncher
