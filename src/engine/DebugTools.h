#pragma once

// The debug tools of an interactive run with "DebugLevel" 1: the overlay with its three panels
// ("Debug parameters", "Light editor", "Debug info") and the free camera, built on the window and
// stepped once a frame after the timeline. F10 shows or hides the overlay (hidden at the start),
// Space switches the scene between its camera and the free camera.

#include "debugui/DebugUI.h"
#include "debugui/FreeCamera.h"

#include <memory>

class CameraNode;
class RenderPipelineBase;
class Renderer;
class Scenario;
class WindowApplication;

class DebugTools
{
  public:
    DebugTools(WindowApplication* window, Renderer* renderer, RenderPipelineBase* pipeline, Scenario* scenario,
               PixelSize renderSize);
    // Waits for the frames in flight, gives the scene its camera back and deletes the tools.
    ~DebugTools();
    DebugTools(const DebugTools&) = delete;
    DebugTools& operator=(const DebugTools&) = delete;

    void update(float frameTime);
    void toggleOverlay() { overlay->setEnabled(!overlay->isEnabled()); }
    // Switching on puts the free camera at the scene camera's world matrix applied to (1, 1, 1, 1),
    // with its rotation; switching off gives the scene its camera back.
    void toggleFreeCamera();

    DebugUI* getOverlay() const { return overlay.get(); }
    FreeCamera* getFreeCamera() const { return freeCamera.get(); }

  private:
    Renderer* renderer;
    Scenario* scenario;
    std::unique_ptr<FreeCamera> freeCamera;
    std::unique_ptr<DebugUI> overlay;
    CameraNode* savedCamera = nullptr;
    bool cameraInScene = false;
};
