#pragma once

#include "opengl/GLHandles.h"

class GLDevice;
class GLFrameGraph;

// The OpenGL gfx::Queue: one frame in flight, everything on the context thread.
class GLQueue : public gfx::Queue
{
  public:
    explicit GLQueue(GLDevice* device) : device(device) {}

    // The end of a frame: the graph's stage callbacks, the device's staged buffer writes, the replay
    // of the recorded lists and the external targets' hooks. Without a graph only the staged writes.
    void submitFrame();
    void setRenderGraph(GLFrameGraph* renderGraph) { graph = renderGraph; }
    GLFrameGraph* getRenderGraph() const { return graph; }
    void waitIdle();

    GLDevice* const device;

  private:
    GLFrameGraph* graph = nullptr;
};
