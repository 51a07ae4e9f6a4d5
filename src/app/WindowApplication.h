/*
 * Holds the state of the runner's single window: its size and mode flags, the GLFW window once it
 * is made, and a shared input context. It also holds three plain function pointers for init,
 * render and shutdown, which start null until the runner sets them. The running flag starts true
 * and is cleared through stop or setRunning(false).
 */
#pragma once

#include "app/Input.h"

#include <cstdint>
#include <memory>

class RunnerBackend;
struct GLFWwindow;

// The runner's window: its size and flags, and the callbacks through which the application runs.
class WindowApplication
{
  public:
    using InitCallback = bool (*)(RunnerBackend& graphics);
    using ShutdownCallback = void (*)();
    using RenderCallback = bool (*)();

    WindowApplication(uint64_t width, uint64_t height, bool fullscreen);

    bool isRunning() const { return running; }
    void setRunning(bool value) { running = value; }
    void stop() { running = false; }
    bool isFullscreen() const { return fullscreen; }
    void setFullscreen(bool value) { fullscreen = value; }
    bool isResizable() const { return resizable; }
    void setResizable(bool value) { resizable = value; }
    uint64_t getWidth() const { return width; }
    void setWidth(uint64_t value) { width = value; }
    uint64_t getHeight() const { return height; }
    void setHeight(uint64_t value) { height = value; }

    InitCallback getInit() const { return init; }
    void setInit(InitCallback value) { init = value; }
    ShutdownCallback getShutdown() const { return shutdown; }
    void setShutdown(ShutdownCallback value) { shutdown = value; }
    RenderCallback getRenderMethod() const { return renderMethod; }
    void setRenderMethod(RenderCallback value) { renderMethod = value; }

    // Returns a shared_ptr copy, so a holder keeps the input context alive even past the window.
    std::shared_ptr<InputContext> getInputContext() const { return inputContext; }

    GLFWwindow* getGlfwWindow() const { return glfwWindow; }
    void setGlfwWindow(GLFWwindow* value) { glfwWindow = value; }

  private:
    bool running = true;
    bool fullscreen = false;
    bool resizable = false;
    uint64_t width = 0;
    uint64_t height = 0;
    std::shared_ptr<InputContext> inputContext;
    // These are plain function pointers, so they cannot capture state; each stays null until it is
    // set.
    InitCallback init = nullptr;
    ShutdownCallback shutdown = nullptr;
    RenderCallback renderMethod = nullptr;
    GLFWwindow* glfwWindow = nullptr;
};
