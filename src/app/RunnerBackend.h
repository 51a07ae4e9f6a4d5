#pragma once

#include <cstdint>

class Application;
class Presenter;
class WindowApplication;
namespace gfx
{
struct Device;
struct Queue;
} // namespace gfx

// The graphics side of a runner (Vulkan or OpenGL): what the window and the frame loop ask of it.
class RunnerBackend
{
  public:
    virtual ~RunnerBackend() = default;

    virtual const char* windowTitle() const = 0;
    // Window hints given before the window is made (the client API among them).
    virtual void setWindowHints() = 0;
    // GLFW could not make the window, with this error code: an Error line saying what the back end's
    // window asks of the driver, when the code shows the driver lacks it (nothing by default).
    virtual void reportRefusedWindow(int glfwError) const { (void)glfwError; }
    // After the window exists; false when no graphics context could be made.
    virtual bool createGraphicsContext(WindowApplication& window) = 0;
    // After createGraphicsContext: the longest side of an image the device renders into.
    virtual uint64_t largestImageSide() const = 0;
    // From the init callback: gives the application its presenter and queue, then has the runner's
    // engine (runnerObjects().engine, when there is one) set up on the device. False ends the start.
    virtual bool setUpEngine(Application& application, bool interactive) = 0;

    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;
    virtual void waitIdle() = 0;
    // Teardown, in this order with a pause between: the graphics context, then the device.
    virtual void destroyGraphicsContext() = 0;
    virtual void destroyDevice() = 0;
};

// What every backend's setUpEngine does once its presenter exists, so that both runners hand the
// engine over in the same order: the application takes the presenter and the queue, then the
// runner's engine (when there is one) is set up on the device.
bool setUpEngineOn(Application& application, Presenter* presenter, gfx::Queue* queue, gfx::Device* device,
                   bool interactive);
