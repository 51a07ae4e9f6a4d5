// Draws and dispatches recorded into command lists: a pipeline's state once per list, sets bound only
// when they or their dynamic offsets change, then the calls.

#include "opengl/GLRecording.h"

#include "opengl/GLCommandStream.h"
#include "opengl/GLPipelines.h"
#include "opengl/GLRenderGraph.h"

#include <GL/glcorearb.h>
#include <algorithm>

namespace glrecord
{

namespace
{
// Starts a recording of the pipeline: nothing bound yet; the state once per list.
void beginDraws(GLGraphicsPipeline& pipeline, GLCommandList& list, GLCommandWriter& writer)
{
    // Each call starts with nothing recorded as bound, so the first draw binds every set. Both
    // vectors hold setCount entries, indexed by set number in bindDrawSets.
    pipeline.boundSets.assign(pipeline.setCount, nullptr);
    pipeline.boundOffsets.assign(pipeline.setCount, {});
    // The pipeline's fixed state is encoded only when this list last saw another pipeline.
    // recordDispatch clears lastPipeline, so a draw recorded after a dispatch encodes the state
    // again.
    if (list.lastPipeline != &pipeline)
    {
        glpipe::encodeState(pipeline, writer);
        list.lastPipeline = &pipeline;
    }
}

// The sets of one draw, from the cursors on; binds those that differ from what is bound.
void bindDrawSets(GLGraphicsPipeline& pipeline, GLCommandWriter& writer, gfx::DescriptorSet* const* sets,
                  const uint32_t* dynamicOffsets, uint64_t& offsetCursor)
{
    for (uint32_t j = 0; j < pipeline.setCount; ++j)
    {
        const gfx::DescriptorSet* set = sets[j];
        const uint32_t count = glpipe::dynamicOffsetCount(set);
        const uint32_t* offsets = dynamicOffsets ? dynamicOffsets + offsetCursor : nullptr;
        // The cursor advances by each set's dynamic offset count, even for a set that ends up
        // skipped, so the offsets stay in step with the sets across all draws of the call. With
        // sets of 2 and 1 offsets, draw 0 reads offsets 0–1 and 2, and draw 1 reads 3–4 and 5.
        offsetCursor += count;
        std::vector<uint32_t>& bound = pipeline.boundOffsets[j];
        // Offsets match only with an equal count and equal values. A count of 0 matches without
        // reading the offsets array.
        const bool sameOffsets =
            bound.size() == count && (count == 0 || std::equal(bound.begin(), bound.end(), offsets));
        if (set == pipeline.boundSets[j] && sameOffsets)
            continue;
        // A null set is remembered as bound but emits no bind, so a later non-null set in that
        // slot still binds. Without an offsets array the bind takes none.
        if (set)
            pipeline.layout->bindSet(writer, j, *set, offsets ? count : 0, offsets);
        pipeline.boundSets[j] = set;
        // Stores the offsets just bound, or empties the record when no array was given.
        bound.assign(offsets, offsets ? offsets + count : offsets);
    }
}

// The vertex buffer goes to binding 0 at a byte offset of vertexOffset times the stride, so vertex
// offset 10 with stride 32 starts at byte 320. The element buffer is rebound on every draw, to 0
// when the draw has none.
void bindGeometry(const GLGraphicsPipeline& pipeline, GLCommandWriter& writer, const gfx::Buffer* vertexBuffer,
                  const gfx::Buffer* indexBuffer, uint64_t vertexOffset)
{
    if (vertexBuffer)
        writer.bindVertexBuffer(0, vertexBuffer->name, pipeline.vertexStride * vertexOffset,
                                pipeline.vertexStride);
    writer.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer ? indexBuffer->name : 0);
}

// The barrier bits the compiled graph set on the pipeline's owner pass for after each draw; a
// pipeline without an owner gets none.
uint32_t perDrawBarrier(const GLGraphicsPipeline& pipeline)
{
    return pipeline.owner ? pipeline.owner->barrierPerDraw : 0;
}
} // namespace

