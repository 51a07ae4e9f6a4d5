#pragma once

// The per-frame camera block every lit and geometry routine reads (shared as
// "SinkSharedCommonTechniqueData"): computed from the first view and uploaded whole each frame.

#include "renderpipeline/RenderRoutine.h"
#include "renderpipeline/SharedData.h"

#include <cstddef>
#include <cstdint>

namespace ts
{
class ResourceRegistry;
}

// The GPU layout, 260 bytes; the shaders' technique block declares the same members.
struct TechniqueBlock
{
    float view[16];
    float clipProjection[16]; // projection with the back end's clip-space correction
    float viewProjection[16]; // clipProjection x view
    float cameraPosition[4];  // w = 1
    float animatedParameters[4];
    float constantParameters[4];
    float nearPlane;
    float farPlane;
    float deltaTime;
    float time;
    float pipelineFactor; // set by the pipeline's build, never by the per-frame computation
};
static_assert(sizeof(TechniqueBlock) == 260);
static_assert(offsetof(TechniqueBlock, cameraPosition) == 192);
static_assert(offsetof(TechniqueBlock, animatedParameters) == 208);
static_assert(offsetof(TechniqueBlock, nearPlane) == 240);
static_assert(offsetof(TechniqueBlock, pipelineFactor) == 256);

// What readers find under the key: the buffer (bind it as a dynamic uniform buffer of 260 bytes)
// and the CPU copy of this frame's block.
struct SharedTechniqueData
{
    SharedBufferRef* buffer = nullptr;
    const TechniqueBlock* block = nullptr;
};

class CommonTechniqueData
{
  public:
    static constexpr uint64_t BlockSize = sizeof(TechniqueBlock);

    CommonTechniqueData();

    // Makes the per-frame buffer in a pool of its own and publishes the record in sharedData.
    void create(ts::ResourceRegistry* registry, SharedDataMap& sharedData);
    void compute(const ViewList& views);
    // compute, then the whole block into this frame's slice of the buffer.
    void upload(const ViewList& views);
    void release();

    TechniqueBlock& getBlock() { return block; }
    const SharedBufferRef& getBuffer() const { return buffer; }

  private:
    ts::ResourceRegistry* registry = nullptr;
    SharedBufferRef buffer;
    TechniqueBlock block;
    SharedTechniqueData shared;
};
