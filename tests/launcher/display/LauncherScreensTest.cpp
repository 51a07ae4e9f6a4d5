// The screens' behaviour behind their pictures: the test pages' choices and what their run buttons
// hand to the runner (a stand-in runner writes its arguments down), and what the results screen shows.
// Textures need the display's graphics context; no window is opened.

#include "launcher/LauncherApp.h"
#include "launcher/LauncherModel.h"
#include "launcher/ResultsPanel.h"
#include "launcher/TestsPanel.h"

#include "support/ShellScript.h"
#include "support/WorkingFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace fs = std::filesystem;

namespace CorvaneLauncher
{
namespace
{

// A working folder with "assets/" and two runners that write their name and arguments, one a line,
// to "arguments".
struct ScreenFolder
{
    ScreenFolder()
    {
        fs::create_directories("assets/vzp");
        fs::create_directories("binaries");
        for (const char* runner : {"binaries/CorvaneGPU_vk", "binaries/CorvaneGPU_gl"})
        {
            writeShellScript(runner, "printf '%s\\n' \"$0\" \"$@\" > arguments\n");
        }
    }

    static std::string runner()
    {
        std::ifstream file("arguments");
        std::string line;
        std::getline(file, line);
        return line;
    }

    // The value that follows the setting's name on the runner's command line.
    static std::string argument(const std::string& name)
    {
        std::ifstream file("arguments");
        for (std::string line; std::getline(file, line);)
            if (line == name && std::getline(file, line))
                return line;
        return "<missing>";
    }

