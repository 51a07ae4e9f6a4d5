// The debug tools of an interactive run on the recording back end: the overlay starts hidden with its
// panels, and Space switches the scene between its camera and the free camera placed from it.

#include "engine/DebugTools.h"

#include "Effect.h"
#include "Renderer.h"
#include "ResourceRegistry.h"
#include "app/Input.h"
#include "app/WindowApplication.h"
#include "renderpipeline/RenderPipelineBase.h"
#include "scene/Scenario.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <gtest/gtest.h>

namespace
{

class EmptyPipeline : public RenderPipelineBase
{
  public:
    EmptyPipeline() : RenderPipelineBase(64, 36) {}
    void build() override {}
};

class DebugToolsTest : public ::testing::Test
{
  protected:
    DebugToolsTest()
    {
        window.getInputContext()->keyboard = &keyboard;
        window.getInputContext()->mouse = &mouse;
        sceneCamera.setPosition(Vec3{1.0f, 2.0f, 3.0f});
        // Turned a quarter about +y.
        sceneCamera.setRotation(Quaternion{0.0f, 0.70710677f, 0.0f, 0.70710677f});
        sceneCamera.updateTransform(Mat4{}, true);
    }
    ~DebugToolsTest() override
    {
        tools.reset();
        currentCamera = nullptr;
        scenario.reset();
        renderer.shutdown();
        registry.collectDestroyed();
    }

    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    std::unique_ptr<Scenario> scenario = std::make_unique<Scenario>(&renderer);
    EmptyPipeline pipeline;
    KeyboardInput keyboard;
    MouseInput mouse;
    WindowApplication window{320, 180, false};
    CameraNode sceneCamera{0.8f, 0.1f, 100.0f, 1.5f};
    std::unique_ptr<DebugTools> tools;
};

TEST_F(DebugToolsTest, SpaceSwitchesToAFreeCameraPlacedFromTheSceneCameraAndBack)
{
    currentCamera = &sceneCamera;
    tools = std::make_unique<DebugTools>(&window, &renderer, &pipeline, scenario.get(), PixelSize{320, 180});
    EXPECT_FALSE(tools->getOverlay()->isEnabled());
    const auto& panels = tools->getOverlay()->getPanels();
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(panels[0]->getTitle(), "Debug parameters");
    EXPECT_EQ(panels[0]->getRows().size(), 1u); // the buttons only: no post-processing routine here
    EXPECT_EQ(panels[1]->getTitle(), "Light editor");
    EXPECT_TRUE(panels[1]->getRows().empty()); // no light culler here
    EXPECT_EQ(panels[2]->getTitle(), "Debug info");
    FreeCamera& free = *tools->getFreeCamera();
    EXPECT_FLOAT_EQ(free.speed, 0.1f);
    EXPECT_EQ(currentCamera, &sceneCamera);

    tools->toggleFreeCamera();
    EXPECT_TRUE(free.active);
    EXPECT_EQ(currentCamera, &free.camera);
    // The world matrix applied to (1, 1, 1, 1): the position plus the sum of the rotated axes.
    const Vec3 placed = free.camera.getPosition();
    EXPECT_NEAR(placed.x, 1.0f + 1.0f, 1e-5f); // x axis -> (0, 0, -1), z axis -> (1, 0, 0)
    EXPECT_NEAR(placed.y, 2.0f + 1.0f, 1e-5f);
    EXPECT_NEAR(placed.z, 3.0f - 1.0f, 1e-5f);
    EXPECT_NEAR(free.camera.rotation.y, 0.70710677f, 1e-5f);
    EXPECT_NEAR(free.camera.rotation.w, 0.70710677f, 1e-5f);
    EXPECT_EQ(scenario->cameras.size(), 1u);

    tools->toggleFreeCamera();
    EXPECT_FALSE(free.active);
    EXPECT_EQ(currentCamera, &sceneCamera);
    EXPECT_TRUE(scenario->cameras.empty());

    tools->toggleOverlay();
    EXPECT_TRUE(tools->getOverlay()->isEnabled());
    tools->update(1.0f / 60.0f);
}

TEST_F(DebugToolsTest, ASceneWithoutACameraIsGivenTheFreeCamera)
{
    currentCamera = nullptr;
    tools = std::make_unique<DebugTools>(&window, &renderer, &pipeline, scenario.get(), PixelSize{320, 180});
    EXPECT_EQ(currentCamera, &tools->getFreeCamera()->camera);
    tools.reset();
    EXPECT_EQ(currentCamera, nullptr);
    EXPECT_TRUE(scenario->cameras.empty());
}

} // namespace
