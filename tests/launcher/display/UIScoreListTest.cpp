// The history list: newest row on top, eight rows shown, rows beyond them out of view until a row
// above is removed; a row's delete button removes its result file and its row.

#include "launcher/LauncherModel.h"
#include "launcher/UIScoreList.h"

#include "support/WorkingFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace CorvaneLauncher
{
namespace
{

// Screen position of the list's top-left corner and the height of one row, in pixels.
constexpr float kTop = 400, kLeft = 464, kRow = 31;

// Places the row rowsBefore rows below kTop, which is where an appended row sits before
// layoutLines. None of the named textures or the font are loaded, so the model supplies empty
// ones. A click on the row records its name in selected.
UIScoreLine makeRow(LauncherModel& model, const std::string& name, size_t rowsBefore, std::vector<std::string>* selected)
{
    UIScoreLineDesc description;
    description.position = {kLeft, kTop + static_cast<float>(rowsBefore) * kRow};
    description.size = {750, kRow};
    description.deleteButtonSize = {24, 24};
    description.rowTexture = "history-item";
    description.rowHoverTexture = "history-item-hover";
    description.deleteTexture = "history-delete";
    description.deleteHoverTexture = "history-delete-hover";
    description.fontName = "UniviaPro-Medium";
    description.leftText = name;
    description.fileName = name;
    description.onSelect = [selected, name] { selected->push_back(name); };
    UIScoreLine line;
    line.setup(model, description);
    return line;
}

struct HistoryList
{
    // Each row is laid out right after it is added, so the last one added ends up on top.
    explicit HistoryList(size_t rows)
    {
        list.setup({kLeft, kTop}, {750, kRow}, true);
        for (size_t i = 0; i < rows; ++i)
        {
            list.addLine(makeRow(model, "r" + std::to_string(i) + ".json", list.lines.size(), &selected));
            list.layoutLines();
        }
    }
    // The row's index in the list whose left text is name.
    float topOf(const std::string& name) const
    {
        // Returns the y of the first row whose left text equals name, or -1 when no row carries
        // it.
        for (const UIScoreLine& line : list.lines)
            if (line.leftText.getString() == name)
                return line.shape.getPosition().y;
        return -1;
    }

    LauncherModel model;
    std::vector<std::string> selected;
    UIScoreList list;
};

TEST(UIScoreList, NewestRowOnTopAndTheNinthRowPushesTheOldestOutOfView)
{
    HistoryList history(8);
    EXPECT_EQ(history.topOf("r7.json"), kTop);
    // Eight rows: r0 is the oldest and sits at 400 + 7 × 31 = 617.
    EXPECT_EQ(history.topOf("r0.json"), kTop + 7 * kRow);
    EXPECT_EQ(history.list.bounds.height, 8 * kRow);

    history.list.addLine(makeRow(history.model, "r8.json", 8, &history.selected));
    // addLine keeps the position makeRow gave, 400 + 8 × 31 = 648, until layoutLines runs.
    EXPECT_EQ(history.topOf("r8.json"), kTop + 8 * kRow); // not laid out by the ninth addLine
    history.list.layoutLines();
    EXPECT_EQ(history.topOf("r8.json"), kTop);
    EXPECT_EQ(history.topOf("r0.json"), kTop + 8 * kRow);
    // Only eight rows are shown, so the height stays 8 × 31 = 248 with nine rows.
    EXPECT_EQ(history.list.bounds.height, 8 * kRow);
    // y = 400 + 248 + 5 = 653 lies below the visible rows, so r0 at 648 cannot be hit.
    EXPECT_FALSE(history.list.contains({kLeft + 10, kTop + 8 * kRow + 5})); // out of view, out of reach

    history.list.removeLine(3);
    // After one row is removed, r0 moves up into the eighth visible slot at 617.
    EXPECT_EQ(history.topOf("r0.json"), kTop + 7 * kRow);
    history.list.removeLine(-1);
    history.list.removeLine(100);
    // Indices outside 0..8 are ignored, so only the removal of index 3 counted: 9 − 1 = 8.
    EXPECT_EQ(history.list.lines.size(), 8u);
}

TEST(UIScoreList, ARowClickSelectsItsResultAndTheDeleteButtonRemovesFileAndRowWithoutSelecting)
{
    WorkingFolder working;
    std::filesystem::create_directory("results");
    HistoryList history(3);
    for (const char* name : {"r0.json", "r1.json", "r2.json"})
        std::ofstream(std::string("results/") + name) << "{}";

    // y = 400 + 31 + 5 = 436 falls in the second row, which is r1 because the newest row is on
    // top.
    history.list.onClick({kLeft + 100, kTop + kRow + 5}); // the second row from the top: r1
    EXPECT_EQ(history.selected, std::vector<std::string>{"r1.json"});

    // x = 464 + 750 − 12 = 1202 is the middle of the 24-pixel delete button at the top row's right
    // end.
    history.list.onClick({kLeft + 750 - 12, kTop + 5}); // the top row's delete button: r2
    EXPECT_EQ(history.selected, std::vector<std::string>{"r1.json"});
    EXPECT_FALSE(std::filesystem::exists("results/r2.json"));
    EXPECT_TRUE(std::filesystem::exists("results/r1.json"));
    ASSERT_EQ(history.list.lines.size(), 2u);
    EXPECT_EQ(history.topOf("r1.json"), kTop);
    // Two rows remain: 2 × 31 = 62.
    EXPECT_EQ(history.list.bounds.height, 2 * kRow);
}

TEST(UIScoreLine, MovingARowMovesItsTextsAndDeleteButton)
{
    LauncherModel model;
    std::vector<std::string> selected;
    UIScoreLine line = makeRow(model, "a.json", 0, &selected);
    // The row's own clickable width leaves out the 24-pixel delete button: 750 − 24 = 726.
    EXPECT_EQ(line.bounds.width, 750 - 24);
    line.setPosition({kLeft, 500});
    // The texts keep fixed offsets from the row's corner: +12, +310 and +560 across, +8 down.
    EXPECT_EQ(line.leftText.text.getPosition(), sf::Vector2f(kLeft + 12, 508));
    EXPECT_EQ(line.middleText.shape.getPosition(), sf::Vector2f(kLeft + 310, 508));
    EXPECT_EQ(line.rightText.text.getPosition(), sf::Vector2f(kLeft + 560, 508));
    // The 24-pixel button sits 3 pixels below the top of the 31-pixel row.
    EXPECT_EQ(line.deleteButton.bounds.top, 503);
    EXPECT_EQ(line.deleteButton.currentSprite.getPosition(), sf::Vector2f(kLeft + 750 - 24, 503));
}

} // namespace
} // namespace CorvaneLauncher
