/*
 * Tests BenchmarkController against FakeBenchmarkHost by setting values in the process-wide
 * ConfigVariableStore, calling update frame by frame, and checking what the host recorded, the
 * JSON result files and the loop count. The fixture empties and re-registers the store before each
 * test, points BenchmarkMode at true and puts a ${LOOP_COUNT} placeholder in ReportPath, so each
 * loop of one run writes its own file into a fresh results folder. A derived fixture turns
 * BenchmarkMode off, sets DebugLevel 1 and attaches a window and keyboard, so the debug keys can
 * be driven by dispatching key events by hand.
 */
#include "app/BenchmarkController.h"

#include "FakeBenchmarkHost.h"
#include "ResultsServer.h"
#include "app/Application.h"
#include "app/ConfigVariableStore.h"
#include "app/Input.h"
#include "app/MainEntry.h"
#include "app/WindowApplication.h"
#include "support/WorkingFolder.h"

#include "json/Json.h"
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace
{
// Reads the whole file and parses it as JSON; every result file is checked through this.
json::Value readJson(const fs::path& path)
{
    return json::parse(readTextFile(path), nullptr);
}

class BenchmarkControllerTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        folder = working.path() / "results";
        fs::create_directories(folder);
        // The store is a singleton shared by all tests, so it is emptied and registered again
        // here; without this, LoopCount, Paused or DemoMode set by an earlier test or case would
        // carry over.
        store().clear();
        registerSettings();
        store().getBool("BenchmarkMode")->value = true;
        // The placeholder gives each loop a file name of its own; the tests count one file per
        // loop and expect the configuration to record this path unexpanded.
        store().getString("ReportPath")->value = (folder / "loop_${LOOP_COUNT}.json").string();
    }
    static ConfigVariableStore& store() { return ConfigVariableStore::instance(); }

    // Runs the controller until its stage ends or the frame limit is reached; returns the frames run.
    int run(BenchmarkController& controller, FakeBenchmarkHost& host, int limit = 1000)
    {
        controller.setHost(&host);
        int frames = 0;
        // The frame whose update returns false is counted too, so a run of one set-up frame and
        // three loops of ten returns 31, not 30.
        while (frames < limit)
        {
            ++frames;
            if (!controller.update(application))
                break;
        }
        return frames;
    }

    std::vector<fs::path> resultFiles() const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path());
        // Sorted by path so that, with the loop number in the name, the first loop's file comes
        // first for the single-digit loop counts used here.
        std::sort(files.begin(), files.end());
        return files;
    }

    WorkingFolder working; // the hardware report is written into the working folder
    fs::path folder;       // the result files
    Application application;
};
} // namespace

// Only setup happens on the first update: the host is seeked to InitialFrame 4 and updated once
// with a step of 0, so time has not advanced yet.
TEST_F(BenchmarkControllerTest, FirstFrameOnlySetsTheRunUp)
{
    store().getUInt("InitialFrame")->value = 4;
    FakeBenchmarkHost host(10);
    BenchmarkController controller;
    controller.setHost(&host);
    EXPECT_TRUE(controller.update(application));
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"startBehaviours", "seek 4", "enableRoot", "configure tiled 64"}));
    ASSERT_EQ(host.updates.size(), 1u);
    EXPECT_EQ(host.updates[0].step, 0.0f);
    EXPECT_EQ(host.frame, 4u);
    // The first frame, drawn by that update, already has the behaviours' settings (the focus).
    EXPECT_EQ(host.updates[0].behaviourUpdatesBefore, 1);

    // From the second update on, the host advances by a fixed 1/60 s, and the behaviours are
    // updated before each host update.
    EXPECT_TRUE(controller.update(application));
    EXPECT_FLOAT_EQ(host.updates.back().step, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(host.updates.back().time, 1.0f / 60.0f);
    EXPECT_EQ(host.updates.back().behaviourUpdatesBefore, 2);
}

