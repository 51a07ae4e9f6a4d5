#pragma once

#include "app/BenchmarkHost.h"
#include "scene/DofAutoFocus.h"

class Presenter;
class RenderPipelineBase;
class Scenario;

// What the benchmark controller and the probes drive, over the loaded scenario, its timeline, the
// presenter and the depth-of-field focus.
class SceneBenchmarkHost : public BenchmarkHost
{
  public:
    SceneBenchmarkHost(Scenario* scenario, Presenter* presenter, RenderPipelineBase* pipeline);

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

  private:
    Scenario* scenario;
    Presenter* presenter;
    RenderPipelineBase* pipeline;
    DofAutoFocus dofAutoFocus;
};
