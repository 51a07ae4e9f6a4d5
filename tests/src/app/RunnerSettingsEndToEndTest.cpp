// Both runners given settings and inputs a user can get wrong, as a user gives them: on the command line
// or in the "config" file, on an X display of the test's own, in a working folder of the test's own. A
// start that cannot go on ends with a FatalError line and exit code 255 and leaves nothing in the working
// folder; a value or a "config" file that cannot be read is warned about and the run goes on; runs that
// name their result files alike keep every loop's file.

#include "support/ChildProcess.h"
#include "support/RunnerEndToEnd.h"
#include "support/WorkingFolder.h"
#include "tsRenderer/src/vulkan/VulkanValidation.h"

#include "json/Json.h"
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using testsupport::RunResult;

struct Case
{
    const char* what;
    std::vector<std::string> settings; // after "Resolution 96x54"
    int exitCode;
    std::vector<std::string> lines;            // each in the output
    std::vector<std::string> environment = {}; // for the runner, beside the display's
    std::function<void()> prepare = {};        // run in the case's folder before the runner starts
    bool failsAtStart = true;                  // an exit code of 255 comes before the first frame
    bool measures = false;                     // a benchmark run: it leaves its "results" folder
};

class RunnerSettingsEndToEnd : public testing::TestWithParam<const testsupport::RunnerProgram*>
{
  protected:
    void SetUp() override
    {
        if (vulkan())
        {
            vktest::enableValidation(); // the runner inherits the layer and its settings
            vktest::takeValidationMessages();
        }
        ASSERT_EQ(display.environment().size(), 2u);
    }
    void TearDown() override
    {
        if (vulkan())
        {
            const std::string messages = vktest::takeValidationMessages();
            EXPECT_TRUE(messages.empty()) << messages;
        }
    }

    bool vulkan() const { return GetParam() == &testsupport::kVulkanRunner; }

    // Runs each case in a fresh working folder below the test's; what the runner left there is checked.
    // Returns the cases' folders.
    std::vector<fs::path> runCases(const std::vector<Case>& cases, const std::string& configFile = "")
    {
        std::vector<fs::path> folders;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            const fs::path caseFolder = working.path() / std::to_string(caseNumber++);
            folders.push_back(caseFolder);
            fs::create_directories(caseFolder);
            fs::current_path(caseFolder);
            if (!configFile.empty())
                std::ofstream("config") << configFile;
            if (c.prepare)
                c.prepare();
            // The log goes beside the case's folder: a start that fails must leave the folder as it was.
            const fs::path logFolder = caseFolder.string() + ".log";
            fs::create_directories(logFolder);
            std::vector<std::string> environment = c.environment;
            environment.push_back("MESA_DEBUG=1");
            const RunResult run =
                testsupport::runRunner(*GetParam(), display, logFolder, c.settings, environment);
            EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
            for (const std::string& line : c.lines)
                EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
            EXPECT_EQ(run.output.find("Mesa: "), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("Unknown ConfigVariable with: " + testsupport::binaryFile(GetParam()->name)),
                      std::string::npos)
                << run.output;
            // A run that measures nothing writes no result; a start that fails makes nothing at all.
            std::vector<std::string> left;
            for (const auto& entry : fs::directory_iterator(caseFolder))
                if (entry.path().filename() != "config" && entry.path().filename() != "hwinfo" &&
                    !(c.measures && entry.path().filename() == "results"))
                    left.push_back(entry.path().filename().string());
            EXPECT_TRUE(left.empty()) << "the run left " << left.front();
            EXPECT_EQ(fs::exists(caseFolder / "results"), c.measures);
            if (c.exitCode == 255)
            {
                EXPECT_FALSE(fs::exists(caseFolder / "hwinfo"));
                const bool looped = run.output.find("Entering Rendering loop") != std::string::npos;
                EXPECT_TRUE(!c.failsAtStart || !looped) << run.output;
            }
            fs::current_path(working.path());
        }
        return folders;
    }

    WorkingFolder working;
    testsupport::PrivateDisplay display;
    int caseNumber = 0;
};

