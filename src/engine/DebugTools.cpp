/*
 * Owns the debug overlay and the free camera, and switches the scene between its own camera and
 * the free one. The constructor builds both, and when no camera is current yet it adds the free
 * camera to the scene and makes it current; update then steps the overlay and the camera each
 * frame. cameraInScene records whether the free camera is a scene node, so the destructor removes
 * it only then and switching on does not add it twice; savedCamera holds the camera to give back.
 */
#include "engine/DebugTools.h"

#include "Renderer.h"
#include "app/WindowApplication.h"
#include "debugui/DebugInfoPanel.h"
#include "debugui/DebugParametersPanel.h"
#include "debugui/LightEditorPanel.h"
#include "gfx/Gfx.h"
#include "scene/Scenario.h"

namespace
{
constexpr PixelSize referenceSize{1600, 900};
constexpr uint64_t overlayVertexBytes = 65536;
constexpr uint64_t overlayIndexBytes = 131072;
} // namespace

DebugTools::DebugTools(WindowApplication* window, Renderer* renderer, RenderPipelineBase* pipeline,
                       Scenario* scenario, PixelSize renderSize)
    : renderer(renderer), scenario(scenario)
{
    freeCamera = std::make_unique<FreeCamera>(window);
    freeCamera->camera.setPosition(Vec3{1.28f, 2.287f, 2.9f});
    freeCamera->camera.setRotation(Quaternion::fromEulerAngles(Vec3{-0.5235988f, 0.6981317f, 0.0f}));
    freeCamera->speed = 0.1f;

    const PixelSize windowSize{static_cast<uint32_t>(window->getWidth()), static_cast<uint32_t>(window->getHeight())};
    overlay = std::make_unique<DebugUI>(renderer, renderSize, windowSize, referenceSize, overlayVertexBytes,
                                        overlayIndexBytes);
    overlay->addPanel(new DebugParametersPanel("Debug parameters", 100.0f, 100.0f, pipeline));
    overlay->addPanel(new LightEditorPanel("Light editor", static_cast<float>(renderSize.width) * 0.8f, 100.0f,
                                           pipeline, renderer, scenario));
    overlay->addPanel(new DebugInfoPanel("Debug info", 300.0f, 100.0f));
    overlay->setEnabled(false);
    overlay->init(window);

    if (!currentCamera)
    {
        scenario->addNode(&freeCamera->camera, nullptr);
        currentCamera = &freeCamera->camera;
        cameraInScene = true;
    }
}

DebugTools::~DebugTools()
{
    gfx::waitIdle(renderer->getQueue());
    if (cameraInScene)
    {
        scenario->removeNode(&freeCamera->camera);
        if (currentCamera == &freeCamera->camera)
            currentCamera = savedCamera;
    }
    overlay.reset();
    freeCamera.reset();
}

void DebugTools::update(float frameTime)
{
    overlay->update(frameTime);
    overlay->render();
    freeCamera->frameTime = frameTime;
    freeCamera->update();
}

void DebugTools::toggleFreeCamera()
{
    CameraNode* node = &freeCamera->camera;
    if (freeCamera->active)
    {
        scenario->removeNode(node);
        cameraInScene = false;
        // Restores the camera saved when switching on, which is null if no camera was current
        // then.
        currentCamera = savedCamera;
    }
    else
    {
        savedCamera = currentCamera;
        // No pose is copied when there is no saved camera or the saved one is the free camera
        // itself; the free camera then keeps its last pose.
        if (savedCamera && savedCamera != node)
        {
            const Mat4& m = savedCamera->getWorldMatrix();
            node->setPosition(Vec3{m[0] + m[4] + m[8] + m[12], m[1] + m[5] + m[9] + m[13],
                                   m[2] + m[6] + m[10] + m[14]});
            Mat3 rotation;
            // Copies the upper-left 3x3 of the world matrix, moving element 4*c + r of the 4x4
            // storage to 3*c + r, so column c and row r stay the same.
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r)
                    rotation.m[3 * c + r] = m[4 * c + r];
            node->setRotation(math::quatFromMatrix(rotation));
        }
        if (!cameraInScene)
            scenario->addNode(node, nullptr);
        cameraInScene = true;
        currentCamera = node;
    }
    // Flipped last, so the branch above tests the state from before this toggle.
    freeCamera->active = !freeCamera->active;
}
