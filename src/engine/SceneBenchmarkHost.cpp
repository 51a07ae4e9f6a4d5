/*
 * Adapts the loaded scenario to the benchmark host interface. Timeline queries and controls
 * forward to the scenario's timeline when it has one; otherwise they return neutral values (0
 * frames, 60 frames per second, not paused) or do nothing. The depth-of-field auto focus and the
 * debug tools are set up by their start calls and then stepped by their update calls, and the
 * debug-tool calls do nothing until startDebugTools has run.
 */
#include "engine/SceneBenchmarkHost.h"

#include "Presenter.h"
#include "app/ConfigVariableStore.h"
#include "engine/DebugTools.h"
#include "scene/Scenario.h"

#include <algorithm>

SceneBenchmarkHost::SceneBenchmarkHost(Scenario* scenario, Presenter* presenter, RenderPipelineBase* pipeline)
    : scenario(scenario), presenter(presenter), pipeline(pipeline)
{
}

SceneBenchmarkHost::~SceneBenchmarkHost() = default;

uint64_t SceneBenchmarkHost::getFrameCount()
{
    return scenario->timeline ? scenario->timeline->getFrameCount() : 0;
}

uint64_t SceneBenchmarkHost::getFrame()
{
    return scenario->timeline ? scenario->timeline->getFrame() : 0;
}

uint64_t SceneBenchmarkHost::getLoopCounter()
{
    return scenario->timeline ? scenario->timeline->getLoopCounter() : 0;
}

double SceneBenchmarkHost::getFramesPerSecond()
{
    return scenario->timeline ? scenario->timeline->getFramesPerSecond() : 60.0;
}

void SceneBenchmarkHost::seek(uint64_t frame)
{
    if (scenario->timeline)
        scenario->timeline->seek(frame);
    // The behaviours read world matrices before the next scene update: place the nodes at that frame.
    scenario->root.updateTransform(Mat4{}, false);
}

void SceneBenchmarkHost::pause()
{
    if (scenario->timeline)
        scenario->timeline->pause();
}

void SceneBenchmarkHost::resume()
{
    if (scenario->timeline)
        scenario->timeline->resume();
}

void SceneBenchmarkHost::enableRoot()
{
    scenario->root.setEnabled(true);
}

void SceneBenchmarkHost::update(float time, float step)
{
    scenario->update(time, step);
}

void SceneBenchmarkHost::configurePresenter(bool tiled, uint32_t tileCount)
{
    presenter->configure(tiled, tileCount);
}

void SceneBenchmarkHost::startBehaviours()
{
    dofAutoFocus.setRenderPipeline(pipeline);
    // The window is null here and the config store is the process-wide instance; variables are
    // registered before init.
    dofAutoFocus.setWindow(nullptr);
    dofAutoFocus.setScenario(scenario);
    dofAutoFocus.setConfigVariables(&ConfigVariableStore::instance());
    dofAutoFocus.registerVariables();
    dofAutoFocus.init();
}

void SceneBenchmarkHost::updateBehaviours()
{
    dofAutoFocus.update();
}

bool SceneBenchmarkHost::isPaused()
{
    return scenario->timeline && scenario->timeline->isPaused();
}

void SceneBenchmarkHost::stepForward(float step)
{
    // Stepping forward is the timeline's own update by step, while stepping back has its own call.
    if (scenario->timeline)
        scenario->timeline->update(step);
}

void SceneBenchmarkHost::stepBack(float step)
{
    if (scenario->timeline)
        scenario->timeline->stepBack(step);
}

void SceneBenchmarkHost::startDebugTools(WindowApplication* window)
{
    const Int2 size = ConfigVariableStore::instance().valueOr("RenderResolution", Int2{0, 0});
    // Clamped to at least 1 per side, unlike the engine's clamp to 0, so a missing setting gives 1
    // by 1.
    const PixelSize renderSize{static_cast<uint32_t>(std::max(size.x, 1)), static_cast<uint32_t>(std::max(size.y, 1))};
    // The debug tools draw through the scenario's renderer and get the same pipeline as the focus.
    debugTools = std::make_unique<DebugTools>(window, scenario->renderer, pipeline, scenario, renderSize);
}

void SceneBenchmarkHost::updateDebugTools(float frameTime)
{
    if (debugTools)
        debugTools->update(frameTime);
}

void SceneBenchmarkHost::toggleOverlay()
{
    if (debugTools)
        debugTools->toggleOverlay();
}

void SceneBenchmarkHost::toggleFreeCamera()
{
    if (debugTools)
        debugTools->toggleFreeCamera();
}
