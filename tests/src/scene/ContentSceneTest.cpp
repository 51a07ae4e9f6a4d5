// The content package the build writes beside the programs, loaded and played the way the runner
// does it: loader, scenario set-up, then one whole loop of fixed steps.

#include "LightManager.h"
#include "Renderer.h"
#include "ResourceRegistry.h"
#include "app/ConfigVariableStore.h"
#include "scene/Scenario.h"
#include "scene/SceneLoader.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>

TEST(ContentScene, LoadsAndPlaysOneLoop)
{
    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    // Global setting the loader takes the camera aspect from: 320 by 180 gives the 320/180 checked
    // below.
    ConfigVariableStore::instance().add<Int2>("Resolution", Int2{320, 180});
    // currentCamera is global. Clearing it shows which camera the loader chooses, and the saved
    // value is restored at the end.
    CameraNode* savedCamera = currentCamera;
    currentCamera = nullptr;

    std::ifstream file(CORVANE_TEST_PACKAGE, std::ios::binary);
    ASSERT_TRUE(file) << CORVANE_TEST_PACKAGE;
    SceneLoader loader(file, CORVANE_TEST_PACKAGE);
    // Load and init output is captured so any [ERROR] or [WARNING] line fails the test. A failed
    // load prints what was captured.
    testing::internal::CaptureStdout();
    std::unique_ptr<Scenario> scenario(loader.load(nullptr, &renderer));
    ASSERT_NE(scenario, nullptr) << testing::internal::GetCapturedStdout();
    ASSERT_TRUE(scenario->init());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;

    ASSERT_NE(currentCamera, nullptr);
    EXPECT_FLOAT_EQ(currentCamera->aspect, 320.0f / 180.0f);
    EXPECT_FALSE(scenario->meshes.empty());
    ASSERT_FALSE(scenario->lights.empty());
    for (const LightNode* light : scenario->lights)
        EXPECT_NE(light->light, nullptr);

    for (const MeshNode* mesh : scenario->meshes)
        EXPECT_FALSE(mesh->materialIds.empty());

    TimelinePlayer* timeline = scenario->timeline;
    ASSERT_NE(timeline, nullptr);
    const Vec3 start = math::translationOf(currentCamera->getWorldMatrix());
    const float step = 1.0f / 60.0f;
    float time = 0.0f;
    bool cameraMoved = false;
    // Steps 1/60 s at a time until the timeline first wraps. The 10000-frame cap, about 167 s,
    // ends the test if the timeline never loops.
    for (int frame = 0; frame < 10000 && timeline->getLoopCounter() == 0; ++frame, time += step)
    {
        scenario->update(time, step);
        const Vec3 now = math::translationOf(currentCamera->getWorldMatrix());
        cameraMoved = cameraMoved || now.x != start.x || now.y != start.y || now.z != start.z;
    }
    EXPECT_TRUE(cameraMoved);
    // Stopping at the first wrap leaves the timeline on loop 1, back at frame 0.
    EXPECT_EQ(timeline->getLoopCounter(), 1u);
    EXPECT_EQ(timeline->getFrame(), 0u);
    EXPECT_EQ(renderer.getLightManager()->getActiveLights(1).size(), 1u);

    // The scenario goes first, then the renderer shuts down, then the registry collects what was
    // dropped.
    scenario.reset();
    renderer.shutdown();
    registry.collectDestroyed();
    currentCamera = savedCamera;
}
