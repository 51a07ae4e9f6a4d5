#pragma once

#include "app/AppStage.h"
#include "app/HighResolutionTimer.h"
#include "app/ResultUploader.h"

#include "app/Input.h"

#include <cstdint>
#include <string>
#include <vector>

class Application;
class BenchmarkHost;

// The measured run: times every frame, advances the scene by a fixed step (real time in demo
// mode) and, at each loop end of the timeline, writes (and uploads) that loop's result.
class BenchmarkController : public AppStage
{
  public:
    BenchmarkController();
    // Removes the debug keys.
    ~BenchmarkController();
    BenchmarkController(const BenchmarkController&) = delete;
    BenchmarkController& operator=(const BenchmarkController&) = delete;

    // The scene the controller drives; set once the engine has loaded it.
    void setHost(BenchmarkHost* value) { host = value; }

    bool update(Application& application) override;
    void start(Application& application);
    // False when the result file could not be written.
    bool writeResults(std::string reportPath, Application& application);

    // Loops whose end the run has seen so far.
    uint64_t getLoopsDone() const { return loopsDone; }
    // Of those, the loops (counted from 1) whose result file could not be written; a demo run
    // writes none and misses none.
    const std::vector<uint64_t>& getUnwrittenLoops() const { return unwrittenLoops; }
    // True when the run has the overlay, the free camera and the debug keys.
    bool hasDebugTools() const { return debugTools; }
    // Switches between the scene camera and the free camera (Space).
    bool toggleFreeCamera();

  private:
    void startDebugTools(Application& application);

    HighResolutionTimer timer;
    std::vector<uint64_t> frameTimes;
    double sceneTime = 0.0;
    uint64_t lastLoopCounter = 0;
    uint64_t loopsDone = 0;
    std::vector<uint64_t> unwrittenLoops;
    BenchmarkHost* host = nullptr;
    bool started = false;
    bool benchmarkMode = false;
    bool debugTools = false;
    KeyboardInput* keyboard = nullptr;
    std::vector<InputListener> debugKeys;
    ResultUploader uploader;
};
