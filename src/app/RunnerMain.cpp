/*
 * Runs a runner's whole life with GLFW. AppInit builds the settings and window through MainEntry,
 * opens the GLFW window and graphics context, and calls the init callback. runnerMain then polls
 * events and renders frames until the window stops running, and shutdownWindow tears everything
 * down in a fixed order. The exit code is -1 for a failed start or a stopped stage, 1 for a
 * benchmark run that lost results, and 0 for success. The static GLFW callbacks reach the
 * WindowApplication through the window's user pointer.
 */
#include "app/RunnerMain.h"

#include "app/Application.h"
#include "app/BenchmarkController.h"
#include "app/ConfigVariableStore.h"
#include "app/Input.h"
#include "app/Logger.h"
#include "app/MainEntry.h"
#include "app/RunnerBackend.h"
#include "app/WindowApplication.h"

#include <GLFW/glfw3.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A benchmark run's results are its whole purpose: a run that lost any must say which. Empty when
// nothing is missing.
std::string missingResults()
{
    const BenchmarkController* controller = runnerObjects().controller;
    // Outside benchmark mode, in demo mode, or without a controller, no result is expected, so
    // nothing counts as missing.
    if (!runnerObjects().benchmarkMode || ConfigVariableStore::instance().valueOr("DemoMode", false) ||
        !controller)
        return "";
    const uint64_t loops = controller->getLoopsDone();
    const std::vector<uint64_t>& unwritten = controller->getUnwrittenLoops();
    if (loops == 0)
        return "The benchmark run wrote no result file: no loop ended.";
    if (unwritten.empty())
        return "";
    // Example: with 3 loops and loop 2 unwritten, the text is "The benchmark run wrote the result
    // files of 2 of its 3 loops; the result file of loop 2 could not be written."
    std::string which = unwritten.size() > 1 ? "the result files of loops " : "the result file of loop ";
    for (size_t i = 0; i < unwritten.size(); ++i)
        which += (i > 0 ? ", " : "") + std::to_string(unwritten[i]);
    which += " could not be written.";
    // Every loop failed, so the sentence with the count is left out.
    if (unwritten.size() == loops)
        return "The benchmark run wrote no result file: " + which;
    return "The benchmark run wrote the result files of " + std::to_string(loops - unwritten.size()) +
           " of its " + std::to_string(loops) + " loops; " + which;
}
} // namespace

bool isWindowSizeValid(uint64_t width, uint64_t height)
{
    return areSidesWithin(width, height, largestWindowSide);
}

int runnerMain(int argc, const char* const* argv, RunnerBackend& backend)
{
    WindowApplication* window = AppInit(argc, argv, backend);
    if (!window)
        return -1;
    Logger::instance().log(LogLevel::Debug, 2048, "Entering Rendering loop");
    if (!window->getRenderMethod())
    {
        Logger::instance().log(LogLevel::Debug, 2048, "Window has no renderMethod.");
        return -1;
    }
    while (window->isRunning())
    {
        // Events are polled before the input update and the frame, so this frame already sees the
        // key and close callbacks it triggers.
        glfwPollEvents();
        keyboardInput().update();
        backend.beginFrame();
        window->getRenderMethod()();
        backend.endFrame();
    }
    Logger::instance().log(LogLevel::Debug, 2048, "Shutting down.");
    // A stage that stopped the run could not build its frame (the device refused what it needs, say):
    // the run failed as a start does, and nothing was measured that a result file could have lost.
    const Application* application = runnerObjects().application;
    // Both values are read before shutdownWindow, because its shutdown callback deletes the
    // application and the controller.
    const bool failed = application && application->isStopped();
    const std::string missing = failed ? std::string() : missingResults();
    shutdownWindow(*window, backend);
    if (failed)
        return -1;
    if (!missing.empty())
    {
        Logger::instance().log(LogLevel::Error, 2048, "%s", missing.c_str());
        return 1;
    }
    return 0;
}

WindowApplication* AppInit(int argc, const char* const* argv, RunnerBackend& backend)
{
    WindowApplication* window = MainEntry(argc, argv);
    if (!window)
        return nullptr; // MainEntry said which setting it refused
    if (!initWindow(*window, backend))
        return nullptr;
    // A missing init callback counts as a failed one.
    if (!window->getInit() || !window->getInit()(backend))
    {
        Logger::instance().log(LogLevel::Error, 2048, "Application initialization failure.\n");
        // What the start made goes as at the end of a run: the engine, the graphics context, the window.
        shutdownWindow(*window, backend);
        return nullptr;
    }
    // Set only after a successful init, so runnerMain's loop never runs on a half-made start.
    window->setRunning(true);
    return window;
}

