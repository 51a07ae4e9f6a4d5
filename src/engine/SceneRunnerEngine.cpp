/*
 * Owns the engine context, the optional benchmark probes, the post-processing preset stage and the
 * benchmark host, and connects them. addStages creates the stages and registers them with the
 * application. setUp then prepares the context, builds the host from its scenario, the presenter
 * and the render pipeline, and hands that host to whichever probes exist. setUp must therefore
 * come after addStages, or the probes keep a null host and log that there is no scene.
 */
#include "engine/SceneRunnerEngine.h"

#include "RenderPipeline.h"
#include "app/Application.h"
#include "app/ConfigVariableStore.h"
#include "engine/EngineContext.h"
#include "engine/PostProcessPresetStage.h"
#include "engine/SceneBenchmarkHost.h"
#include "engine/SecondaryCommandBufferProbe.h"
#include "engine/WorkGroupSizeProbe.h"
#include "renderpipeline/RenderPipelineBase.h"

SceneRunnerEngine::SceneRunnerEngine() : context(std::make_unique<EngineContext>()) {}

SceneRunnerEngine::~SceneRunnerEngine()
{
    // The host refers to the scenario and the pipeline: it goes first, the stages after the engine.
    host.reset();
    context.reset();
    // The engine owns the stages through these pointers, while the application received only the
    // raw pointers from addStage.
    secondaryProbe.reset();
    workGroupProbe.reset();
    presetStage.reset();
}

void SceneRunnerEngine::addStages(Application& application, bool benchmarkMode)
{
    if (benchmarkMode)
    {
        secondaryProbe = std::make_unique<SecondaryCommandBufferProbe>();
        application.addStage(secondaryProbe.get());
        workGroupProbe = std::make_unique<WorkGroupSizeProbe>();
        application.addStage(workGroupProbe.get());
    }
    // Any pipeline name other than "highend", empty included, gets the standard preset; the preset
    // stage is registered in every mode, after the probes when they exist.
    if (renderPipelineName(ConfigVariableStore::instance()) == "highend")
        presetStage = std::make_unique<HighEndPostProcessPresetStage>();
    else
        presetStage = std::make_unique<StandardPostProcessPresetStage>();
    application.addStage(presetStage.get());
}

bool SceneRunnerEngine::setUp(Application& application, gfx::Device* device, bool interactive)
{
    // When the context fails to set up, no host is made, getBenchmarkHost returns null and the
    // probes keep no host.
    if (!context->setUp(ConfigVariableStore::instance(), application, device, interactive))
        return false;
    // The cast yields null when the pipeline does not derive from RenderPipelineBase, and the host
    // is then built with that null.
    host =
        std::make_unique<SceneBenchmarkHost>(context->getScenario(), application.getPresenter(),
                                             dynamic_cast<RenderPipelineBase*>(context->getRenderPipeline()));
    if (secondaryProbe)
        secondaryProbe->setHost(host.get());
    if (workGroupProbe)
        workGroupProbe->setHost(host.get());
    return true;
}

BenchmarkHost* SceneRunnerEngine::getBenchmarkHost()
{
    return host.get();
}

RunnerEngine* makeSceneRunnerEngine()
{
    // The caller takes ownership of the returned engine.
    return new SceneRunnerEngine();
}