TEST_F(BenchmarkControllerTest, EachLoopWritesOneFileWithItsTimedFrames)
{
    store().getInt("LoopCount")->value = 3;
    FakeBenchmarkHost host(10);
    // 1 + 3 * 10 = 31 updates; each file then reports seven timed frames of the ten a loop runs.
    BenchmarkController controller;
    // One set-up frame, then ten frames per loop.
    EXPECT_EQ(run(controller, host), 1 + 3 * 10);
    const std::vector<fs::path> files = resultFiles();
    ASSERT_EQ(files.size(), 3u);
    for (const fs::path& file : files)
    {
        SCOPED_TRACE(file.string());
        const json::Value document = readJson(file);
        EXPECT_EQ(json::asInt(document["frames"]["count"]), 7);
        EXPECT_EQ(json::asArray(document["frames"]["frameTimes"]).size(), 7u);
        EXPECT_GT(json::asInt(document["result"]["score"]), 0);
        EXPECT_EQ(json::asString(document["configuration"]["reportPath"]),
                  (folder / "loop_${LOOP_COUNT}.json").string());
    }
}

TEST_F(BenchmarkControllerTest, RunEndsAfterExactlyLoopCountLoops)
{
    struct Case
    {
        const char* name;
        uint32_t initialFrame;
        bool paused;
        bool demoMode;
        size_t files;
    };
    // Whether the start frame lies past the timeline's end, inside it, or time is paused, the run
    // still stops after two loops; demo mode completes its loops too but writes no file.
    const Case cases[] = {
        {"start frame past the end", 25, false, false, 2},
        {"start frame inside the loop", 6, false, false, 2},
        {"paused", 0, true, false, 2},
        {"demo mode writes nothing", 0, false, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const fs::path& file : resultFiles())
            fs::remove(file);
        store().getInt("LoopCount")->value = 2;
        store().getUInt("InitialFrame")->value = c.initialFrame;
        store().getBool("Paused")->value = c.paused;
        store().getBool("DemoMode")->value = c.demoMode;
        FakeBenchmarkHost host(10);
        BenchmarkController controller;
        // Staying under the limit shows the run ended by itself rather than being cut off.
        EXPECT_LT(run(controller, host), 1000);
        EXPECT_EQ(controller.getLoopsDone(), 2u);
        EXPECT_EQ(resultFiles().size(), c.files);
    }
}

TEST_F(BenchmarkControllerTest, EndlessAndUnreachableLoopCountsKeepRunning)
{
    // -1, 0 and -2 all run without end: the run is stopped only by the limit of 1 + 4 * 5 = 21
    // frames, after four whole loops of five frames, each of which still writes its file.
    for (int32_t loopCount : {-1, 0, -2})
    {
        SCOPED_TRACE(loopCount);
        for (const fs::path& file : resultFiles())
            fs::remove(file);
        store().getInt("LoopCount")->value = loopCount;
        FakeBenchmarkHost host(5);
        BenchmarkController controller;
        EXPECT_EQ(run(controller, host, 1 + 4 * 5), 1 + 4 * 5);
        EXPECT_EQ(resultFiles().size(), 4u);
    }
}

TEST_F(BenchmarkControllerTest, ShortTimelineKeepsNoFrameTime)
{
    store().getInt("LoopCount")->value = 1;
    store().getString("ReportPath")->value = (folder / "short.json").string();
    // With a three-frame timeline no frame is timed, so the count is 0, the list is empty and no
    // score object is written.
    FakeBenchmarkHost host(3);
    BenchmarkController controller;
    run(controller, host);
    const json::Value document = readJson(folder / "short.json");
    EXPECT_EQ(json::asInt(document["frames"]["count"]), 0);
    EXPECT_TRUE(json::asArray(document["frames"]["frameTimes"]).empty());
    EXPECT_EQ(json::write(document["result"]), "{}");
}

