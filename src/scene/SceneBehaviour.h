/*
 * Base for per-scene logic. The owner hands in the pipeline, window, scenario and config store
 * through the setters, then calls registerVariables, init and update; all three hooks do nothing
 * by default.
 */
#pragma once

class RenderPipelineBase;
class WindowApplication;
class Scenario;
class ConfigVariableStore;

// Per-scene logic driven by its owner: setters, registerVariables, init, then update every frame.
class SceneBehaviour
{
  public:
    virtual ~SceneBehaviour() = default;
    virtual void init() {}
    virtual void registerVariables() {}
    virtual void update() {}

    void setRenderPipeline(RenderPipelineBase* pipeline) { renderPipeline = pipeline; }
    void setWindow(WindowApplication* windowApplication) { window = windowApplication; }
    void setScenario(Scenario* scene) { scenario = scene; }
    void setConfigVariables(ConfigVariableStore* store) { configVariables = store; }

  protected:
    // These pointers stay null until set, so subclasses check them before use.
    RenderPipelineBase* renderPipeline = nullptr;
    WindowApplication* window = nullptr;
    Scenario* scenario = nullptr;
    ConfigVariableStore* configVariables = nullptr;
};
