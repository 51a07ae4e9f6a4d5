/*
 * Drives runnerMain with RecordingBackend, then checks exit codes, the order of set-up and
 * teardown calls, the result files written into the fixture's working folder, and the log captured
 * from stdout. The fixture prepends the program name to each argument list and captures stdout
 * around the run. TearDown deletes the window runnerObjects still holds after a run. setUpEngine
 * makes a FakeBenchmarkHost of 6 the controller's host, and benchmark runs of N loops are expected
 * to take 1 + N*6 frames. One test starts the built Vulkan runner as a child process, and one
 * needs the primary screen's size.
 */
#include "app/RunnerMain.h"

#include "FakeBenchmarkHost.h"
#include "app/Application.h"
#include "app/BenchmarkController.h"
#include "app/ConfigVariableStore.h"
#include "app/MainEntry.h"
#include "app/RunnerBackend.h"
#include "app/ScreenSize.h"
#include "app/WindowApplication.h"
#include "support/ChildProcess.h"
#include "support/WorkingFolder.h"

#include "json/Json.h"
#include <GLFW/glfw3.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace
{
// A graphics side that draws nothing: it records the loop's calls and gives the controller a
// fake timeline; it can close the window after a number of frames, as a user would.
class RecordingBackend : public RunnerBackend
{
  public:
    const char* windowTitle() const override { return "Corvane GPU <Vulkan>"; }
    void setWindowHints() override
    {
        // GLFW_NO_API makes a window without an OpenGL context, and the window is kept invisible.
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    }
    bool createGraphicsContext(WindowApplication& created) override
    {
        // The window is kept so beginFrame can pass its GLFW handle to windowCloseCallback.
        window = &created;
        calls.push_back("context");
        return true;
    }
    uint64_t largestImageSide() const override { return 16384; }
    bool setUpEngine(Application&, bool interactive) override
    {
        calls.push_back(interactive ? "setUp interactive" : "setUp benchmark");
        // The controller's host is replaced during set-up, after runnerMain made the controller
        // and before the first frame.
        runnerObjects().controller->setHost(&host);
        // Returning false here makes the start fail, as FailedStartsEndWithMinusOne checks.
        return setUpSucceeds;
    }
    void beginFrame() override
    {
        ++frames;
        calls.push_back("begin");
        // Frames are counted from 1, so the default of -1 never matches; a set frame closes the
        // window through the same callback a user's close takes.
        if (frames == closeAtFrame)
            windowCloseCallback(window->getGlfwWindow());
        if (frames == stopAtFrame)
            runnerObjects().application->stopStages();
    }
    void endFrame() override { calls.push_back("end"); }
    void waitIdle() override { calls.push_back("waitIdle"); }
    void destroyGraphicsContext() override
    {
        // The call is named differently when the application still exists, so a teardown out of
        // order would fail the tests' expected "destroyContext".
        calls.push_back(runnerObjects().application ? "destroyContext before shutdown" : "destroyContext");
    }
    void destroyDevice() override { calls.push_back("destroyDevice"); }

    FakeBenchmarkHost host{6};
    WindowApplication* window = nullptr;
    std::vector<std::string> calls;
    int frames = 0;
    int closeAtFrame = -1;
    int stopAtFrame = -1; // a stage cannot go on, as when its frame cannot be built
    bool setUpSucceeds = true;
};

class RunnerMainTest : public testing::Test
{
  protected:
    void TearDown() override
    {
        // The window outlives runnerMain; nulling the pointer makes each test start without one.
        delete runnerObjects().window;
        runnerObjects().window = nullptr;
    }

    int run(RecordingBackend& backend, std::vector<const char*> arguments)
    {
        // runnerMain reads argv[0] as the program name, so the tests' arguments start at index 1.
        arguments.insert(arguments.begin(), "CorvaneGPU_vk");
        testing::internal::CaptureStdout();
        const int code = runnerMain(static_cast<int>(arguments.size()), arguments.data(), backend);
        log = testing::internal::GetCapturedStdout();
        return code;
    }

    std::vector<std::string> tail(const RecordingBackend& backend, size_t count)
    {
        const auto& calls = backend.calls;
        // Taking min keeps the start inside calls: with 3 calls and a count of 5, all 3 are
        // returned.
        return std::vector<std::string>(calls.end() - static_cast<long>(std::min(count, calls.size())),
                                        calls.end());
    }

    WorkingFolder folder; // the runs write their result files here
    std::string log;
};
} // namespace

