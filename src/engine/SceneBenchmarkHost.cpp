#include "engine/SceneBenchmarkHost.h"

#include "Presenter.h"
#include "app/ConfigVariableStore.h"
#include "scene/Scenario.h"

SceneBenchmarkHost::SceneBenchmarkHost(Scenario* scenario, Presenter* presenter, RenderPipelineBase* pipeline)
    : scenario(scenario), presenter(presenter), pipeline(pipeline)
{
}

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
