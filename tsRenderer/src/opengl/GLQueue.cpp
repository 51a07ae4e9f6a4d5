#include "opengl/GLQueue.h"

#include "opengl/GLDevice.h"
#include "opengl/GLFrameGraph.h"
#include "opengl/GLFunctions.h"

void GLQueue::submitFrame()
{
    if (!graph)
    {
        // Nothing to record or replay, but the frame's staged data still reaches its buffers rather
        // than piling up.
        device->flushStagedUpdates();
        return;
    }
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
