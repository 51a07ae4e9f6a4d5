#pragma once

#include <cstdint>

class RenderSet;

// A routine that draws render sets hears through this of the sets of the names it registered for;
// removals of a dispatch always come before its additions.
class RenderSetConsumer
{
  public:
    virtual ~RenderSetConsumer() = default;
    virtual void onRenderSetsRemoved(uint64_t count, RenderSet* const* sets) = 0;
    virtual void onRenderSetsAdded(uint64_t count, RenderSet* const* sets) = 0;
};