TEST_F(RunnerMainTest, BenchmarkRunWritesItsLoopsAndTearsDownInOrder)
{
    RecordingBackend backend;
    // ${LOOP_COUNT} is replaced by the loop index from 0, which gives run_0.json and run_1.json.
    const int code = run(backend, {"TestType", "Custom", "LoopCount", "2", "ReportPath",
                                   "run_${LOOP_COUNT}.json", "Resolution", "160x90"});
    EXPECT_EQ(code, 0) << log;
    EXPECT_TRUE(fs::exists("run_0.json"));
    EXPECT_TRUE(fs::exists("run_1.json"));
    EXPECT_EQ(backend.calls[0], "context");
    EXPECT_EQ(backend.calls[1], "setUp benchmark");
    // The stage that ends the run still has its frame ended; then the ordered teardown.
    EXPECT_EQ(tail(backend, 5),
              (std::vector<std::string>{"begin", "end", "waitIdle", "destroyContext", "destroyDevice"}));
    // 2 loops of the host's 6 frames plus 1 make 13 frames.
    EXPECT_EQ(backend.frames, 1 + 2 * 6);
    EXPECT_NE(log.find("[DEBUG] Entering Rendering loop"), std::string::npos);
    EXPECT_NE(log.find("[DEBUG] Shutting down."), std::string::npos);
}

TEST_F(RunnerMainTest, ClosingTheWindowEndsTheRunAfterThatFrame)
{
    RecordingBackend backend;
    // The loop must end after frame 4 without beginning a fifth.
    backend.closeAtFrame = 4;
    EXPECT_EQ(run(backend, {"Resolution", "160x90"}), 0) << log;
    // With no TestType, the set-up is interactive.
    EXPECT_EQ(backend.calls[1], "setUp interactive");
    EXPECT_EQ(backend.frames, 4);
    EXPECT_EQ(tail(backend, 4),
              (std::vector<std::string>{"end", "waitIdle", "destroyContext", "destroyDevice"}));
    EXPECT_NE(log.find("[DEBUG] Closing window"), std::string::npos);
}

