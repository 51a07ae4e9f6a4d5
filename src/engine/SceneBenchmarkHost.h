#pragma once

#include "app/BenchmarkHost.h"
#include "scene/DofAutoFocus.h"

#include <memory>

class DebugTools;
class Presenter;
class RenderPipelineBase;
class Scenario;

// What the benchmark controller and the probes drive, over the loaded scenario, its timeline, the
// presenter and the depth-of-field focus.
class SceneBenchmarkHost : public BenchmarkHost
{
  public:
    SceneBenchmarkHost(Scenario* scenario, Presenter* presenter, RenderPipelineBase* pipeline);
    ~SceneBenchmarkHost() override;

    uint64_t getFrameCount() override;
    uint64_t getFrame() override;
    uint64_t getLoopCounter() override;
    double getFramesPerSecond() override;
    void seek(uint64_t frame) override;
    void pause() override;
    void resume() override;
    void enableRoot() override;
    void update(float time, float step) override;
    void configurePresenter(bool tiled, uint32_t tileCount) override;
    void startBehaviours() override;
    void updateBehaviours() override;
    bool isPaused() override;
    void stepForward(float step) override;
    void stepBack(float step) override;
    void startDebugTools(WindowApplication* window) override;
    void updateDebugTools(float frameTime) override;
    void toggleOverlay() override;
    void toggleFreeCamera() override;

    // Null unless the run has its debug tools.
    DebugTools* getDebugTools() const { return debugTools.get(); }

  private:
    Scenario* scenario;
    Presenter* presenter;
    RenderPipelineBase* pipeline;
    DofAutoFocus dofAutoFocus;
    std::unique_ptr<DebugTools> debugTools;
};
