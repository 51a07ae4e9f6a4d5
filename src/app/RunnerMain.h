#pragma once

#include <cstdint>

class RunnerBackend;
class WindowApplication;
struct GLFWwindow;

// The body of a runner's main: configure, open the window, run frames until the window stops,
// tear down. 0 after a normal run; -1 when the start failed or a stage stopped the run (its frame
// could not be built); 1 when a benchmark run could not write the result file of one or more of its
// loops (or ended before any loop did).
int runnerMain(int argc, const char* const* argv, RunnerBackend& backend);

// Configures the runner and opens its window and graphics context; null on failure.
WindowApplication* AppInit(int argc, const char* const* argv, RunnerBackend& backend);
bool initWindow(WindowApplication& window, RunnerBackend& backend);
// The back end's window; false (after a FatalError line) when it cannot be made, among others for a
// windowed size that isWindowSizeValid refuses.
bool createGlfwWindow(WindowApplication& window, const RunnerBackend& backend);

// X11 coordinates are 16-bit signed: no window side can be longer. The device may allow less; the
// back ends check their own limits when they make the graphics context.
constexpr uint64_t largestWindowSide = 32767;
bool isWindowSizeValid(uint64_t width, uint64_t height);
void shutdownWindow(WindowApplication& window, RunnerBackend& backend);

void windowCloseCallback(GLFWwindow* window);
void windowErrorCallback(int code, const char* description);