bool initWindow(WindowApplication& window, RunnerBackend& backend)
{
    // Installed before glfwInit so that errors from GLFW's own start are logged too.
    glfwSetErrorCallback(windowErrorCallback);
    if (glfwInit() != GLFW_TRUE)
    {
        Logger::instance().log(LogLevel::FatalError, 2048,
                               "Could not start GLFW: no display to open a window on.");
        return false;
    }
    // Hints go in before createGlfwWindow, since GLFW reads them when the window is made.
    backend.setWindowHints();
    if (!createGlfwWindow(window, backend))
        return false;
    if (!backend.createGraphicsContext(window))
    {
        Logger::instance().log(LogLevel::FatalError, 2048, "Could not create the graphics context.");
        Logger::instance().log(LogLevel::Error, 2048, "Application initialization failure.\n");
        return false;
    }
    resetInput(*window.getInputContext());
    return true;
}

bool createGlfwWindow(WindowApplication& window, const RunnerBackend& backend)
{
    const char* title = backend.windowTitle();
    const bool fullscreen = ConfigVariableStore::instance().valueOr("Fullscreen", false);
    window.setFullscreen(fullscreen);

    GLFWwindow* handle = nullptr;
    if (fullscreen)
    {
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        // The primary monitor's current mode gives the size, color depth and refresh rate, so the
        // fullscreen window keeps that mode. The window's stored size is replaced by it, and
        // initApplication later passes that size on.
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        if (!mode)
        {
            Logger::instance().log(LogLevel::FatalError, 2048,
                                   "Could not find a monitor for the fullscreen window.");
            return false;
        }
        window.setWidth(static_cast<uint64_t>(mode->width));
        window.setHeight(static_cast<uint64_t>(mode->height));
        glfwWindowHint(GLFW_RED_BITS, mode->redBits);
        glfwWindowHint(GLFW_GREEN_BITS, mode->greenBits);
        glfwWindowHint(GLFW_BLUE_BITS, mode->blueBits);
        glfwWindowHint(GLFW_REFRESH_RATE, mode->refreshRate);
        handle = glfwCreateWindow(mode->width, mode->height, title, monitor, nullptr);
    }
    else
    {
        // Checked before the cast to int: a negative Resolution arrives as a huge unsigned side.
        // For example, -1x720 fails and is printed as -1x720.
        if (!isWindowSizeValid(window.getWidth(), window.getHeight()))
        {
            // The size came from a signed "Resolution": show it as given.
            Logger::instance().log(LogLevel::FatalError, 2048,
                                   "Invalid window size %lldx%lld: a window is 1 to %llu pixels a side.",
                                   static_cast<long long>(window.getWidth()),
                                   static_cast<long long>(window.getHeight()),
                                   static_cast<unsigned long long>(largestWindowSide));
            return false;
        }
        glfwWindowHint(GLFW_RESIZABLE, window.isResizable() ? GLFW_TRUE : GLFW_FALSE);
        handle = glfwCreateWindow(static_cast<int>(window.getWidth()), static_cast<int>(window.getHeight()),
                                  title, nullptr, nullptr);
    }
    if (!handle)
    {
        // The back end may add an Error line explaining the refusal before the FatalError line.
        backend.reportRefusedWindow(glfwGetError(nullptr));
        Logger::instance().log(LogLevel::FatalError, 2048, "Could not create the window \"%s\".", title);
        return false;
    }
    window.setGlfwWindow(handle);
    // The user pointer lets the static callbacks below reach this WindowApplication.
    glfwSetWindowUserPointer(handle, &window);
    glfwSetWindowCloseCallback(handle, windowCloseCallback);
    glfwSetMouseButtonCallback(handle, windowMouseButtonCallback);
    glfwSetScrollCallback(handle, windowScrollCallback);
    glfwSetKeyCallback(handle, windowKeyCallback);
    glfwSetCharCallback(handle, windowCharCallback);
    glfwSetCursorPosCallback(handle, windowCursorPosCallback);
    return true;
}

void shutdownWindow(WindowApplication& window, RunnerBackend& backend)
{
    // The device is idled before the shutdown callback deletes the engine objects that used it.
    backend.waitIdle();
    if (window.getShutdown())
        window.getShutdown()();
    backend.destroyGraphicsContext();
    // The pause between destroying the graphics context and destroying the device.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    backend.destroyDevice();
    // The GLFW window goes after the device, then GLFW itself; the WindowApplication object is not
    // deleted.
    glfwDestroyWindow(window.getGlfwWindow());
    window.setGlfwWindow(nullptr);
    glfwTerminate();
}

void windowCloseCallback(GLFWwindow* handle)
{
    auto* window = static_cast<WindowApplication*>(glfwGetWindowUserPointer(handle));
    Logger::instance().log(LogLevel::Debug, 2048, "Closing window");
    // Closing only stops the application; the close flag is cleared so GLFW keeps the window and
    // teardown stays with shutdownWindow.
    if (window)
        window->stop();
    glfwSetWindowShouldClose(handle, GLFW_FALSE);
}

void windowErrorCallback(int, const char* description)
{
    // A null description is logged as empty text.
    Logger::instance().log(LogLevel::Debug, 2048, "Window error %s", description ? description : "");
}