void recordDraws(GLGraphicsPipeline& pipeline, GLCommandList& list, uint64_t drawCount,
                 const uint32_t* indexCounts, gfx::Buffer* const* vertexBuffers, gfx::Buffer* const* indexBuffers,
                 gfx::DescriptorSet* const* sets, const uint32_t* dynamicOffsets, const uint32_t* firstIndices,
                 const uint32_t* vertexOffsets)
{
    GLCommandWriter writer(list);
    beginDraws(pipeline, list, writer);
    uint64_t offsetCursor = 0;
    for (uint64_t d = 0; d < drawCount; ++d)
    {
        if (pipeline.dynamicStates)
            glpipe::encodeDynamicState(pipeline, pipeline.dynamicStates[d], writer);
        bindGeometry(pipeline, writer, vertexBuffers[d], indexBuffers[d], vertexOffsets ? vertexOffsets[d] : 0);
        bindDrawSets(pipeline, writer, sets + d * pipeline.setCount, dynamicOffsets, offsetCursor);
        // The first index becomes a byte offset for 32-bit indices: firstIndices[d] of 6 gives
        // byte 24.
        writer.drawElements(pipeline.topology, indexCounts[d], GL_UNSIGNED_INT,
                            4ull * (firstIndices ? firstIndices[d] : 0));
        if (const uint32_t bits = perDrawBarrier(pipeline))
            writer.memoryBarrier(bits);
    }
}

void recordIndirectDraws(GLGraphicsPipeline& pipeline, GLCommandList& list, uint64_t drawCount,
                         const uint32_t* indexCounts, gfx::Buffer* const* vertexBuffers,
                         gfx::Buffer* const* indexBuffers, gfx::DescriptorSet* const* sets,
                         const uint32_t* dynamicOffsets, const uint32_t* instanceCounts)
{
    GLCommandWriter writer(list);
    beginDraws(pipeline, list, writer);
    uint64_t offsetCursor = 0;
    for (uint64_t d = 0; d < drawCount; ++d)
    {
        bindGeometry(pipeline, writer, vertexBuffers[d], indexBuffers[d], 0);
        bindDrawSets(pipeline, writer, sets + d * pipeline.setCount, dynamicOffsets, offsetCursor);
        // The list is recorded once and replayed every frame: the count decides at replay.
        writer.drawElementsCounted(pipeline.topology, indexCounts[d], GL_UNSIGNED_INT, 0, &instanceCounts[d]);
        if (const uint32_t bits = perDrawBarrier(pipeline))
            writer.memoryBarrier(bits);
    }
}

void recordDispatch(const GLComputePipeline& pipeline, GLCommandList& list, uint32_t x, uint32_t y, uint32_t z,
                    uint32_t setCount, gfx::DescriptorSet* const* sets, uint32_t dynamicOffsetCount,
                    const uint32_t* dynamicOffsets)
{
    GLCommandWriter writer(list);
    writer.useProgram(pipeline.program);
    uint32_t cursor = 0;
    for (uint32_t i = 0; i < setCount; ++i)
    {
        // A null set is skipped before the cursor moves, so it consumes no offsets.
        if (!sets[i])
            continue;
        const uint32_t count = glpipe::dynamicOffsetCount(sets[i]);
        // The count is clamped to the offsets still left. With dynamicOffsetCount 3 and two sets
        // of 2 offsets each, set 0 gets offsets 0–1 and set 1 gets only offset 2.
        const uint32_t available = cursor < dynamicOffsetCount ? std::min(count, dynamicOffsetCount - cursor) : 0;
        pipeline.layout->bindSet(writer, i, *sets[i], available, available ? dynamicOffsets + cursor : nullptr);
        cursor += count;
    }
    writer.dispatchCompute(x, y, z);
    // Storage written read-write by the dispatch is made visible before the next command in the
    // list.
    const uint32_t bits = pipeline.owner ? pipeline.owner->barrierPerDraw : 0;
    if (bits)
        writer.memoryBarrier(bits);
    // Draws recorded next into this list encode their state again.
    list.lastPipeline = nullptr;
}

} // namespace glrecord
