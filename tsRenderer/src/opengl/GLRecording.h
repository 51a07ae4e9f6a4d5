#pragma once

// Recording of draws and dispatches into a command list (see GLPipelines.h for the pipelines).

#include "gfx/GfxTypes.h"
#include "opengl/GLCommandStream.h"

#include <cstdint>

struct GLGraphicsPipeline;
struct GLComputePipeline;

namespace glrecord
{

// Indexed draws of one instance each: per draw the dynamic state (when the pipeline takes any), the
// vertex buffer at the draw's vertex offset, the index buffer, the sets that changed and the draw.
void recordDraws(GLGraphicsPipeline& pipeline, GLCommandList& list, uint64_t drawCount,
                 const uint32_t* indexCounts, gfx::Buffer* const* vertexBuffers, gfx::Buffer* const* indexBuffers,
                 gfx::DescriptorSet* const* sets, const uint32_t* dynamicOffsets, const uint32_t* firstIndices,
                 const uint32_t* vertexOffsets);
// As recordDraws from index 0 without vertex offsets or dynamic state; draw d is issued at replay only
// when instanceCounts[d] is then not 0.
void recordIndirectDraws(GLGraphicsPipeline& pipeline, GLCommandList& list, uint64_t drawCount,
                         const uint32_t* indexCounts, gfx::Buffer* const* vertexBuffers,
                         gfx::Buffer* const* indexBuffers, gfx::DescriptorSet* const* sets,
                         const uint32_t* dynamicOffsets, const uint32_t* instanceCounts);
// The program, every set with its share of the dynamic offsets in set order, the dispatch.
void recordDispatch(const GLComputePipeline& pipeline, GLCommandList& list, uint32_t x, uint32_t y, uint32_t z,
                    uint32_t setCount, gfx::DescriptorSet* const* sets, uint32_t dynamicOffsetCount,
                    const uint32_t* dynamicOffsets);

} // namespace glrecord
