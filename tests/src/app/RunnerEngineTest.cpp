// The start-up hands the engine its place: its stages run before the benchmark controller, the
// controller plays the scene the engine set up, and the shutdown releases the engine.

#include "app/RunnerEngine.h"

#include "FakeBenchmarkHost.h"
#include "app/AppStage.h"
#include "app/Application.h"
#include "app/BenchmarkController.h"
#include "app/ConfigVariableStore.h"
#include "app/MainEntry.h"
#include "app/RunnerBackend.h"
#include "app/WindowApplication.h"
#include "support/WorkingFolder.h"

#include <gtest/gtest.h>

namespace
{

// This is shared by FakeEngine and NoteStage so the test can check the order of their calls; the
// engine factory is a captureless lambda, so it cannot hand them a local.
struct Journal
{
    std::vector<std::string> events;
};
// It lives at file scope, so a test must clear it before use.
Journal journal;

class NoteStage : public AppStage
{
  public:
    // The stage returns false after noting itself; the test expects exactly one "engine stage"
    // entry.
    bool update(Application&) override
    {
        journal.events.push_back("engine stage");
        return false;
    }
};

class FakeEngine : public RunnerEngine
{
  public:
    // This records the release so the test can see that shutdownApplication deleted the engine.
    ~FakeEngine() override { journal.events.push_back("engine released"); }
    void addStages(Application& application, bool benchmarkMode) override
    {
        journal.events.push_back(benchmarkMode ? "stages for a benchmark" : "stages for a demo");
        // The stage is a member, so it lives exactly as long as the engine that registered it.
        application.addStage(&stage);
    }
    bool setUp(Application&, gfx::Device*, bool interactive) override
    {
        journal.events.push_back(interactive ? "set up interactive" : "set up benchmark");
        return true;
    }
    BenchmarkHost* getBenchmarkHost() override { return &host; }

    NoteStage stage;
    FakeBenchmarkHost host{10};
};

class EngineBackend : public RunnerBackend
{
  public:
    const char* windowTitle() const override { return "test"; }
    void setWindowHints() override {}
    bool createGraphicsContext(WindowApplication&) override { return true; }
    uint64_t largestImageSide() const override { return 16384; }
    bool setUpEngine(Application& application, bool interactive) override
    {
        // This forwards to the engine that runnerObjects holds, with a null device, so the journal
        // records which kind of set-up was asked for.
        return runnerObjects().engine->setUp(application, nullptr, interactive);
    }
    void beginFrame() override {}
    void endFrame() override {}
    void waitIdle() override {}
    void destroyGraphicsContext() override {}
    void destroyDevice() override {}
};

TEST(RunnerEngine, StagesRunBeforeTheControllerWhichPlaysTheEnginesScene)
{
    WorkingFolder folder; // the loop's result file and hardware report go here
    // This clears settings left in the singleton store by earlier tests.
    ConfigVariableStore::instance().clear();
    journal.events.clear();
    // The factory must be set before MainEntry so that start-up makes a FakeEngine; the cast gives
    // the lambda a RunnerEngine* return type.
    runnerObjects().makeEngine = [] { return static_cast<RunnerEngine*>(new FakeEngine()); };
    // TestType Custom makes a benchmark run, which the journal expects as "stages for a benchmark"
    // and "set up benchmark".
    const char* argv[] = {"CorvaneGPU_vk", "TestType", "Custom", "LoopCount", "1"};
    ASSERT_NE(MainEntry(5, argv), nullptr);
    EngineBackend backend;
    ASSERT_TRUE(initApplication(backend));
    // The downcast holds only because the factory above makes FakeEngine.
    auto* engine = static_cast<FakeEngine*>(runnerObjects().engine);
    testing::internal::CaptureStdout();
    int frames = 0;
    // The 100-frame cap keeps a loop that never ends from hanging the test.
    while (renderApplication() && frames < 100)
        ++frames;
    testing::internal::GetCapturedStdout();
    // The controller ran the engine's ten-frame scene to its loop end.
    EXPECT_EQ(engine->host.loopCounter, 1u);
    shutdownApplication();
    // The factory is reset so that later tests do not get a FakeEngine.
    runnerObjects().makeEngine = nullptr;
    EXPECT_EQ(runnerObjects().engine, nullptr);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"stages for a benchmark", "set up benchmark",
                                                        "engine stage", "engine released"}));
    // Shutdown leaves the window object behind, so the test deletes it and clears the pointer.
    delete runnerObjects().window;
    runnerObjects().window = nullptr;
}

} // namespace
