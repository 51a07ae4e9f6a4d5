#pragma once

#include "app/RunnerEngine.h"

#include <memory>

class AppStage;
class EngineContext;
class SceneBenchmarkHost;
class SecondaryCommandBufferProbe;
class WorkGroupSizeProbe;

// The runners' engine: the engine context over the scene package, the probes of a benchmark run,
// the post-processing preset of the chosen pipeline, and the scene the benchmark plays.
class SceneRunnerEngine : public RunnerEngine
{
  public:
    SceneRunnerEngine();
    ~SceneRunnerEngine() override;

    void addStages(Application& application, bool benchmarkMode) override;
    bool setUp(Application& application, gfx::Device* device, bool interactive) override;
    BenchmarkHost* getBenchmarkHost() override;

  private:
    std::unique_ptr<EngineContext> context;
    std::unique_ptr<SecondaryCommandBufferProbe> secondaryProbe;
    std::unique_ptr<WorkGroupSizeProbe> workGroupProbe;
    std::unique_ptr<AppStage> presetStage;
    std::unique_ptr<SceneBenchmarkHost> host;
};

// For runnerObjects().makeEngine.
RunnerEngine* makeSceneRunnerEngine();
