#pragma once

#include <cstdint>

namespace gfx
{
class RenderGraph;
}
class Renderer;
class RenderSet;
struct FrameConstants;

// The render sets of one render-set id that appeared (or disappeared) since the last flush.
struct RenderSetChange
{
    uint64_t renderSetId = 0;
    RenderSet* const* sets = nullptr;
    uint64_t count = 0;
};

struct RenderSetChanges
{
    const RenderSetChange* added = nullptr;
    uint64_t addedCount = 0;
    const RenderSetChange* removed = nullptr;
    uint64_t removedCount = 0;
};

struct RendererContext
{
    gfx::RenderGraph* graph = nullptr;
    Renderer* renderer = nullptr;
};

// What the renderer drives a render pipeline through; the application owns the pipeline.
class RenderPipeline
{
  public:
    virtual ~RenderPipeline() = default;
    // Builds the pipeline's stages and passes into the graph, before the graph is compiled.
    virtual void init(const RendererContext& context) = 0;
    // After the graph is compiled.
    virtual void createPipelines() = 0;
    // Before the graph is destroyed.
    virtual void release() = 0;
    // Only called when at least one of the two lists is not empty.
    virtual void dispatchRenderSetChanges(const RenderSetChanges& changes) = 0;
    virtual void updateFrame(const FrameConstants* views, uint64_t viewCount) = 0;
};
