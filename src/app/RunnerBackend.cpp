/*
 * Hands the presenter and queue to the application, then sets up the engine; when there is no
 * engine, this counts as success.
 */
#include "app/RunnerBackend.h"

#include "app/Application.h"
#include "app/MainEntry.h"
#include "app/RunnerEngine.h"

bool setUpEngineOn(Application& application, Presenter* presenter, gfx::Queue* queue, gfx::Device* device,
                   bool interactive)
{
    application.setPresenter(presenter);
    application.setQueue(queue);
    RunnerEngine* engine = runnerObjects().engine;
    return !engine || engine->setUp(application, device, interactive);
}
