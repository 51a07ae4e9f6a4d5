#pragma once

// A geometry routine's graphics pipelines, one per effect and mesh topology, made on first use in
// the routine's pass.

#include "RenderSetBatcher.h"

#include <unordered_map>

namespace gfx
{
class GraphicsPass;
struct GraphicsPipeline;
} // namespace gfx
namespace ts
{
class Effect;
}
struct RoutineEffectBinding;

class GraphicsPipelineCache
{
  public:
    // The pipeline of the effect and the element's mesh topology, with the binding's state.
    gfx::GraphicsPipeline* getPipeline(ts::Effect* effect, const RoutineEffectBinding& binding,
                                       const RenderElement& first);
    // Destroys every pipeline.
    void release();

    gfx::GraphicsPass* pass = nullptr;
    std::unordered_map<RenderBatchKey, gfx::GraphicsPipeline*, RenderBatchKeyHash> pipelines;
};