std::string package()
{
    return testsupport::binaryFile("testscene.vzp");
}

// A Custom run would make the default "results" folder; a failed start must not have made it.
TEST_P(RunnerSettingsEndToEnd, StartsThatCannotGoOnEndWithAFatalErrorAndLeaveNothing)
{
    const std::vector<std::string> custom = {"TestType", "Custom", "LoopCount", "1", "FilePath", package()};
    auto with = [&](std::vector<std::string> settings)
    {
        settings.insert(settings.begin(), custom.begin(), custom.end());
        return settings;
    };
    runCases({
        {"negative window size",
         with({"Resolution", "-320x-180"}),
         255,
         {"[FATAL ERROR] Invalid window size -320x-180: a window is 1 to 32767 pixels a side."}},
        {"zero window size", with({"Resolution", "0x90"}), 255, {"[FATAL ERROR] Invalid window size 0x90"}},
        {"window larger than X allows",
         with({"Resolution", "100000x100000"}),
         255,
         {"[FATAL ERROR] Invalid window size 100000x100000"}},
        // A thin window, so that nothing large is made before the device's limit is found.
        {"window wider than the device's largest image",
         with({"Resolution", "16385x8"}),
         255,
         {"start-up failed: the window's 16385x8 pixels exceed the device's largest image, 16384 pixels a side",
          "[FATAL ERROR] Could not create the graphics context."}},
        {"missing package",
         {"TestType", "Custom", "LoopCount", "1", "FilePath", "nope.vzp"},
         255,
         {"[ERROR] Could not open the scene package nope.vzp: No such file or directory",
          "[FATAL ERROR] Failed to load scenario."}},
        {"package name with an unclosed quote",
         {"TestType", "Custom", "LoopCount", "1", "FilePath", "\"testscene.vzp"},
         255,
         {"[WARNING] Invalid value for ConfigVariable FilePath: \"testscene.vzp (its quote is never closed; "
          "the value is now empty)",
          "[ERROR] Could not open the scene package : No such file or directory"}},
    });
}

