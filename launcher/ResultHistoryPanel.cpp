/*
 * Builds the history tab of the results screen: headings plus a score list, one row per result.
 * build must run before addEntry, since addEntry uses the stored model; each added row is placed
 * below the rows already in the list, carries the entry's file name for its delete button, and
 * calls the given function when selected.
 */
#include "launcher/ResultHistoryPanel.h"

#include "launcher/ScreenText.h"

namespace CorvaneLauncher
{

namespace
{
// Geometry shared by the list and its rows, in window pixels.
constexpr float kListLeft = 464, kListTop = 400, kRowWidth = 750, kRowHeight = 31;
}

void ResultHistoryPanel::build(LauncherModel& store)
{
    model = &store;
    setup(store, {400, 225}, {900, 545}, "results-history-bg", false);
    addText(*this, title, store, {474, 287}, kRegular, 27, kDarkText, "History");
    addText(*this, dateHead, store, {474, 368}, kBook, 18, kGreyText, "Test Date");
    addText(*this, apiHead, store, {774, 368}, kBook, 18, kGreyText, "Graphics Api");
    addText(*this, scoreHead, store, {1024, 368}, kBook, 18, kGreyText, "Score");
    // Emptying the list first lets build run again without keeping old rows.
    list.lines.clear();
    list.setup({kListLeft, kListTop}, {kRowWidth, kRowHeight}, true);
    elements.push_back(&list);
}

void ResultHistoryPanel::addEntry(const ResultEntry& entry, std::function<void()> select)
{
    UIScoreLineDesc description;
    // Row n sits at 400 + n × 31; e.g. the third row (n = 2) starts at 462.
    description.position = {kListLeft, kListTop + static_cast<float>(list.lines.size()) * kRowHeight};
    description.size = {kRowWidth, kRowHeight};
    description.deleteButtonSize = {24, 24};
    description.rowTexture = "history-item";
    description.rowHoverTexture = "history-item-hover";
    description.deleteTexture = "history-delete";
    description.deleteHoverTexture = "history-delete-hover";
    description.fontName = kMedium;
    description.characterSize = 13;
    description.leftText = entry.testDate;
    // Custom runs show their score with a leading "C".
    description.rightText = shownScore(entry.testType, entry.score);
    description.middleText = entry.api;
    // The delete button removes the file by this name, so it must be the file's own name.
    description.fileName = entry.fileName;
    description.onSelect = std::move(select);
    UIScoreLine line;
    line.setup(*model, description);
    list.addLine(line);
    // Laid out again after each addition so every row takes its place.
    list.layoutLines();
}

} // namespace CorvaneLauncher
