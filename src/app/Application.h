#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AppStage;
class Renderer;
class RenderPipeline;
class Scenario;
class WindowApplication;
class Presenter;
namespace gfx
{
struct Queue;
}

// The runner's stages in run order and the engine objects they reach. Owns neither.
class Application
{
  public:
    Application() = default;

    void addStage(AppStage* stage) { stages.push_back(stage); }

    // Runs the current stage; when it finishes, the next one runs in the same call. False once every
    // stage has finished, or once a stage has stopped the run.
    bool runStages();
    // For a stage that cannot go on (its frame could not be built): no later stage runs and
    // runStages returns false, which ends the run.
    void stopStages() { stopped = true; }
    bool isStopped() const { return stopped; }

    Renderer* getRenderer() const { return renderer; }
    void setRenderer(Renderer* value) { renderer = value; }
    RenderPipeline* getRenderPipeline() const { return renderPipeline; }
    void setRenderPipeline(RenderPipeline* value) { renderPipeline = value; }
    Scenario* getScenario() const { return scenario; }
    void setScenario(Scenario* value) { scenario = value; }
    std::string getScenarioPath() const { return scenarioPath; }
    void setScenarioPath(const std::string& value) { scenarioPath = value; }
    uint32_t getUseCommandStreams() const { return useCommandStreams; }
    void setUseCommandStreams(uint32_t value) { useCommandStreams = value; }
    WindowApplication* getWindow() const { return window; }
    void setWindow(WindowApplication* value) { window = value; }
    const uint32_t* getWorkGroupSize() const { return computeWorkGroupSize; }
    void setWorkGroupSize(uint32_t x, uint32_t y, uint32_t z)
    {
        computeWorkGroupSize[0] = x;
        computeWorkGroupSize[1] = y;
        computeWorkGroupSize[2] = z;
    }
    Presenter* getPresenter() const { return presenter; }
    void setPresenter(Presenter* value) { presenter = value; }
    gfx::Queue* getQueue() const { return queue; }
    void setQueue(gfx::Queue* value) { queue = value; }

  private:
    std::vector<AppStage*> stages;
    uint64_t currentStage = 0;
    bool stopped = false;
    Renderer* renderer = nullptr;
    RenderPipeline* renderPipeline = nullptr;
    Scenario* scenario = nullptr;
    std::string scenarioPath;
    uint32_t useCommandStreams = 0;
    WindowApplication* window = nullptr;
    uint32_t computeWorkGroupSize[3] = {64, 1, 1};
    Presenter* presenter = nullptr;
    gfx::Queue* queue = nullptr;
};
