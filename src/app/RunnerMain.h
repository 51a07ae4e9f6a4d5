#pragma once

class RunnerBackend;
class WindowApplication;
struct GLFWwindow;

// The body of a runner's main: configure, open the window, run frames until the window stops,
// tear down. 0 after a normal run; -1 when the start failed; 1 when a benchmark run could not write
// the result file of one or more of its loops (or ended before any loop did).
int runnerMain(int argc, const char* const* argv, RunnerBackend& backend);

// Configures the runner and opens its window and graphics context; null on failure.
WindowApplication* AppInit(int argc, const char* const* argv, RunnerBackend& backend);
bool initWindow(WindowApplication& window, RunnerBackend& backend);
bool createGlfwWindow(WindowApplication& window, const char* title);
void shutdownWindow(WindowApplication& window, RunnerBackend& backend);

void windowCloseCallback(GLFWwindow* window);
void windowErrorCallback(int code, const char* description);
