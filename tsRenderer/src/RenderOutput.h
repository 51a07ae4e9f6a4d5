#pragma once

#include <cstdint>

namespace gfx
{
class RenderGraph;
struct Attachment;
} // namespace gfx

// Where a pipeline's final image goes; adds its node to each frame graph that is built.
class RenderOutput
{
  public:
    virtual ~RenderOutput() = default;
    virtual void addToGraph(gfx::RenderGraph* graph) = 0;
    virtual void setInput(uint32_t index, gfx::Attachment* attachment) = 0;
};
