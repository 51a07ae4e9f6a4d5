#include "opengl/GLQueue.h"

#include "opengl/GLDevice.h"
#include "opengl/GLFrameGraph.h"
#include "opengl/GLFunctions.h"

void GLQueue::submitFrame()
{
    if (!graph)
        return;
    graph->resetFrame();
    graph->runStageCallbacks();
    device->flushStagedUpdates();
    graph->replay();
    graph->callFrameHooks();
}

void GLQueue::waitIdle()
{
    gl.Finish();
}
