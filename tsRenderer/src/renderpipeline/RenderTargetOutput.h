#pragma once

#include "RenderOutput.h"

namespace gfx
{
class ExternalTarget;
}

// The runners' output: the presenter's external target, placed in every frame graph that is built
// and fed with the pipeline's final image. The target stays the presenter's.
class RenderTargetOutput : public RenderOutput
{
  public:
    explicit RenderTargetOutput(gfx::ExternalTarget* target) : target(target) {}

    void addToGraph(gfx::RenderGraph* graph) override;
    void setInput(uint32_t index, gfx::Attachment* attachment) override;

    gfx::ExternalTarget* getTarget() const { return target; }

  private:
    gfx::ExternalTarget* target;
};
