// A whole benchmark run on the recording back end: the engine's stages before the controller, the
// test scene package, and the result file of each loop.

#include "engine/SceneRunnerEngine.h"

#include "ProbeFixture.h"
#include "app/BenchmarkController.h"
#include "app/ConfigVariableStore.h"
#include "app/MainEntry.h"
#include "renderpipeline/DepthOfFieldRoutine.h"
#include "renderpipeline/RenderPipelineBase.h"
#include "scene/CameraNode.h"
#include "scene/Scenario.h"
#include "support/WorkingFolder.h"

#include "json/Json.h"
#include <cmath>
#include <filesystem>

namespace
{

namespace fs = std::filesystem;
using enginetest::FakePresenter;

class SceneRunnerEngineTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ConfigVariableStore::instance().clear();
        registerSettings();
        store().getString("FilePath")->value = CORVANE_TEST_PACKAGE;
        store().getInt2("Resolution")->value = Int2{160, 90};
        store().getInt2("RenderResolution")->value = Int2{160, 90};
        store().getString("RenderPipeline")->value = "lowend";
        savedCamera = currentCamera;
        currentCamera = nullptr;
        application.setPresenter(&presenter);
        application.setQueue(backend.queue());
    }
    void TearDown() override { currentCamera = savedCamera; }

    static ConfigVariableStore& store() { return ConfigVariableStore::instance(); }

    // Runs frames until the stages are done; the log they wrote.
    std::string run(SceneRunnerEngine& engine, BenchmarkController& controller, bool benchmark)
    {
        engine.addStages(application, benchmark);
        application.addStage(&controller);
        testing::internal::CaptureStdout();
        const bool ready = engine.setUp(application, backend.device(), !benchmark);
        if (ready)
        {
            controller.setHost(engine.getBenchmarkHost());
            for (frames = 0; frames < 5000; ++frames)
            {
                backend.beginFrame();
                const bool running = application.runStages();
                backend.endFrame();
                if (!running)
                    break;
            }
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ready) << log;
        return log;
    }

    WorkingFolder working; // the hardware report is written into the working folder
    const fs::path& folder = working.path();
    gfxtest::RecordingBackend backend;
    FakePresenter presenter;
    Application application;
    CameraNode* savedCamera = nullptr;
    int frames = 0;
};

TEST_F(SceneRunnerEngineTest, BenchmarkRunProbesThenWritesEachLoop)
{
    store().getBool("BenchmarkMode")->value = true;
    store().getInt("LoopCount")->value = 2;
    store().getString("ReportPath")->value = (folder / "loop_${LOOP_COUNT}.json").string();
    std::string log;
    {
        SceneRunnerEngine engine;
        BenchmarkController controller;
        log = run(engine, controller, true);
    }
    // Probe lines (the low-end chain's light culler is tuned), no errors.
    EXPECT_NE(log.find("[DEBUG] Fps with vulkan secondaries: "), std::string::npos) << log;
    EXPECT_NE(log.find("[DEBUG] use vulkan secondary commandbuffers: "), std::string::npos) << log;
    const std::string selected = "[DEBUG] selected workgroup size ";
    const size_t at = log.find(selected);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string size = log.substr(at + selected.size(), log.find(',', at) - at - selected.size());
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[FATAL ERROR]"), std::string::npos) << log;
    // 52 frames of the recording-way probe and 8 x 17 of the work-group probe; the controller's first
    // frame; two loops of 121 steps each (the single-precision clock shows frame 41 twice).
    EXPECT_EQ(frames, 52 + 8 * 17 + 2 * 121);

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".json")
            files.push_back(entry.path());
    ASSERT_EQ(files.size(), 2u);
    for (const fs::path& file : files)
    {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::is_regular_file(file));
        std::string error;
        const json::Value document = json::parse(readTextFile(file), &error);
        ASSERT_TRUE(error.empty()) << error;
        const json::Value& frameSection = json::member(document, "frames");
        EXPECT_EQ(json::asInt(json::member(frameSection, "count")), 117);
        EXPECT_GE(json::asArray(json::member(frameSection, "frameTimes")).size(), 117u);
        const json::Value& configuration = json::member(document, "configuration");
        EXPECT_EQ(json::asString(json::member(configuration, "computeWorkGroupSize")), size + ", 1 , 1");
        EXPECT_EQ(json::asString(json::member(configuration, "filePath")), CORVANE_TEST_PACKAGE);
        EXPECT_GT(json::asDouble(json::member(json::member(document, "result"), "score")), 0.0);
    }
}

TEST_F(SceneRunnerEngineTest, ExperienceRunPlaysOneLoopWithoutProbesOrFiles)
{
    store().getBool("DemoMode")->value = true;
    store().getInt("LoopCount")->value = 1;
    SceneRunnerEngine engine;
    BenchmarkController controller;
    const std::string log = run(engine, controller, false);
    EXPECT_EQ(log.find("Fps with vulkan secondaries"), std::string::npos);
    EXPECT_EQ(log.find("ClusteredLightCullerRoutine"), std::string::npos);
    EXPECT_GT(frames, 2);
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".json") << entry.path();
}

TEST_F(SceneRunnerEngineTest, FirstFrameIsDrawnWithTheFocusOfItsStartFrame)
{
    // An eighth into the loop the test scene's camera is a unit higher than where it was loaded, so
    // its distance to the focus node differs from the loaded one as well as from the preset's.
    store().getString("RenderPipeline")->value = "highend";
    store().getUInt("InitialFrame")->value = 15;
    store().getBool("Paused")->value = true;
    SceneRunnerEngine engine;
    BenchmarkController controller;
    engine.addStages(application, false);
    application.addStage(&controller);
    testing::internal::CaptureStdout();
    const bool ready = engine.setUp(application, backend.device(), true);
    std::string log;
    if (ready)
    {
        controller.setHost(engine.getBenchmarkHost());
        // One frame: the preset, then the controller's start, whose scene update draws it.
        backend.beginFrame();
        application.runStages();
        backend.endFrame();
    }
    log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ready) << log;

    auto* pipeline = dynamic_cast<RenderPipelineBase*>(application.getRenderPipeline());
    ASSERT_NE(pipeline, nullptr);
    auto* routine = dynamic_cast<DepthOfFieldRoutine*>(pipeline->findRoutine("DepthOfFieldRoutine"));
    ASSERT_NE(routine, nullptr);
    const SceneNode* focus = application.getScenario()->root.findChild("MainCamera_v2_Focus");
    ASSERT_NE(focus, nullptr);
    ASSERT_NE(currentCamera, nullptr);
    const Vec3 camera = math::translationOf(currentCamera->getWorldMatrix());
    const Vec3 target = math::translationOf(focus->getWorldMatrix());
    const Vec3 offset{target.x - camera.x, target.y - camera.y, target.z - camera.z};
    const float d = std::sqrt(math::dot(offset, offset));
    EXPECT_NEAR(camera.y, 5.0f, 0.05f);

    float nearRange[2], farRange[2];
    routine->getNearRange(nearRange[0], nearRange[1]);
    routine->getFarRange(farRange[0], farRange[1]);
    EXPECT_NEAR(nearRange[0], d - 50.0f, 1e-3f);
    EXPECT_NEAR(nearRange[1], d - 10.0f, 1e-3f);
    EXPECT_NEAR(farRange[0], d + 10.0f, 1e-3f);
    EXPECT_NEAR(farRange[1], d + 50.0f, 1e-3f);
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

} // namespace
