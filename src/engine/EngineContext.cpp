/*
 * Builds the engine for one run in a fixed order and tears it down in dependency order. setUp
 * creates the resource registry and pool, picks the render pipeline from the lower-cased
 * "RenderPipeline" setting, creates the renderer, fills the render context with it, starts the
 * loader, and then loads and starts the scenario. The context keeps ownership of all it creates,
 * even after handing the pipeline, renderer and scenario to the application, and its destructor
 * frees them whether setUp succeeded or stopped early.
 */
#include "engine/EngineContext.h"

#include "Presenter.h"
#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "app/Application.h"
#include "app/ConfigVariableStore.h"
#include "app/Logger.h"
#include "loader/RenderContext.h"
#include "loader/ResourceLoader.h"
#include "renderpipeline/CommonRenderPipeline.h"
#include "renderpipeline/RenderTargetOutput.h"
#include "scene/Scenario.h"
#include "scene/ScenarioHandler.h"

#include <algorithm>
#include <cctype>

namespace
{

// Logs at Debug level when the loader's worker thread starts and when it stops.
class LoaderThreadListener : public ts::ResourceLoaderListener
{
  public:
    void onThreadStart() override
    {
        Logger::instance().log(LogLevel::Debug, 2048, "Resource loader thread started");
    }
    void onThreadStop() override
    {
        Logger::instance().log(LogLevel::Debug, 2048, "Resource loader thread stopped");
    }
};

// A missing setting reads as an empty string, which callers treat as unset.
std::string stringSetting(const ConfigVariableStore& store, const char* name)
{
    return store.valueOr<std::string>(name, "");
}

} // namespace

std::string renderPipelineName(const ConfigVariableStore& store)
{
    std::string name = stringSetting(store, "RenderPipeline");
    // Each char goes through unsigned char, since std::tolower needs a value an unsigned char can
    // hold; "HighEnd" becomes "highend".
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

EngineContext::EngineContext() = default;

EngineContext::~EngineContext()
{
    // Frames still on the GPU use the scene's resources and the frame graph.
    if (renderer)
        gfx::waitIdle(renderer->getQueue());
    delete scenario;
    scenario = nullptr;
    if (renderer)
        renderer->shutdown();
    delete renderPipeline;
    renderPipeline = nullptr;
    delete renderer;
    renderer = nullptr;
    // The loader's worker may still hold the render context; it stops before what it points to goes.
    delete resourceLoader;
    resourceLoader = nullptr;
    delete renderContext;
    renderContext = nullptr;
    // The pool goes back through the registry that made it, before the registry itself is deleted.
    if (resourceRegistry)
        resourceRegistry->destroyResourcePool(resourcePool);
    resourcePool = nullptr;
    delete resourceRegistry;
    resourceRegistry = nullptr;
}

bool EngineContext::setUp(ConfigVariableStore& store, Application& application, gfx::Device* device,
                          bool interactive)
{
    resourceRegistry = new ts::ResourceRegistry(device);
    resourcePool = resourceRegistry->createResourcePool();
    renderContext = new RenderContext{};

    const PipelineSettings settings = {
        {"Opaque.DrawCallEstimates.Min", 0},
        {"Translucent.DrawCallEstimates.Min", 0},
        {"Transparent.DrawCallEstimates.Min", 0},
        {"Ui.DrawCallEstimates.Min", 0},
        {"Debug.Level", store.valueOr<uint32_t>("DebugLevel", 0)},
    };

    // Negative sizes clamp to 0: {-1, 720} gives 0 by 720, and a missing setting gives 0 by 0.
    const Int2 size = store.valueOr("RenderResolution", Int2{0, 0});
    const auto width = static_cast<uint32_t>(std::max(size.x, 0));
    const auto height = static_cast<uint32_t>(std::max(size.y, 0));
    const std::string name = renderPipelineName(store);
    CommonRenderPipeline* pipeline = nullptr;
    float anisotropy = 0.0f;
    // Only these exact lower-cased names pick a pipeline; any other name, the empty one included,
    // gets the low-end pipeline with anisotropy 0.
    if (name == "highend")
    {
        pipeline = new HighEndRenderPipeline(width, height, settings);
        anisotropy = 16.0f;
    }
    else if (name == "directionallightonly")
        pipeline = new DirectionalLightOnlyRenderPipeline(width, height, settings);
    else
        pipeline = new LowEndRenderPipeline(width, height, settings);
    renderPipeline = pipeline;

    renderer = new Renderer(application.getQueue(), resourceRegistry);
    *renderContext = RenderContext{nullptr, resourceRegistry, resourcePool, renderer};
    resourceRegistry->setDefaultAnisotropy(anisotropy);
    ts::ResourceLoader::HandlerTable handlers;
    resourceLoader =
        new ts::ResourceLoader(renderContext, handlers, std::make_unique<LoaderThreadListener>());

    const std::string path = resolveScenarioPath(store);
    application.setScenarioPath(path);
    // The renderer is initialised before the load result is checked, so it is initialised on both
    // paths.
    scenario = ts::loadScenario(path, resourceLoader);
    renderer->init();
    if (!scenario)
    {
        Logger::instance().log(LogLevel::FatalError, 2048, "Failed to load scenario.");
        // Early returns leave everything created so far to the destructor.
        return false;
    }

    output = std::make_unique<RenderTargetOutput>(application.getPresenter()->getRenderTarget());
    pipeline->setOutput(output.get());
    if (interactive)
    {
        // The mapping is inverted: "UseSecondary" true gives 0, while false or a missing setting
        // gives 1.
        const uint32_t useCommandStreams = store.valueOr("UseSecondary", false) ? 0 : 1;
        RenderPipeline* pipelines[] = {renderPipeline};
        RenderOutput* outputs[] = {output.get()};
        // One pipeline and one output; on failure the application's command-stream setting is left
        // as it was.
        if (!renderer->buildFrame(pipelines, 1, 1, outputs, 1, useCommandStreams))
            return false;
        application.setUseCommandStreams(useCommandStreams);
    }
    // A scene that cannot start (its meshes name an effect the package lacks, say) would be
    // measured half-built: the start ends as for a package that cannot be read.
    if (!scenario->init())
    {
        Logger::instance().log(LogLevel::FatalError, 2048, "Failed to load scenario.");
        return false;
    }

    // Reached only when every step has succeeded; the context still owns these three objects.
    application.setRenderPipeline(renderPipeline);
    application.setRenderer(renderer);
    application.setScenario(scenario);
    return true;
}

std::string EngineContext::resolveScenarioPath(ConfigVariableStore& store) const
{
    const std::string assetPath = stringSetting(store, "AssetPath");
    // With no "AssetPath", the "FilePath" setting is returned as is, and it may be empty.
    if (assetPath.empty())
        return stringSetting(store, "FilePath");
    const std::string compression = stringSetting(store, "TextureCompression");
    // Logged but not stopped here: with "AssetPath" "pkg", "RenderPipeline" "highend" and no
    // compression the path is "pkg/high_.vzp"; with "astc" it is "pkg/high_astc.vzp".
    if (compression.empty())
        Logger::instance().log(LogLevel::FatalError, 2048,
                               "Texture compression not set while trying to load from asset path");
    // Compared as given here, unlike the pipeline choice.
    const std::string quality = stringSetting(store, "RenderPipeline") == "highend" ? "high" : "mobile";
    return assetPath + "/" + quality + "_" + compression + ".vzp";
}
