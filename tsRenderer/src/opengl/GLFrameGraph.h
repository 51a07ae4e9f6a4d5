#pragma once

#include "gfx/RenderGraph.h"

// What the queue asks of the current render graph at each frame end, on the context thread, in this
// order: rewind the passes' lists (each graphics pass back to its clears), run the stage callbacks one
// after another, then (after the device has written the frame's staged buffer data) replay every
// node's lists in sorted order, and call the external targets' per-frame hooks. The OpenGL render
// graph implements it.
class GLFrameGraph : public gfx::RenderGraph
{
  public:
    using gfx::RenderGraph::RenderGraph;

    virtual void resetFrame() = 0;
    virtual void runStageCallbacks() = 0;
    virtual void replay() = 0;
    virtual void callFrameHooks() = 0;
};