TEST_F(RunnerMainTest, FailedStartsEndWithMinusOne)
{
    {
        RecordingBackend backend;
        // A refused set-up must still tear down what the start made.
        backend.setUpSucceeds = false;
        EXPECT_EQ(run(backend, {"Resolution", "160x90"}), -1);
        EXPECT_NE(log.find("[ERROR] Application initialization failure.\n"), std::string::npos) << log;
        EXPECT_EQ(backend.frames, 0);
        // What the start made is taken down as at the end of a run, the engine objects first.
        EXPECT_EQ(tail(backend, 3), (std::vector<std::string>{"waitIdle", "destroyContext", "destroyDevice"}));
        EXPECT_EQ(runnerObjects().application, nullptr);
        // The window object remains, but its GLFW window is gone; the object is deleted here
        // because TearDown runs only once after all three blocks.
        EXPECT_EQ(backend.window->getGlfwWindow(), nullptr);
        delete runnerObjects().window;
        runnerObjects().window = nullptr;
    }
    {
        // Refused while the settings are read: no window, no graphics context.
        RecordingBackend backend;
        // The pipeline name is refused while the settings are read, before any backend call, so no
        // "results" folder is made.
        EXPECT_EQ(run(backend, {"TestType", "Custom", "RenderPipeline", "../evil"}), -1);
        EXPECT_NE(log.find("[FATAL ERROR] RenderPipeline \"../evil\" cannot name the result file"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Entering Rendering loop"), std::string::npos) << log;
        EXPECT_TRUE(backend.calls.empty());
        EXPECT_FALSE(fs::exists("results"));
        // The test shuts the application down itself before the next block runs.
        shutdownApplication();
    }
    {
        const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        // Without DISPLAY no window can open; DISPLAY is restored below only if it had a value.
        unsetenv("DISPLAY");
        RecordingBackend backend;
        EXPECT_EQ(run(backend, {}), -1);
        EXPECT_NE(log.find("[FATAL ERROR] "), std::string::npos) << log;
        EXPECT_TRUE(backend.calls.empty());
        shutdownApplication();
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
    }
}

// A stage that stops the run (the device refused its frame, say) fails it as a failed start does:
// the teardown still runs, nothing is written and no line speaks of lost results.
TEST_F(RunnerMainTest, RunStoppedByAStageFailsWithMinusOneAndWritesNothing)
{
    RecordingBackend backend;
    // Stopping the stages at frame 2 fails the run even though the loop has not ended.
    backend.stopAtFrame = 2;
    const int code = run(
        backend, {"TestType", "Custom", "LoopCount", "1", "ReportPath", "run.json", "Resolution", "160x90"});
    EXPECT_EQ(code, -1) << log;
    EXPECT_EQ(backend.frames, 2);
    EXPECT_EQ(tail(backend, 4),
              (std::vector<std::string>{"end", "waitIdle", "destroyContext", "destroyDevice"}));
    EXPECT_FALSE(fs::exists("run.json"));
    EXPECT_EQ(log.find("The benchmark run wrote"), std::string::npos) << log;
}

TEST_F(RunnerMainTest, BenchmarkRunWithoutAResultFileFails)
{
    RecordingBackend backend;
    const int code = run(backend, {"TestType", "Custom", "LoopCount", "1", "ReportPath", "missing/run.json",
                                   "Resolution", "160x90"});
    // The run itself finished, so a lost result file gives exit code 1, not the -1 of a failed
    // start.
    EXPECT_EQ(code, 1);
    EXPECT_NE(log.find("[ERROR] Could not write the result file missing/run.json"), std::string::npos) << log;
    EXPECT_NE(log.find("[ERROR] The benchmark run wrote no result file: the result file of loop 1 could not be "
                       "written."),
              std::string::npos)
        << log;
}

// The second loop's file cannot be written (its folder is missing): the first stays whole and the run
// fails, saying how many loops' files it wrote and which loop's it lost.
TEST_F(RunnerMainTest, BenchmarkRunThatLosesOneLoopsResultSaysWhichAndFails)
{
    // Only run_0 exists, so only the second loop's write fails; run_1 must not be made by the
    // runner.
    fs::create_directory("run_0");
    RecordingBackend backend;
    const int code = run(backend, {"TestType", "Custom", "LoopCount", "2", "ReportPath",
                                   "run_${LOOP_COUNT}/result.json", "Resolution", "160x90"});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(backend.frames, 1 + 2 * 6);
    EXPECT_TRUE(fs::is_regular_file("run_0/result.json"));
    EXPECT_FALSE(fs::exists("run_1"));
    EXPECT_NE(log.find("[ERROR] Could not write the result file run_1/result.json"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[ERROR] The benchmark run wrote the result files of 1 of its 2 loops; the result file "
                       "of loop 2 could not be written.\n"),
              std::string::npos)
        << log;
}

// The path the runner makes itself names each loop's file: none replaces another.
TEST_F(RunnerMainTest, DefaultReportPathOfSeveralLoopsKeepsEachLoopsFile)
{
    RecordingBackend backend;
    // Without a ReportPath, the files go to results/lowend_<time>_<n>.json.
    ASSERT_EQ(run(backend, {"TestType", "Custom", "LoopCount", "3", "RenderPipeline", "lowend", "Resolution",
                            "160x90"}),
              0)
        << log;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("results"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u) << log;
    // The captured group is the loop number; three distinct values show that no file replaced
    // another.
    const std::regex loopFile(R"(lowend_\d{4}-\d{2}-\d{2}-\d{2}_\d{2}_\d{2}_(\d+)\.json)");
    std::set<std::string> loops;
    for (const std::string& name : names)
    {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(name, match, loopFile)) << name;
        loops.insert(match[1]);
        std::string error;
        // Each file must parse as JSON without error.
        json::parse(readTextFile(fs::path("results") / name), &error);
        EXPECT_TRUE(error.empty()) << name << ": " << error;
    }
    EXPECT_EQ(loops.size(), 3u);
}

TEST_F(RunnerMainTest, VulkanRunnerProgramOpensItsWindowAndEnds)
{
    const char* binaries = std::getenv("CORVANE_BIN_DIR");
    // CORVANE_BIN_DIR must name the folder that holds the built runner and testscene.vzp.
    ASSERT_NE(binaries, nullptr);
    const std::string program = std::string(binaries) + "/CorvaneGPU_vk";
    const fs::path output = folder.path() / "runner.log";
    EXPECT_EQ(testsupport::runChild({program, "TestType", "ExperienceMedium", "Resolution", "160x90",
                                     "FilePath", std::string(binaries) + "/testscene.vzp"},
                                    output),
              0)
        << readTextFile(output);
}

TEST_F(RunnerMainTest, FullscreenExperienceRunTakesTheScreenSize)
{
    Int2 screen;
    // The test needs a screen whose size can be read.
    ASSERT_TRUE(primaryScreenSize(screen.x, screen.y));
    RecordingBackend backend;
    // Fullscreen true overrides the 160x90 given here.
    EXPECT_EQ(run(backend, {"TestType", "ExperienceMedium", "Fullscreen", "true", "Resolution", "160x90"}), 0)
        << log;
    EXPECT_EQ(runnerObjects().window->getWidth(), static_cast<uint64_t>(screen.x));
    EXPECT_EQ(runnerObjects().window->getHeight(), static_cast<uint64_t>(screen.y));
    // Both the window size and the render size are expected to take the screen's size.
    for (const char* name : {"Resolution", "RenderResolution"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ConfigVariableStore::instance().getInt2(name)->value.x, screen.x);
        EXPECT_EQ(ConfigVariableStore::instance().getInt2(name)->value.y, screen.y);
    }
}