// Packages that are no file to read: a FIFO (which would wait for a writer for ever), a folder, a link
// to a device that never ends. Each is refused as a missing package is, before anything is read.
TEST_P(RunnerSettingsEndToEnd, PackagesThatAreNoRegularFileEndTheStart)
{
    const fs::path inputs = working.path() / "inputs";
    fs::create_directories(inputs / "folder.vzp");
    ASSERT_EQ(mkfifo((inputs / "fifo.vzp").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((inputs / "mobile_fifo.vzp").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", inputs / "zero.vzp");
    auto refused = [](const fs::path& package, const std::string& kind)
    {
        return std::vector<std::string>{"[ERROR] Could not open the scene package " + package.string() +
                                            ": " + kind + ", not a regular file",
                                        "[FATAL ERROR] Failed to load scenario."};
    };
    const std::vector<std::string> custom = {"TestType", "Custom", "LoopCount", "1"};
    auto with = [&](std::vector<std::string> settings)
    {
        settings.insert(settings.begin(), custom.begin(), custom.end());
        return settings;
    };
    runCases({
        {"FIFO", with({"FilePath", (inputs / "fifo.vzp").string()}), 255,
         refused(inputs / "fifo.vzp", "a FIFO")},
        {"FIFO under AssetPath",
         with({"AssetPath", inputs.string(), "TextureCompression", "fifo", "RenderPipeline", "lowend"}), 255,
         refused(inputs.string() + "/mobile_fifo.vzp", "a FIFO")},
        {"folder", with({"FilePath", (inputs / "folder.vzp").string()}), 255,
         refused(inputs / "folder.vzp", "a folder")},
        {"link to /dev/zero", with({"FilePath", (inputs / "zero.vzp").string()}), 255,
         refused(inputs / "zero.vzp", "a character device")},
    });
}

// The chain's name goes into the default result file's name: one that cannot stand in a file name
// is refused before the run, rather than writing beside the programs (../evil), failing after the
// whole run (a/b) or naming the file "_<time>.json" (no value).
TEST_P(RunnerSettingsEndToEnd, ChainNamesThatCannotNameTheResultFileEndTheStart)
{
    const std::vector<std::string> custom = {"TestType", "Custom", "LoopCount", "1", "FilePath", package()};
    auto with = [&](std::vector<std::string> settings)
    {
        settings.insert(settings.begin(), custom.begin(), custom.end());
        return settings;
    };
    auto refused = [](const std::string& name, const std::string& why)
    {
        return "[FATAL ERROR] RenderPipeline \"" + name +
               "\" cannot name the result file results/<RenderPipeline>_<time>.json: " + why;
    };
    runCases({
        {"a parent folder", with({"RenderPipeline", "../evil"}), 255, {refused("../evil", "it holds a '/'")}},
        {"a folder", with({"RenderPipeline", "a/b"}), 255, {refused("a/b", "it holds a '/'")}},
        {"no value",
         with({"RenderPipeline"}),
         255,
         {"[WARNING] Missing value for ConfigVariable RenderPipeline (the value is now empty)",
          refused("", "it is empty")}},
    });
}

// A driver that cannot give what the runner's window needs ends the start with lines that say what
// is missing.
TEST_P(RunnerSettingsEndToEnd, DriversWithoutWhatTheRunnerNeedsEndTheStart)
{
    const std::vector<std::string> custom = {"TestType", "Custom", "LoopCount", "1", "FilePath", package()};
    if (vulkan())
        runCases({{"no Vulkan driver",
                   custom,
                   255,
                   {"[ERROR] Vulkan start-up failed: no Vulkan device was found",
                    "[FATAL ERROR] Could not create the graphics context."},
                   {"VK_ICD_FILENAMES=/nonexistent.json"}}});
    else
        runCases(
            {{"OpenGL 3.3",
              custom,
              255,
              {"[ERROR] OpenGL start-up failed: the driver offers no OpenGL 4.3 core context; OpenGL 4.3 "
               "core is needed",
               "[FATAL ERROR] Could not create the window \"Corvane GPU <OpenGL>\"."},
              {"MESA_GL_VERSION_OVERRIDE=3.3", "MESA_GLSL_VERSION_OVERRIDE=330"}},
             {"OpenGL 4.1",
              custom,
              255,
              {"[ERROR] OpenGL start-up failed: the driver offers no OpenGL 4.3 core context; OpenGL 4.3 "
               "core is needed"},
              {"MESA_GL_VERSION_OVERRIDE=4.1", "MESA_GLSL_VERSION_OVERRIDE=410"}}});
}

// Render sizes a device cannot draw, in a Custom run: a negative size is warned about and the window's
// is measured; a side past the device's largest image (16384 on lavapipe and llvmpipe) ends the start;
// a frame whose buffers or memory the device refuses ends the run at its first build, in the probe.
// lavapipe's heap holds 2 GiB, its and llvmpipe's storage bindings 128 MiB; llvmpipe gives a frame of
// 11000x11000 all it asks.
TEST_P(RunnerSettingsEndToEnd, RenderSizesTheDeviceCannotDrawEndCleanly)
{
    auto custom = [&](const char* size, const char* pipeline)
    {
        return std::vector<std::string>{"TestType",       "Custom",  "LoopCount",        "1",
                                        "FilePath",       package(), "RenderResolution", size,
                                        "RenderPipeline", pipeline};
    };
    const std::string refusedFrame = "[FATAL ERROR] The frame graph does not compile: no frame is built.";
    std::vector<Case> cases = {
        {.what = "negative",
         .settings = custom("-5x-5", "lowend"),
         .exitCode = 0,
         .lines = {"[WARNING] Invalid value for ConfigVariable RenderResolution: -5x-5 (keeping 0x0, the "
                   "window's size 96x54)"},
         .measures = true},
        {"past the largest image",
         custom("20000x20000", "lowend"),
         255,
         {"[FATAL ERROR] Invalid render size 20000x20000: a render size is 1 to 16384 pixels a side, the "
          "device's largest image."}},
        {"far past the largest image",
         custom("100000x100000", "highend"),
         255,
         {"[FATAL ERROR] Invalid render size 100000x100000: a render size is 1 to 16384 pixels a side"}},
        {.what = "the largest image, whose light clusters no storage binding reaches",
         .settings = custom("16384x16384", "highend"),
         .exitCode = 255,
         .lines = {"[ERROR] The device refused the frame's buffer of ",
                   ": a storage binding reaches 134217728 bytes at most", refusedFrame},
         .failsAtStart = false},
    };
    if (vulkan())
        cases.push_back({.what = "render targets of more memory than the heap holds",
                         .settings = custom("11000x11000", "highend"),
                         .exitCode = 255,
                         .lines = {"MiB of memory type 0 asked for; its heap holds 2048 MiB",
                                   "[ERROR] The device refused the memory of the frame's ", refusedFrame},
                         .failsAtStart = false});
    const std::vector<fs::path> folders = runCases(cases);

    // The negative size's run measured at the window's size.
    const std::vector<fs::path> results = testsupport::resultFiles(folders.front());
    ASSERT_EQ(results.size(), 1u);
    const json::Value document = testsupport::expectLoopResult(results.front());
    EXPECT_EQ(json::asString(json::member(json::member(document, "configuration"), "resolution")), "96x54");
}

// lavapipe samples BC7 but neither ETC2 nor ASTC, llvmpipe's OpenGL all three: on lavapipe the start
// refuses the ETC2 and ASTC packages, naming the format; on llvmpipe they load. The benchmark's mobile
// packages are read only up to that check, or, on llvmpipe, run as an interactive run from the
// timeline's last frames, so that the loop ends within a few frames.
TEST_P(RunnerSettingsEndToEnd, TexturesOfAFormatTheDeviceCannotSampleEndTheStart)
{
    const std::string assets = testsupport::binaryFile("assets/vzp");
    for (const char* compression : {"etc2", "astc"})
    {
        SCOPED_TRACE(compression);
        const std::string format = std::string(compression) == "etc2" ? "ETC2" : "ASTC 4x4";
        const std::vector<std::string> settings = {"AssetPath",     assets,    "TextureCompression",
                                                   compression,     "RenderPipeline", "lowend",
                                                   "LoopCount",     "1",       "InitialFrame",
                                                   "7196"};
        if (vulkan())
            runCases({{"lavapipe", settings, 255,
                       {"[FATAL ERROR] The device cannot sample the texture format " + format,
                        "[FATAL ERROR] Failed to load scenario."}}});
        else
            runCases({{"llvmpipe", settings, 0, {"[DEBUG] Shutting down."}}});
    }
}

// A value that cannot be read keeps the setting's value and says so; the run goes on. Names ignore case,
// values do not: "96X54" is no size.
TEST_P(RunnerSettingsEndToEnd, UnreadableValuesAreWarnedAboutAndTheRunGoesOn)
{
    const std::vector<std::string> experience = {"TestType", "ExperienceMedium", "FilePath", package()};
    runCases({{"on the command line",
               {"TestType", "ExperienceMedium", "FilePath", package(), "resolution", "banana"},
               0,
               {"[WARNING] Invalid value for ConfigVariable resolution: banana (keeping 96x54)"}},
              {"upper-case X", {"TestType", "ExperienceMedium", "FilePath", package(), "Resolution", "64X36"}, 0,
               {"[WARNING] Invalid value for ConfigVariable Resolution: 64X36 (keeping 96x54)"}}});
    // The "config" file is read before the command line, whose "Resolution 96x54" then stands.
    runCases({{"in the config file", experience, 0,
               {"[WARNING] Invalid value for ConfigVariable Resolution: banana (keeping 1280x720)"}}},
             "Resolution banana\n");
}

// A "config" file that is no settings file (a FIFO, a folder, a link to a device) is skipped with a
// Warning, and the run goes on with the defaults and the command line. The run starts near the end of
// the timeline so that its one loop is short.
TEST_P(RunnerSettingsEndToEnd, ConfigFilesThatAreNoRegularFileAreWarnedAboutAndTheRunGoesOn)
{
    const std::vector<std::string> experience = {"TestType", "ExperienceMedium", "FilePath",
                                                 package(),  "InitialFrame",     "114"};
    auto skipped = [](const std::string& kind)
    {
        const std::string warning = "[WARNING] The config file config is " + kind;
        return std::vector<std::string>{warning + ", not a regular file; it is not applied",
                                        "[DEBUG] Shutting down."};
    };
    runCases({
        {"FIFO", experience, 0, skipped("a FIFO"), {}, [] { ASSERT_EQ(mkfifo("config", 0600), 0); }},
        {"folder", experience, 0, skipped("a folder"), {}, [] { fs::create_directory("config"); }},
        {"link to /dev/zero",
         experience,
         0,
         skipped("a character device"),
         {},
         [] { fs::create_symlink("/dev/zero", "config"); }},
    });
}

INSTANTIATE_TEST_SUITE_P(BothRunners, RunnerSettingsEndToEnd,
                         testing::Values(&testsupport::kVulkanRunner, &testsupport::kOpenGLRunner),
                         [](const testing::TestParamInfo<const testsupport::RunnerProgram*>& runner)
                         { return std::string(runner.param == &testsupport::kVulkanRunner ? "Vulkan" : "OpenGL"); });

// The Vulkan and the OpenGL runner started at once in one folder (a script running them side by side,
// or two users), each a Custom run of two loops writing to one path: the names of both runs' files
// collide at every loop, as the default path's do when both runs start in the same second. Still every
// loop's file of both runs is there and reads, each collision is told, and nothing else is left (no
// temporary file).
TEST(RunnerSettingsEndToEndSideBySide, RunnersStartedAtOnceOnOnePathKeepEveryLoopsFile)
{
    vktest::enableValidation();
    vktest::takeValidationMessages();
    WorkingFolder working;
    testsupport::PrivateDisplay display;
    ASSERT_EQ(display.environment().size(), 2u);
    std::vector<std::string> environment = display.environment();
    environment.push_back("MESA_DEBUG=1");
    fs::create_directory("results"); // a path of the user's own goes into a folder that is there
    std::vector<pid_t> runs;
    for (const testsupport::RunnerProgram* runner :
         {&testsupport::kVulkanRunner, &testsupport::kOpenGLRunner})
    {
        const int output = open((std::string(runner->name) + ".log").c_str(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        runs.push_back(testsupport::startChild({testsupport::binaryFile(runner->name), "Resolution", "96x54",
                                                "TestType", "Custom", "LoopCount", "2", "FilePath", package(),
                                                "RenderPipeline", "lowend", "ReportPath",
                                                "results/side_${LOOP_COUNT}.json"},
                                               environment, output, output));
        close(output);
    }
    size_t collisionsTold = 0;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const std::string log = i == 0 ? "CorvaneGPU_vk.log" : "CorvaneGPU_gl.log";
        ASSERT_GT(runs[i], 0);
        const int exitCode = testsupport::waitForChild(runs[i]);
        const std::string output = readTextFile(log);
        EXPECT_EQ(exitCode, 0) << output;
        EXPECT_EQ(output.find("[ERROR]"), std::string::npos) << output;
        EXPECT_EQ(output.find("Mesa: "), std::string::npos) << output;
        for (size_t at = output.find("exists already and is kept"); at != std::string::npos;
             at = output.find("exists already and is kept", at + 1))
            ++collisionsTold;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("results"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Whichever run came second to a loop's name took the next free one.
    EXPECT_EQ(names, (std::vector<std::string>{"side_0-2.json", "side_0.json", "side_1-2.json", "side_1.json"}));
    EXPECT_EQ(collisionsTold, 2u);
    std::map<std::string, int> apis;
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        const json::Value document = testsupport::expectLoopResult(fs::path("results") / name);
        ++apis[json::asString(json::member(json::member(document, "software"), "api"))];
    }
    EXPECT_EQ(apis, (std::map<std::string, int>{{"OpenGL 4.3", 2}, {"Vulkan 1.0", 2}}));
    const std::string messages = vktest::takeValidationMessages();
    EXPECT_TRUE(messages.empty()) << messages;
}

} // namespace
