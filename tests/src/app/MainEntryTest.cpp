/*
 * Tests how MainEntry turns the command line and the "config" file into settings in the
 * process-wide ConfigVariableStore. It covers the TestType presets, and the refusals of bad loop
 * counts, render sizes and pipeline names. start clears the store, puts a program name in front of
 * the arguments and returns the window MainEntry made, or nullptr when the start is refused.
 * finish shuts the application down and deletes that window, so every case begins from nothing.
 * The WorkingFolder keeps the config file and any results folder out of the real working
 * directory.
 */
#include "app/MainEntry.h"

#include "app/Application.h"
#include "app/ConfigVariableStore.h"
#include "app/ScreenSize.h"
#include "app/TestTypes.h"
#include "app/WindowApplication.h"
#include "support/WorkingFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <regex>

namespace fs = std::filesystem;

namespace
{
// What a test type leaves in the settings after MainEntry.
struct Expected
{
    bool benchmarkMode;
    bool demoMode;
    int32_t loopCount;
    Int2 renderResolution;
    const char* renderPipeline;
    // Matched whole with std::regex_match, so the empty pattern accepts only an empty path.
    std::string reportPath; // a regular expression
};

struct PresetCase
{
    const char* name;
    std::vector<const char*> arguments;
    Expected expected;
};

class MainEntryTest : public testing::Test
{
  protected:
    // Runs MainEntry on the arguments (after the program path) and releases what it made.
    WindowApplication* start(const std::vector<const char*>& arguments)
    {
        // Clearing first keeps settings from the previous case from carrying over into this one.
        ConfigVariableStore::instance().clear();
        // MainEntry takes argc and argv as main would, so argv[0] is a program path and the
        // settings begin after it.
        std::vector<const char*> argv = {"CorvaneGPU_vk"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return MainEntry(static_cast<int>(argv.size()), argv.data());
    }
    void finish()
    {
        shutdownApplication();
        // delete on nullptr does nothing, so finish is also safe after a refused start that
        // returned no window.
        delete runnerObjects().window;
        runnerObjects().window = nullptr;
    }

    // The "config" file and the "results" folder are read and made in the working folder.
    WorkingFolder folder;
};

ConfigVariableStore& store()
{
    return ConfigVariableStore::instance();
}
} // namespace

TEST_F(MainEntryTest, TestTypePresets)
{
    const std::string stamp = R"(\d{4}-\d{2}-\d{2}-\d{2}_\d{2}_\d{2}\.json)";
    // For runs of more than one loop, or no fixed end, the stored path keeps the literal
    // ${LOOP_COUNT} placeholder, to be filled in per loop when a result is written.
    const std::string loopStamp = R"(\d{4}-\d{2}-\d{2}-\d{2}_\d{2}_\d{2}_\$\{LOOP_COUNT\}\.json)";
    // Trace of the second case: OfficialHigh sets LoopCount to 1, RenderResolution to 3840x2160
    // and the pipeline to highend, even though 5, 800x600 and lowend were given. With no
    // ReportPath given, the path becomes results/highend_ followed by a timestamp. A leading '-'
    // on a setting name, as in "-TestType", is accepted.
    const std::vector<PresetCase> cases = {
        {"no test type", {}, {false, false, -1, {1280, 720}, "highend", ""}},
        {"official high overrides the command line",
         {"TestType", "OfficialHigh", "LoopCount", "5", "RenderResolution", "800x600", "RenderPipeline",
          "lowend"},
         {true, false, 1, {3840, 2160}, "highend", ("results/highend_" + stamp).c_str()}},
        {"official medium",
         {"-TestType", "OfficialMedium"},
         {true, false, 1, {1920, 1080}, "lowend", "results/lowend_.*"}},
        {"official keeps a given report path",
         {"TestType", "OfficialMedium", "ReportPath", "mine.json"},
         {true, false, 1, {1920, 1080}, "lowend", "mine\\.json"}},
        {"experience medium clears the report path",
         {"TestType", "ExperienceMedium", "ReportPath", "mine.json", "BenchmarkMode", "true"},
         {false, true, 1, {1280, 720}, "lowend", ""}},
        {"experience high", {"TestType", "ExperienceHigh"}, {false, true, 1, {1280, 720}, "highend", ""}},
        {"unknown and lower-case types are experience runs",
         {"TestType", "custom", "RenderPipeline", "highend"},
         {false, true, 1, {1280, 720}, "lowend", ""}},
        {"custom keeps the pipeline's spelling in the report path",
         {"TestType", "Custom", "RenderPipeline", "HighEnd", "LoopCount", "1"},
         {true, false, 1, {1280, 720}, "HighEnd", ("results/HighEnd_" + stamp).c_str()}},
        {"custom of several loops names each loop's file by its number",
         {"TestType", "Custom", "LoopCount", "2"},
         {true, false, 2, {1280, 720}, "highend", ("results/highend_" + loopStamp).c_str()}},
        {"custom until the window closes names each loop's file by its number",
         {"TestType", "Custom"},
         {true, false, -1, {1280, 720}, "highend", ("results/highend_" + loopStamp).c_str()}},
        {"a chain name that cannot name a file is no matter with a report path given",
         {"TestType", "Custom", "RenderPipeline", "../x", "ReportPath", "mine.json"},
         {true, false, -1, {1280, 720}, "../x", "mine\\.json"}},
        {"a zero render size takes the window's",
         {"Resolution", "640x480", "RenderResolution", "0x600"},
         {false, false, -1, {640, 480}, "highend", ""}},
        {"a negative render size is refused and takes the window's",
         {"Resolution", "640x480", "RenderResolution", "-5x600"},
         {false, false, -1, {640, 480}, "highend", ""}},
    };
    for (const PresetCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WindowApplication* window = start(c.arguments);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(store().getBool("BenchmarkMode")->value, c.expected.benchmarkMode);
        // runnerObjects().benchmarkMode must match the stored BenchmarkMode setting.
        EXPECT_EQ(runnerObjects().benchmarkMode, c.expected.benchmarkMode);
        EXPECT_EQ(store().getBool("DemoMode")->value, c.expected.demoMode);
        EXPECT_EQ(store().getInt("LoopCount")->value, c.expected.loopCount);
        EXPECT_EQ(store().getInt2("RenderResolution")->value.x, c.expected.renderResolution.x);
        EXPECT_EQ(store().getInt2("RenderResolution")->value.y, c.expected.renderResolution.y);
        EXPECT_EQ(store().getString("RenderPipeline")->value, c.expected.renderPipeline);
        const std::string reportPath = store().getString("ReportPath")->value;
        EXPECT_TRUE(std::regex_match(reportPath, std::regex(c.expected.reportPath))) << reportPath;
        // The default folder is made with the first result file: a start that fails leaves nothing.
        EXPECT_FALSE(fs::exists("results"));
        finish();
    }
}

// When primaryScreenSize reports a screen, the render size is that screen's size. Otherwise it
// falls back to the 1024x768 window size. The pipeline is always lowend.
TEST_F(MainEntryTest, OfficialNativeRendersAtTheScreenSize)
{
    Int2 screen;
    const bool hasScreen = primaryScreenSize(screen.x, screen.y);
    start({"TestType", "OfficialNative", "Resolution", "1024x768"});
    const Int2 size = store().getInt2("RenderResolution")->value;
    const Int2 expected = hasScreen ? screen : Int2{1024, 768};
    EXPECT_EQ(size.x, expected.x);
    EXPECT_EQ(size.y, expected.y);
    EXPECT_EQ(store().getString("RenderPipeline")->value, "lowend");
    finish();
}

TEST_F(MainEntryTest, SettingsWindowAndCallbacks)
{
    // The "config" file is read first, the command line wins; "DebugLevel" cannot be set.
    {
        std::ofstream config("config");
        // The text after '#' is ignored. The config file asks for DebugLevel 7 and LoopCount 4;
        // the command line below asks for 5 and 2.
        config << "Resolution 800x600 # window\nFullscreen false\nDebugLevel 7\nLoopCount 4\n";
    }
    // "--debuglevel" names DebugLevel even with two dashes and lower case, yet it changes nothing,
    // because the setting is read-only and keeps defaultDebugLevel.
    WindowApplication* window = start({"LoopCount", "2", "--debuglevel", "5"});
    EXPECT_EQ(store().getUInt("DebugLevel")->value, defaultDebugLevel);
    EXPECT_TRUE(store().getUInt("DebugLevel")->readOnly);
    // The command line's 2 wins over the config file's 4.
    EXPECT_EQ(store().getInt("LoopCount")->value, 2);
    EXPECT_EQ(store().getString("FilePath")->value, "vulkan.vzp");
    EXPECT_TRUE(store().getBool("UseSecondary")->value);
    // The window's size and its fullscreen flag come from the config file. The window is never
    // resizable.
    EXPECT_EQ(window->getWidth(), 800u);
    EXPECT_EQ(window->getHeight(), 600u);
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_FALSE(window->isResizable());
    EXPECT_EQ(runnerObjects().application->getWindow(), window);
    // The window must call the application's init, shutdown and render functions.
    EXPECT_EQ(window->getInit(), &initApplication);
    EXPECT_EQ(window->getShutdown(), &shutdownApplication);
    EXPECT_EQ(window->getRenderMethod(), &renderApplication);
    finish();
}

// 0 and values below -1 name no loop end a run could stop at: refused with a Warning, the default stands.
TEST_F(MainEntryTest, LoopCountsThatCannotEndAreRefused)
{
    const struct
    {
        const char* given;
        int32_t kept;
        bool warned;
    } cases[] = {{"0", -1, true}, {"-2", -1, true}, {"-2147483648", -1, true}, {"-1", -1, false},
                 {"1", 1, false}, {"3", 3, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        testing::internal::CaptureStdout();
        start({"TestType", "Custom", "LoopCount", c.given});
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(store().getInt("LoopCount")->value, c.kept);
        const std::string warning = std::string("[WARNING] LoopCount ") + c.given +
                                    " is not a number of loops; the default -1 is used";
        EXPECT_EQ(log.find(warning) != std::string::npos, c.warned) << log;
        finish();
    }
}

// A render size is 1 to the device's largest image side on each side; any other ends the start with a
// FatalError line giving the size and that bound, before anything is asked of the device.
TEST_F(MainEntryTest, RenderSizesBeyondTheDevicesLargestImageAreRefused)
{
    const struct
    {
        Int2 size;
        bool valid;
    } cases[] = {
        {{1, 1}, true},      {{16384, 16384}, true},
        {{16385, 1}, false}, {{1, 16385}, false},
        {{0, 720}, false},   {{1280, 0}, false},
        {{-1, 720}, false},  {{1280, std::numeric_limits<int32_t>::min()}, false},
    };
    for (const auto& c : cases)
    {
        const std::string size = std::to_string(c.size.x) + "x" + std::to_string(c.size.y);
        SCOPED_TRACE(size);
        // A local store holding only RenderResolution is enough, since the check reads that
        // setting and the bound it is given.
        ConfigVariableStore settings;
        settings.add<Int2>("RenderResolution", c.size);
        testing::internal::CaptureStdout();
        EXPECT_EQ(isRenderSizeValid(settings, 16384), c.valid);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.find("[FATAL ERROR] Invalid render size " + size +
                           ": a render size is 1 to 16384 pixels a side, the device's largest image.\n") !=
                      std::string::npos,
                  !c.valid)
            << log;
    }
}

// The "RenderPipeline" of a default report path names a file in "results": a value that cannot (a
// folder in it, none at all, a control character, too long for a file name) ends the start before
// anything is made, with a FatalError line saying why. The chains' names keep their case.
TEST_F(MainEntryTest, ChainNamesThatCannotNameTheResultFileEndTheStart)
{
    const struct
    {
        std::vector<std::string> pipeline; // after "RenderPipeline"
        const char* refusal;               // empty: taken
    } cases[] = {
        {{"../evil"}, "it holds a '/'"},
        {{"a/b"}, "it holds a '/'"},
        {{}, "it is empty"},
        {{""}, "it is empty"},
        {{"low\nend"}, "it holds a control character"},
        {{std::string(kLongestPipelineInReportName + 1, 'x')}, "it is longer than 200 bytes"},
        {{std::string(kLongestPipelineInReportName, 'x')}, ""},
        {{"HighEnd"}, ""},
        {{"directionalLightOnly"}, ""},
        {{".."}, ""},
    };
    for (const auto& c : cases)
    {
        // The label is only for the trace. An empty pipeline list passes "RenderPipeline" with no
        // value after it, and the refusal still reports it as empty.
        const std::string pipeline = c.pipeline.empty() ? "(no value)" : c.pipeline[0];
        SCOPED_TRACE(pipeline);
        std::vector<const char*> arguments = {"TestType", "Custom", "LoopCount", "1", "RenderPipeline"};
        for (const std::string& value : c.pipeline)
            arguments.push_back(value.c_str());
        testing::internal::CaptureStdout();
        WindowApplication* window = start(arguments);
        const std::string log = testing::internal::GetCapturedStdout();
        if (*c.refusal)
        {
            EXPECT_EQ(window, nullptr);
            const std::string value = c.pipeline.empty() ? "" : c.pipeline[0];
            EXPECT_NE(
                log.find("[FATAL ERROR] RenderPipeline \"" + value +
                         "\" cannot name the result file results/<RenderPipeline>_<time>.json: " + c.refusal +
                         ". Give RenderPipeline highend, lowend or directionalLightOnly, "
                         "or a ReportPath.\n"),
                std::string::npos)
                << log;
        }
        else
        {
            ASSERT_NE(window, nullptr) << log;
            // rfind with start position 0 tests for a prefix. It shows the path starts with
            // "results/" and the pipeline name exactly as given, case included.
            EXPECT_EQ(store().getString("ReportPath")->value.rfind("results/" + pipeline + "_", 0), 0u);
        }
        EXPECT_FALSE(fs::exists("results"));
        finish();
    }
}