    WorkingFolder working;
};

void click(UIElement& element, sf::Vector2f point)
{
    ASSERT_TRUE(element.contains(point));
    element.onClick(point);
}

// Opens a drop-down and picks the option with the text.
void choose(UIDropdownMenu& menu, const std::string& option)
{
    click(menu, {menu.bounds.left + 5, menu.bounds.top + 5});
    for (UIText& text : menu.options)
        if (text.getString() == option)
        {
            click(menu, {text.bounds.left + 5, text.bounds.top + 5});
            return;
        }
    FAIL() << "no option " << option;
}

TEST(LauncherScreens, WithoutVulkanEveryPageOffersOnlyOpenGLButTheRecordsStartWithVulkan)
{
    ScreenFolder folder;
    LauncherModel model;
    TestsPanel tests;
    tests.build(model, false);
    for (TestPagePanel* page : {static_cast<TestPagePanel*>(&tests.officialPage),
                                static_cast<TestPagePanel*>(&tests.configurationPage),
                                static_cast<TestPagePanel*>(&tests.experiencePage)})
    {
        EXPECT_EQ(page->apiDropdown.getSelected(), "OpenGL");
        EXPECT_EQ(page->apiDropdown.options.size(), 1u);
        EXPECT_EQ(page->launchSettings.api, "Vulkan");
    }
    click(tests.officialPage.runButton, {1040, 650});
    EXPECT_EQ(ScreenFolder::runner(), "binaries/CorvaneGPU_gl");
    EXPECT_EQ(ScreenFolder::argument("TestType"), "OfficialHigh");
}

TEST(LauncherScreens, ChoosingOpenGLRefillsThatPagesTexturesAndOnlyItWarnsOfAnOpenGLOnlyFormat)
{
    ScreenFolder folder;
    LauncherModel model;
    TestsPanel tests;
    tests.build(model, true);
    model.setSupportedFormats({{"OpenGL", {"bc7", "astc", "etc2"}}, {"Vulkan", {"bc7", "etc2"}}});
    model.setOpenGLOnlyFormats({"astc"});
    tests.refreshTextureCompressions();
    EXPECT_EQ(tests.configurationPage.apiDropdown.getSelected(), "Vulkan");
    EXPECT_EQ(tests.configurationPage.textureDropdown.options.size(), 2u);

    choose(tests.configurationPage.apiDropdown, "OpenGL");
    EXPECT_EQ(tests.configurationPage.textureDropdown.options.size(), 3u);
    EXPECT_EQ(tests.officialPage.textureDropdown.options.size(), 2u);
    choose(tests.configurationPage.textureDropdown, "astc");
    EXPECT_TRUE(tests.configurationPage.textureWarning.visible);
    EXPECT_FALSE(tests.officialPage.textureWarning.visible);
    EXPECT_FALSE(tests.experiencePage.textureWarning.visible);
    choose(tests.configurationPage.apiDropdown, "Vulkan");
    EXPECT_FALSE(tests.configurationPage.textureWarning.visible);
}

TEST(LauncherScreens, RunButtonsHandTheRunnerWhatThePagesShow)
{
    ScreenFolder folder;
    LauncherModel model;
    TestsPanel tests;
    tests.build(model, true);

    // Custom, untouched: the resolution the drop-down shows, not the record's default; then medium.
    click(tests.configurationPage.runButton, {1040, 650});
    EXPECT_EQ(ScreenFolder::runner(), "binaries/CorvaneGPU_vk");
    EXPECT_EQ(ScreenFolder::argument("TestType"), "Custom");
    EXPECT_EQ(ScreenFolder::argument("RenderResolution"), "1280x720");
    EXPECT_EQ(ScreenFolder::argument("RenderPipeline"), "highend");
    click(tests.configurationPage.qualityRow, {755, 550});
    choose(tests.configurationPage.resolutionDropdown, "1920x1080");
    click(tests.configurationPage.runButton, {1040, 650});
    EXPECT_EQ(ScreenFolder::argument("RenderResolution"), "1920x1080");
    EXPECT_EQ(ScreenFolder::argument("RenderPipeline"), "lowend");

    // Experience: medium quality and the full-screen switch on, then off again.
    ExperiencedTestPanel& experience = tests.experiencePage;
    click(experience.qualityRow, {755, 508});
    click(experience.fullscreenToggle, {760, 585});
    click(experience.runButton, {990, 650});
    EXPECT_EQ(ScreenFolder::argument("TestType"), "ExperienceMedium");
    EXPECT_EQ(ScreenFolder::argument("Fullscreen"), "true");
    click(experience.fullscreenToggle, {760, 585});
    click(experience.qualityRow, {860, 508});
    click(experience.runButton, {990, 650});
    EXPECT_EQ(ScreenFolder::argument("TestType"), "ExperienceHigh");
    EXPECT_EQ(ScreenFolder::argument("Fullscreen"), "false");
}

ResultEntry customResult(const std::string& score, const std::string& fileName)
{
    ResultEntry entry;
    entry.testType = "Custom";
    entry.score = score;
    entry.api = "Vulkan 1.0";
    entry.testDate = "Sat Dec 12 10:00:00 2026";
    entry.fileName = fileName;
    return entry;
}

TEST(LauncherScreens, ResultsShowCustomScoresWithTheirMarkAndTheNoResultsPictureWhenThereIsNone)
{
    ScreenFolder folder;
    LauncherModel model;
    ResultsPanel results;
    results.build(model);
    results.showLatest();
    EXPECT_TRUE(results.noResultsPage.visible);
    EXPECT_FALSE(results.latestPage.visible);
    EXPECT_TRUE(results.latestTab.latched);

    results.showResult(customResult("2890", "a.json"), true);
    EXPECT_TRUE(results.latestPage.visible);
    EXPECT_FALSE(results.noResultsPage.visible);
    EXPECT_EQ(results.latestPage.scoreValue.getString(), "C2890");
    ASSERT_EQ(results.historyPage.list.lines.size(), 1u);
    EXPECT_EQ(results.historyPage.list.lines[0].rightText.getString(), "C2890");
    EXPECT_EQ(results.historyPage.list.lines[0].middleText.getString(), "Vulkan 1.0");

    ResultEntry official = customResult("3100", "b.json");
    official.testType = "OfficialHigh";
    results.showResult(official, true);
    EXPECT_EQ(results.latestPage.scoreValue.getString(), "3100");
    // Newest on top; deleting the shown result's row leaves the page as it is.
    EXPECT_EQ(results.historyPage.list.lines[1].shape.getPosition().y, 400);
    results.historyPage.list.onClick({464 + 750 - 12, 403 + 12});
    EXPECT_EQ(results.historyPage.list.lines.size(), 1u);
    EXPECT_EQ(results.latestPage.scoreValue.getString(), "3100");
    // A click on the remaining row opens its result.
    results.historyPage.list.onClick({500, 410});
    EXPECT_EQ(results.latestPage.scoreValue.getString(), "C2890");
}

// An empty file, a megabyte of random bytes and damaged ones (a score of 1e300, 600 frame times at the
// limits of 64 bits, which the graph cannot scale) are listed like any unreadable file: the page shows
// no score, no curve and no test details (not the custom test's resolution and quality), and each row's
// delete button removes its own file.
TEST(LauncherScreens, UnreadableAndDamagedResultFilesShowNoDataAndTheirRowsDeleteTheirFiles)
{
    ScreenFolder folder;
    fs::create_directory("results");
    std::string limits = "9223372036854775807";
    for (int i = 1; i < 600; ++i)
        limits += i % 2 ? ", -9223372036854775808" : ", 9223372036854775807";
    std::mt19937 random(41);
    std::string garbage(1 << 20, '\0');
    for (char& byte : garbage)
        byte = static_cast<char>(random());
    const std::pair<const char*, std::string> files[] = {
        {"empty.json", ""},
        {"garbage.json", garbage},
        {"score.json", R"({"result": {"score": 1e300, "testDate": "Sat Dec 12 10:00:00 2026"}})"},
        {"frames.json",
         R"({"frames": {"count": 600, "frameTimes": [)" + limits + R"(]}, "result": {"score": 1}})"},
    };
    for (const auto& [name, content] : files)
        std::ofstream(std::string("results/") + name, std::ios::binary) << content;

    LauncherModel model;
    ResultsPanel results;
    results.build(model);
    ASSERT_EQ(results.historyPage.list.lines.size(), std::size(files));
    for (size_t row = 0; row < std::size(files); ++row)
    {
        SCOPED_TRACE(row);
        results.historyPage.list.onClick({500, 410 + 31.0f * static_cast<float>(row)});
        EXPECT_TRUE(results.latestPage.visible);
        EXPECT_EQ(results.latestPage.scoreValue.getString(), "");
        for (const UIText& value : results.latestPage.detailValues) // date, resolution, quality, API, ...
            EXPECT_EQ(value.getString(), "");
        EXPECT_TRUE(results.latestPage.graph.averageLine.empty());
        EXPECT_EQ(results.historyPage.list.lines[row].rightText.getString(), "");
    }

    // Newest on top: the top row's delete button, once a row, removes every file without a word.
    testing::internal::CaptureStderr();
    for (size_t row = 0; row < std::size(files); ++row)
        results.historyPage.list.onClick({464 + 750 - 12, 403 + 12});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(results.historyPage.list.lines.empty());
    EXPECT_TRUE(model.getHistory().empty());
    EXPECT_TRUE(fs::is_empty("results"));
}

TEST(LauncherScreens, PopUpsQueuedInOneFrameAreShownNewestFirstAndTakeEveryClickUntilClosed)
{
    ScreenFolder folder;
    LauncherApp app(1400, 900, "Corvane Launcher"); // the window is not opened
    app.mainPanel.build(app.model);
    int menuClicks = 0;
    UIButton menuButton;
    menuButton.setup(app.model, {0, 274}, {300, 63}, "m", "m", "m", "m", [&] { return ++menuClicks > 0; });
    UIPanel menu;
    menu.setup(app.model, {0, 0}, {300, 900}, "", true);
    menu.elements.push_back(&menuButton);
    app.mainPanel.subPanels.push_back(&menu);

    queuePopUp(makePopUp("first", app.model));
    queuePopUp(makePopUp("second", app.model));
    app.update();
    EXPECT_TRUE(popUpQueue().empty());
    ASSERT_EQ(app.mainPanel.elements.size(), 2u);
    const auto topMessage = [&] { return static_cast<UIPopUp*>(app.mainPanel.elements.back())->message.getString(); };
    EXPECT_EQ(topMessage(), "first"); // "second" was handed over first, so "first" lies on top

    app.mainPanel.onClick({150, 300}); // a menu button under the dimmed area
    EXPECT_EQ(menuClicks, 0);
    app.mainPanel.onClick({700, 525}); // the close button
    ASSERT_EQ(app.mainPanel.elements.size(), 1u);
    EXPECT_EQ(topMessage(), "second");
    app.mainPanel.onClick({700, 525});
    EXPECT_TRUE(app.mainPanel.elements.empty());
    app.mainPanel.onClick({150, 300});
    EXPECT_EQ(menuClicks, 1);
}

} // namespace
} // namespace CorvaneLauncher