TEST_F(BenchmarkControllerTest, UploadedLoopsCarryTheirOwnAnswer)
{
    // The server answers the first upload with an id and an address and the second with status
    // 503; each loop uploads once (two requests), and a failed upload leaves id -1 and an empty
    // url in that loop's file.
    ResultsServer server(
        {R"(ok:{"submission_id": 31, "reference_url": "https://example.test/31"})", "status:503"});
    ResultsAddress address(server.address());
    store().getBool("ResultUpload")->value = true;
    store().getInt("LoopCount")->value = 2;
    FakeBenchmarkHost host(5);
    BenchmarkController controller;
    run(controller, host);
    const std::vector<fs::path> files = resultFiles();
    ASSERT_EQ(files.size(), 2u);
    const json::Value first = readJson(files[0]);
    EXPECT_EQ(json::asInt(first["result"]["id"]), 31);
    EXPECT_EQ(json::asString(first["result"]["url"]), "https://example.test/31");
    const json::Value second = readJson(files[1]);
    EXPECT_EQ(json::asInt(second["result"]["id"]), -1);
    EXPECT_EQ(json::asString(second["result"]["url"]), "");
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(BenchmarkControllerTest, WithoutASceneTheStageEnds)
{
    // No host is set, so the first update fails, returns false and logs an [ERROR] line.
    BenchmarkController controller;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(controller.update(application));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[ERROR]"), std::string::npos);
}

namespace
{
// An interactive run with "DebugLevel" 1 in a window whose input the test dispatches.
class BenchmarkControllerDebugKeysTest : public BenchmarkControllerTest
{
  protected:
    void SetUp() override
    {
        // The base SetUp runs first so the store is reset before this fixture switches to an
        // interactive run with debug level 1.
        BenchmarkControllerTest::SetUp();
        store().getBool("BenchmarkMode")->value = false;
        store().getUInt("DebugLevel")->value = 1;
        // The keyboard must be in the window's input context before the window is handed to the
        // application, since the debug keys are read from there.
        window.getInputContext()->keyboard = &keyboard;
        application.setWindow(&window);
    }
    void release(uint32_t code, bool ctrl = false)
    {
        // A Release event carrying the Ctrl modifier when asked, followed by keyboard.update();
        // the host's calls are checked right after, so the release must reach the controller
        // within this call.
        keyboard.onKey(KeyEvent{Release, code, static_cast<uint8_t>(ctrl ? 1 : 0), 0, 0});
        keyboard.update();
    }

    KeyboardInput keyboard;
    WindowApplication window{320, 180, false};
};
} // namespace

TEST_F(BenchmarkControllerDebugKeysTest, DebugKeysActOnReleaseWithoutModifiers)
{
    FakeBenchmarkHost host(100);
    BenchmarkController controller;
    controller.setHost(&host);
    ASSERT_TRUE(controller.update(application));
    EXPECT_TRUE(controller.hasDebugTools());
    // The debug tools are started during the first update, right after startBehaviours and before
    // the seek; the list is cleared so only the key actions are compared below.
    EXPECT_EQ(host.calls.at(1), "startDebugTools"); // set up before the timeline's start frame
    host.calls.clear();

    release(KEY_F10);
    release(KEY_SPACE);
    release(KEY_A + 14); // O
    release(KEY_A + 15); // P
    // Each step key moves by one fixed frame of 1/60 s, forward for O and back for P.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"toggleOverlay", "toggleFreeCamera",
                                                    "stepForward " + std::to_string(1.0f / 60.0f),
                                                    "stepBack " + std::to_string(1.0f / 60.0f)}));
    // Pause toggles the host's pause on each release.
    release(KEY_PAUSE);
    EXPECT_TRUE(host.paused);
    release(KEY_PAUSE);
    EXPECT_FALSE(host.paused);

    // Not while Ctrl is held; presses do nothing either.
    host.calls.clear();
    release(KEY_F10, true);
    keyboard.onKey(KeyEvent{Press, KEY_F10, 0, 0, 0});
    keyboard.update();
    EXPECT_TRUE(host.calls.empty());

    // The tools are stepped every frame after the set-up; Escape ends the window's loop.
    EXPECT_TRUE(controller.update(application));
    EXPECT_EQ(host.debugToolFrames.size(), 1u);
    EXPECT_TRUE(window.isRunning());
    release(KEY_ESCAPE);
    EXPECT_FALSE(window.isRunning());
}

TEST_F(BenchmarkControllerDebugKeysTest, BenchmarkRunsAndOtherDebugLevelsHaveNoDebugTools)
{
    // Benchmark mode with DebugLevel 1, and an interactive run with DebugLevel 0: neither starts
    // the tools, reacts to F10 or steps them.
    for (const bool benchmark : {true, false})
    {
        store().getBool("BenchmarkMode")->value = benchmark;
        store().getUInt("DebugLevel")->value = benchmark ? 1 : 0;
        FakeBenchmarkHost host(100);
        BenchmarkController controller;
        controller.setHost(&host);
        ASSERT_TRUE(controller.update(application));
        ASSERT_TRUE(controller.update(application));
        EXPECT_FALSE(controller.hasDebugTools());
        release(KEY_F10);
        EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "startDebugTools"), 0);
        EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "toggleOverlay"), 0);
        EXPECT_TRUE(host.debugToolFrames.empty());
    }
}
