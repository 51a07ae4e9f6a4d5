#pragma once

#include <memory>
#include <string>

class Application;
class ConfigVariableStore;
class RenderPipeline;
class RenderTargetOutput;
class Renderer;
class Scenario;
struct RenderContext;
namespace gfx
{
struct Device;
}
namespace ts
{
class ResourceLoader;
class ResourcePool;
class ResourceRegistry;
} // namespace ts

// "RenderPipeline" in lower case: the pipeline and its post-processing preset are chosen whatever
// the case.
std::string renderPipelineName(const ConfigVariableStore& store);

// Creates and owns the engine objects of one runner: the resource registry, the renderer, the
// render pipeline chosen by "RenderPipeline", the resource loader and the scenario loaded from
// the scene package.
class EngineContext
{
  public:
    EngineContext();
    // Waits for the device to be idle, then releases the scenario, the renderer's frame, the
    // pipeline, the renderer and the registry, in this order.
    ~EngineContext();
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    // Builds the engine on the device and loads the scene; false (after "Failed to load scenario.")
    // when the package cannot be loaded or its scene cannot start, and false when the frame does not
    // build. An interactive run builds its frame here; a benchmark run leaves that to the
    // recording-way probe.
    bool setUp(ConfigVariableStore& store, Application& application, gfx::Device* device, bool interactive);
    // "FilePath", or the package for the pipeline and texture compression under "AssetPath".
    std::string resolveScenarioPath(ConfigVariableStore& store) const;

    Scenario* getScenario() const { return scenario; }
    Renderer* getRenderer() const { return renderer; }
    RenderPipeline* getRenderPipeline() const { return renderPipeline; }
    ts::ResourceRegistry* getResourceRegistry() const { return resourceRegistry; }

  private:
    ts::ResourceLoader* resourceLoader = nullptr;
    RenderContext* renderContext = nullptr;
    ts::ResourcePool* resourcePool = nullptr;
    RenderPipeline* renderPipeline = nullptr;
    ts::ResourceRegistry* resourceRegistry = nullptr;
    Renderer* renderer = nullptr;
    Scenario* scenario = nullptr;
    std::unique_ptr<RenderTargetOutput> output;
};
