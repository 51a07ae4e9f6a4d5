// The launcher used as a person would: menu entries, a custom run on the real Vulkan runner, the
// history's delete button, the pop-up of a run that leaves no result, and a start without a display.
// Every screen is checked against the pictures it must show and saved under tests/launcher-screens of
// the build folder.

#include "tests/launcher/e2e/LauncherSession.h"
#include "support/ShellScript.h"

#include "launcher/ResultFileReader.h"

#include <fstream>
#include <sstream>
#include <gtest/gtest.h>

namespace e2e
{
namespace
{

// Menu buttons: (y of the button, its picture key); a click lands in the middle of the button.
struct MenuEntry
{
    const char* key;
    int y;
};
constexpr MenuEntry kTests{"tests", 274}, kResults{"results", 338}, kAbout{"about", 402}, kHardware{"hwinfo", 465};

// The first screen: the sanitized launcher loading its pictures and fonts on a busy machine can take
// far longer than a screen change.
constexpr std::chrono::seconds kStartUp(120);

bool shows(const Screenshot& shot, const std::string& picture, unsigned x, unsigned y, double share = 0.99)
{
    return matchOfPicture(shot, LauncherSession::picture(picture), x, y) >= share;
}

bool menuShows(const Screenshot& shot, const MenuEntry& entry)
{
    return shows(shot, std::string("leftmenu-") + entry.key + "-active", 0, static_cast<unsigned>(entry.y));
}

void openMenu(LauncherSession& session, const MenuEntry& entry)
{
    session.click(150, entry.y + 31);
}

size_t resultFiles(const fs::path& folder)
{
    size_t count = 0;
    if (fs::exists(folder / "results"))
        for (const auto& file : fs::directory_iterator(folder / "results"))
            count += file.path().extension() == ".json";
    return count;
}

// The share of the window's lowest 30 rows that show the backgrounds drawn there: the menu's left of
// x 300, the main one beside it.
double bottomRowsMatch(const Screenshot& shot)
{
    sf::Image menu, main;
    if (shot.height != 900 || !menu.loadFromFile(LauncherSession::picture("left-menu-bg").string()) ||
        !main.loadFromFile(LauncherSession::picture("main-bg").string()))
        return 0;
    size_t pixels = 0, matching = 0;
    for (unsigned y = 870; y < 900; ++y)
        for (unsigned x = 0; x < shot.width; ++x)
        {
            const sf::Color c = x < 300 ? menu.getPixel(x, y) : main.getPixel(x, y);
            const Rgb s = shot.at(x, y);
            ++pixels;
            matching += std::abs(s.r - c.r) <= 6 && std::abs(s.g - c.g) <= 6 && std::abs(s.b - c.b) <= 6;
        }
    return static_cast<double>(matching) / static_cast<double>(pixels);
}

TEST(LauncherEndToEnd, EveryMenuEntryShowsItsScreen)
{
    LauncherSession session;
    ASSERT_TRUE(session.started()) << session.launcherLog();

    // Start-up: the tests screen with the official test's tab pressed.
    Screenshot shot = session.waitFor([](const Screenshot& s) { return menuShows(s, kTests); }, kStartUp);
    EXPECT_TRUE(menuShows(shot, kTests));
    // The launcher places its window centred on the 1920 x 1080 screen, wholly on it: the screenshot
    // (which X gives only of a window the screen shows whole) is all 1400 x 900, down to its lowest rows.
    EXPECT_EQ(session.position(), std::make_pair(260, 90));
    EXPECT_EQ(shot.width, 1400u);
    EXPECT_EQ(shot.height, 900u);
    EXPECT_GT(bottomRowsMatch(shot), 0.99);
    EXPECT_TRUE(shows(shot, "official_on", 400, 150));
    EXPECT_TRUE(shows(shot, "custom_off", 702, 150));
    EXPECT_TRUE(shows(shot, "button-run-official", 1035, 644));
    LauncherSession::save(shot, "tests-official");

    session.click(850, 187);
    shot = session.waitFor([](const Screenshot& s) { return shows(s, "custom_on", 702, 150); });
    EXPECT_TRUE(shows(shot, "custom_on", 702, 150));
    EXPECT_TRUE(shows(shot, "official_off", 400, 150));
    EXPECT_TRUE(shows(shot, "radio-high-on", 856, 544));
    EXPECT_TRUE(shows(shot, "button-run-custom", 1035, 644));
    LauncherSession::save(shot, "tests-custom");

    session.click(1152, 187);
    shot = session.waitFor([](const Screenshot& s) { return shows(s, "experience_on", 1004, 150); });
    EXPECT_TRUE(shows(shot, "toggle-off", 749, 576));
    EXPECT_TRUE(shows(shot, "button-run-experience", 985, 644));
    LauncherSession::save(shot, "tests-experience");

    // No result yet: the latest-result tab shows the "no results" picture over the whole page.
    openMenu(session, kResults);
    shot = session.waitFor([](const Screenshot& s) { return menuShows(s, kResults); });
    EXPECT_TRUE(menuShows(shot, kResults));
    EXPECT_FALSE(menuShows(shot, kTests));
    EXPECT_TRUE(shows(shot, "latest_result_on", 400, 150));
    EXPECT_TRUE(shows(shot, "no-results", 400, 225));
    LauncherSession::save(shot, "results-empty");

    openMenu(session, kAbout);
    shot = session.waitFor([](const Screenshot& s) { return menuShows(s, kAbout); });
    EXPECT_TRUE(shows(shot, "about-corvane", 807, 550));
    EXPECT_TRUE(shows(shot, "button-corvanecom", 701, 650));
    LauncherSession::save(shot, "about");

    // The hardware screen: its rows are filled once the background task is done; the dark values
    // then reach well past where "No data available" ends.
    openMenu(session, kHardware);
    shot = session.waitFor([](const Screenshot& s) {
        return menuShows(s, kHardware) && countColour(s, 656, 283, 640, 120, {34, 34, 34}, 40) > 400;
    });
    EXPECT_TRUE(menuShows(shot, kHardware));
    EXPECT_GT(countColour(shot, 656, 283, 640, 120, {34, 34, 34}, 40), 400u);
    LauncherSession::save(shot, "hardware");

    openMenu(session, kTests);
    shot = session.waitFor([](const Screenshot& s) { return menuShows(s, kTests); });
    EXPECT_TRUE(shows(shot, "experience_on", 1004, 150)); // the screen keeps its tab
}

TEST(LauncherEndToEnd, ACustomRunShowsItsScoreAndGraphAndItsHistoryRowDeletesItsFile)
{
    LauncherSession session;
    ASSERT_TRUE(session.started()) << session.launcherLog();
    session.waitFor([](const Screenshot& s) { return menuShows(s, kTests); }, kStartUp);

    // Custom test at the resolution the drop-down shows (1280x720) and medium quality (the low-end
    // chain, which draws the scene fast enough on a software device); the window blocks while it runs.
    // The runner renders the frames at 160x90, about a third of the run's time on lavapipe: it is
    // started through a script that appends the setting to the launcher's command line, where the last
    // one wins. The result file, and so the results screen, then says 160x90.
    const fs::path runner = session.folder() / "binaries/CorvaneGPU_vk";
    const fs::path realRunner = fs::read_symlink(runner);
    fs::remove(runner);
    std::ostringstream body;
    body << "exec " << realRunner << " \"$@\" RenderResolution 160x90\n";
    writeShellScript(runner, body.str());
    session.click(850, 187);
    session.waitFor([](const Screenshot& s) { return shows(s, "custom_on", 702, 150); });
    session.click(755, 550);
    session.click(1143, 672);
    Screenshot shot = session.waitFor([](const Screenshot& s) { return menuShows(s, kResults); },
                                      std::chrono::seconds(300));
    ASSERT_TRUE(menuShows(shot, kResults)) << session.launcherLog();
    ASSERT_EQ(resultFiles(session.folder()), 1u);
    const fs::path result = fs::directory_iterator(session.folder() / "results")->path();
    EXPECT_EQ(CorvaneLauncher::readResultFile(result.string()).settings.resolution, "160x90");
    EXPECT_TRUE(shows(shot, "latest_result_on", 400, 150));
    // The score, right-aligned at x 812, in dark text; the frame-time curve in its orange-red and
    // the average line in blue inside the graph's 338 x 126 rectangle at (475, 537).
    EXPECT_GT(countColour(shot, 600, 345, 212, 60, {34, 34, 34}, 30), 300u);
    EXPECT_EQ(countColour(shot, 816, 345, 60, 60, {34, 34, 34}, 30), 0u);
    EXPECT_GT(countColour(shot, 475, 537, 338, 127, {218, 54, 16}, 40), 300u);
    // The average line is one pixel high and smoothed: a lighter blue across most of the width.
    EXPECT_GT(countColour(shot, 475, 537, 338, 127, {110, 140, 230}, 60), 150u);
    LauncherSession::save(shot, "results-latest");

    // Page 2: the run's hardware, where page 1 has no dark text (the memory row's value).
    const auto hardwareRows = [](const Screenshot& s) { return countColour(s, 656, 415, 400, 30, {34, 34, 34}, 40); };
    EXPECT_EQ(hardwareRows(shot), 0u);
    session.click(915 + 10, 707 + 10);
    shot = session.waitFor([&](const Screenshot& s) { return hardwareRows(s) > 50; });
    EXPECT_GT(hardwareRows(shot), 50u);
    LauncherSession::save(shot, "results-hardware");

    // History: one row; its delete button removes the file and the row.
    session.click(1152, 187);
    shot = session.waitFor([](const Screenshot& s) { return shows(s, "history_on", 1003, 150); });
    EXPECT_TRUE(shows(shot, "history_on", 1003, 150));
    EXPECT_TRUE(shows(shot, "history-delete", 464 + 750 - 24, 403, 0.95));
    EXPECT_GT(countColour(shot, 476, 400, 700, 31, {77, 77, 77}, 30), 50u);
    LauncherSession::save(shot, "results-history");

    session.click(464 + 750 - 12, 403 + 12);
    shot = session.waitFor([](const Screenshot& s) { return countColour(s, 476, 400, 700, 31, {77, 77, 77}, 30) == 0; });
    EXPECT_EQ(countColour(shot, 476, 400, 700, 31, {77, 77, 77}, 30), 0u);
    EXPECT_EQ(resultFiles(session.folder()), 0u);
}

TEST(LauncherEndToEnd, ARunThatWritesNoFileShowsTheFailurePopUp)
{
    LauncherSession session;
    ASSERT_TRUE(session.started()) << session.launcherLog();
    // A runner that ends at once without writing anything.
    fs::remove(session.folder() / "binaries/CorvaneGPU_vk");
    fs::create_symlink("/bin/true", session.folder() / "binaries/CorvaneGPU_vk");
    session.waitFor([](const Screenshot& s) { return menuShows(s, kTests); }, kStartUp);

    const auto popUpShown = [](const Screenshot& s) {
        return s.at(449, 450).r > 200 && s.at(449, 450).g < 60 && shows(s, "close-button", 645, 500);
    };
    session.click(1143, 672);
    Screenshot shot = session.waitFor(popUpShown);
    ASSERT_TRUE(popUpShown(shot)) << session.launcherLog();
    EXPECT_EQ(resultFiles(session.folder()), 0u);
    // Outside the box the window is dimmed: the menu's dark grey is darker still.
    EXPECT_LT(shot.at(20, 700).r + shot.at(20, 700).g + shot.at(20, 700).b, 3 * 16);
    // The message's dark text in the box.
    EXPECT_GT(countColour(shot, 460, 340, 480, 40, {0, 0, 0}, 60), 100u);
    LauncherSession::save(shot, "failure-popup");

    // While it is shown, the menu does not react; its close button ends it.
    openMenu(session, kResults);
    shot = session.waitFor(popUpShown, std::chrono::seconds(1));
    EXPECT_TRUE(popUpShown(shot));
    EXPECT_FALSE(shows(shot, "leftmenu-results-active", 0, 338, 0.5));
    session.click(700, 525);
    shot = session.waitFor([&](const Screenshot& s) { return !popUpShown(s); });
    EXPECT_FALSE(popUpShown(shot));
    EXPECT_TRUE(menuShows(shot, kTests));
}

// SFML ends a process that finds no display with abort(): the launcher says why first, ends with 1 and
// writes nothing.
TEST(LauncherEndToEnd, WithoutADisplayItSaysSoAndEndsWithExitCode1)
{
    const fs::path launcher = fs::path(std::getenv("CORVANE_BIN_DIR")) / "CorvaneLauncher";
    WorkingFolder working;
    const std::pair<const char*, const char*> cases[] = {
        {"DISPLAY=", "a display (DISPLAY is not set)"},
        {"DISPLAY=:4711", "the display \":4711\""}, // no server there
    };
    for (const auto& [environment, which] : cases)
    {
        SCOPED_TRACE(environment);
        const fs::path output = working.path() / "output";
        EXPECT_EQ(testsupport::runChild({launcher.string()}, output, {environment}), 1);
        std::ifstream file(output);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, std::string("LOG ERROR MESSAGE: Could not open ") + which +
                            ": the launcher needs an X display for its window (start it on a desktop or "
                            "under xvfb-run).\n");
        // Nothing but the output.
        EXPECT_EQ(std::distance(fs::directory_iterator(working.path()), fs::directory_iterator()), 1);
    }
}

} // namespace
} // namespace e2e
