#pragma once

#include <cstdint>

class Application;
class BenchmarkController;
class ConfigVariableStore;
class RunnerBackend;
class RunnerEngine;
class WindowApplication;

// The runner's process-wide application objects, made by MainEntry and deleted by the shutdown
// callback.
struct RunnerObjects
{
    Application* application = nullptr;
    BenchmarkController* controller = nullptr;
    WindowApplication* window = nullptr; // lives to the end of the process
    bool benchmarkMode = false;          // "BenchmarkMode" after the test type was applied
    // Set by the program before it starts; MainEntry makes the engine with it.
    RunnerEngine* (*makeEngine)() = nullptr;
    RunnerEngine* engine = nullptr;
};

RunnerObjects& runnerObjects();

// Registers every setting, reads the "config" file and the command line, applies the test type,
// makes the application objects and queues the stages. Returns the configured window, or null after a
// FatalError line when a setting cannot be used (a "RenderPipeline" that cannot name the result file).
WindowApplication* MainEntry(int argc, const char* const* argv);

// A "LoopCount" of 0 or below -1 counts no loop the run could end at: it is refused with a Warning
// and the default, -1 (until the window is closed), stands.
void refuseLoopCountThatCannotEnd(ConfigVariableStore& store);

// A "RenderResolution" with a side of 0 renders at the window's size ("Resolution"); one with a side
// below 0 is no size: it is refused with a Warning and renders at the window's size as well.
void resolveRenderResolution(ConfigVariableStore& store);

// Whether both sides are 1 to largest pixels: the bound of window and render sizes.
bool areSidesWithin(uint64_t width, uint64_t height, uint64_t largest);

// False, after a FatalError line, when a side of "RenderResolution" is not 1 to the device's largest
// image side: nothing that large is asked of the device.
bool isRenderSizeValid(const ConfigVariableStore& store, uint64_t largestImageSide);

// "DebugLevel" of this build: 1 in development builds and tests (the debug overlay can be reached),
// 0 in release builds (CMake option CORVANE_DEFAULT_DEBUG_LEVEL).
constexpr uint32_t defaultDebugLevel = CORVANE_DEFAULT_DEBUG_LEVEL;

// Registers the runner's settings with their defaults; "DebugLevel" is then read-only.
void registerSettings();

// The window callbacks MainEntry installs.
bool initApplication(RunnerBackend& graphics);
void shutdownApplication();
bool renderApplication();
