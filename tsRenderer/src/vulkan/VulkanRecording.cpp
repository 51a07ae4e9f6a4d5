/*
 * Records the gfx interface's draws and dispatches into Vulkan command lists through
 * VulkanCommandWriter; each entry of a list is either a command stream or a secondary command
 * buffer. The vkrecord functions walk per-draw argument arrays. DrawSets pulls each draw's
 * descriptor sets and dynamic offsets, shifted to the frame slot. bindFits refuses binds too big
 * for a stream record, and sets are bound in runs that leave null entries out. A list is begun
 * from the stage's per-frame pool, or with one entry per frame in flight for all-frames lists.
 * execute picks the entry for the frame and either replays a stream into the pass's primary or
 * executes the secondary from it.
 */
#include "vulkan/VulkanRecording.h"

#include "app/Logger.h"
#include "gfx/Gfx.h"
#include "vulkan/VulkanCommandReplayer.h"
#include "vulkan/VulkanCommandStream.h"
#include "vulkan/VulkanDevice.h"
#include "vulkan/VulkanHandles.h"
#include "vulkan/VulkanRenderGraph.h"

#include <algorithm>
#include <vector>

namespace vkrecord
{

namespace
{

// The dynamic offsets of one set for the slot, appended to `out`; returns the offsets consumed.
uint64_t appendSetOffsets(const gfx::DescriptorSet* set, const uint32_t* dynamicOffsets, uint64_t cursor,
                          uint32_t frameSlot, std::vector<uint32_t>& out)
{
    // A missing set or layout consumes no offsets, so the caller's cursor does not move for it.
    if (!set || !set->layout)
        return 0;
    const uint64_t count = set->layout->dynamicCount;
    for (uint64_t j = 0; j < count; ++j)
    {
        // A set with fewer strides than dynamic bindings gives the remaining bindings a per-slot
        // shift of 0, so they read the same range in every slot.
        uint64_t slice = j < set->dynamicStrides.size() ? set->dynamicStrides[j] : 0;
        // Each caller offset is moved into the slot's slice: offset 256 with stride 1024 in slot 2
        // gives 256 + 2048 = 2304.
        out.push_back(uint32_t(dynamicOffsets[cursor + j] + slice * frameSlot));
    }
    return count;
}

// Dynamic offsets a draw or dispatch takes: the sum over its sets' layouts.
uint64_t dynamicOffsetsOf(gfx::DescriptorSet* const* sets, uint64_t setCount)
{
    uint64_t count = 0;
    // Null sets and sets without a layout add nothing, matching what appendSetOffsets consumes.
    for (uint64_t k = 0; k < setCount; ++k)
        if (sets[k] && sets[k]->layout)
            count += sets[k]->layout->dynamicCount;
    return count;
}

// A command stream record holds at most this many sets and offsets, and a draw recorded either way
// must replay the same: a bind that would not fit is refused, never cut short.
bool bindFits(uint64_t setCount, uint64_t offsetCount, const char* what)
{
    if (setCount <= vkstream::maxDescriptorSets && offsetCount <= vkstream::maxDynamicOffsets)
        return true;
    Logger::instance().log(LogLevel::Error, 2048,
                           "%s skipped: it binds %llu descriptor sets with %llu dynamic offsets, more than "
                           "a recording holds (%u sets, %u offsets)",
                           what, static_cast<unsigned long long>(setCount),
                           static_cast<unsigned long long>(offsetCount), vkstream::maxDescriptorSets,
                           vkstream::maxDynamicOffsets);
    // Returning false makes the caller skip only this one draw or dispatch.
    return false;
}

VkDescriptorSet handleOf(const gfx::DescriptorSet* set)
{
    return set ? set->set : VK_NULL_HANDLE;
}

// The sets of one draw after another with their dynamic offsets for the slot; the set and offset
// cursors run on over the draws.
struct DrawSets
{
    // handles and offsetsAfter hold one entry per pipeline set; offsets grows to the current
    // draw's count.
    explicit DrawSets(uint32_t setCount) : handles(setCount), offsetsAfter(setCount) {}

    void gatherNext(const DrawArguments& draws, uint32_t frameSlot)
    {
        // setCount sets are read per draw, so draws.sets must hold drawCount × setCount entries,
        // draw after draw, and dynamicOffsets must hold each draw's offsets in the same order.
        offsets.clear();
        for (size_t k = 0; k < handles.size(); ++k)
        {
            const gfx::DescriptorSet* set = draws.sets[setCursor++];
            handles[k] = handleOf(set);
            offsetCursor += appendSetOffsets(set, draws.dynamicOffsets, offsetCursor, frameSlot, offsets);
            // Example: sets taking 1, 0 and 2 offsets leave offsetsAfter at {1, 1, 3}.
            offsetsAfter[k] = offsets.size();
        }
    }

    void gather(gfx::DescriptorSet* const* sets, uint32_t frameSlot, const uint32_t* dynamicOffsets)
    {
        // Only sets and dynamicOffsets are filled. A fresh DrawSets starts both cursors at 0, so
        // this reads the first setCount sets.
        const DrawArguments one{0, nullptr, nullptr, nullptr, sets, dynamicOffsets, nullptr, nullptr};
        gatherNext(one, frameSlot);
    }

    // Binds sets `from` to the last, one bind per run of sets that exist: a layout with a gap (sets 0
    // and 2, say) leaves the gap unbound, as Vulkan has no null set to bind there.
    void bind(VulkanCommandWriter& writer, VkPipelineBindPoint bindPoint, VkPipelineLayout layout,
              uint32_t from) const
    {
        const uint32_t count = uint32_t(handles.size());
        for (uint32_t first = from; first < count;)
        {
            // A null set took no offsets, so skipping it keeps offsetsAfter lined up with the
            // handles.
            if (handles[first] == VK_NULL_HANDLE)
            {
                ++first;
                continue;
            }
            uint32_t end = first;
            while (end < count && handles[end] != VK_NULL_HANDLE)
                ++end;
            // Example: handles {A, null, B, C} with offsetsAfter {1, 1, 2, 4} bind A at set 0 with
            // offset 0, then B and C at set 2 with offsets 1 to 3.
            const size_t offsetBegin = first > 0 ? offsetsAfter[first - 1] : 0;
            const uint32_t offsetCount = uint32_t(offsetsAfter[end - 1] - offsetBegin);
            writer.bindDescriptorSets(bindPoint, layout, first, end - first, handles.data() + first, offsetCount,
                                      offsetCount ? offsets.data() + offsetBegin : nullptr);
            first = end;
        }
    }

    std::vector<VkDescriptorSet> handles;
    std::vector<uint32_t> offsets;
    std::vector<size_t> offsetsAfter; // the offset count after each set
    uint64_t setCursor = 0;
    uint64_t offsetCursor = 0;
};

void bindBuffersAndDraw(VulkanCommandWriter& writer, const DrawArguments& draws, uint64_t d)
{
    // Both buffer arrays need a non-null entry for draw d. Indices are read as 32-bit from the
    // buffer start, and the one vertex buffer goes to binding 0 at offset 0; the caller issues the
    // draw.
    writer.bindIndexBuffer(draws.indexBuffers[d]->buffer, 0, VK_INDEX_TYPE_UINT32);
    VkBuffer vertexBuffer = draws.vertexBuffers[d]->buffer;
    VkDeviceSize offset = 0;
    writer.bindVertexBuffers(0, 1, &vertexBuffer, &offset);
}

} // namespace

void applyDynamicState(VulkanCommandWriter& writer, VulkanGraphicsPipeline& pipeline,
                       const gfx::DynamicState& state)
{
    // Only the states the pipeline declares dynamic are set; the rest of `state` is ignored.
    const uint32_t bits = pipeline.dynamicStateBits;
    if (bits & gfx::DynamicStateBit::Viewport)
    {
        // The scratch vectors are cleared rather than replaced, so their storage is reused from
        // draw to draw.
        pipeline.scratchViewports.clear();
        vkpipeline::appendViewports(state.viewports, state.viewportCount, pipeline.scratchViewports);
        writer.setViewport(0, uint32_t(pipeline.scratchViewports.size()), pipeline.scratchViewports.data());
    }
    if (bits & gfx::DynamicStateBit::Scissor)
    {
        pipeline.scratchScissors.clear();
        vkpipeline::appendScissors(state.scissors, state.scissorCount, pipeline.scratchScissors);
        writer.setScissor(0, uint32_t(pipeline.scratchScissors.size()), pipeline.scratchScissors.data());
    }
    if (bits & gfx::DynamicStateBit::LineWidth)
        writer.setLineWidth(state.lineWidth);
    if (bits & gfx::DynamicStateBit::DepthBias)
        writer.setDepthBias(state.depthBiasConstant, state.depthBiasClamp, state.depthBiasSlope);
    if (bits & gfx::DynamicStateBit::BlendConstants)
        writer.setBlendConstants(state.blendConstants);
    if (bits & gfx::DynamicStateBit::DepthBounds)
        writer.setDepthBounds(state.minDepthBounds, state.maxDepthBounds);
    if (bits & gfx::DynamicStateBit::StencilCompareMask)
    {
        // Back and front faces are set by separate calls, each from its own field.
        writer.setStencilCompareMask(VK_STENCIL_FACE_BACK_BIT, state.backCompareMask);
        writer.setStencilCompareMask(VK_STENCIL_FACE_FRONT_BIT, state.frontCompareMask);
    }
    if (bits & gfx::DynamicStateBit::StencilWriteMask)
    {
        writer.setStencilWriteMask(VK_STENCIL_FACE_BACK_BIT, state.backWriteMask);
        writer.setStencilWriteMask(VK_STENCIL_FACE_FRONT_BIT, state.frontWriteMask);
    }
    if (bits & gfx::DynamicStateBit::StencilReference)
    {
        writer.setStencilReference(VK_STENCIL_FACE_BACK_BIT, state.backReference);
        writer.setStencilReference(VK_STENCIL_FACE_FRONT_BIT, state.frontReference);
    }
}

void recordDraws(VulkanCommandWriter& writer, VulkanGraphicsPipeline& pipeline, uint32_t frameSlot,
                 const DrawArguments& draws)
{
    const uint32_t setCount = pipeline.setCount;
    // The last-bound state is reset on each call, so the first draw of a recording binds every set
    // it has.
    pipeline.lastBoundSets.assign(setCount, VK_NULL_HANDLE);
    pipeline.lastBoundOffsets.assign(setCount, {});
    writer.bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.pipeline);

    DrawSets sets(setCount);
    for (uint64_t d = 0; d < draws.drawCount; ++d)
    {
        // Gathering comes before the fit check, so a refused draw still advances the set and
        // offset cursors and the next draw reads its own arguments.
        sets.gatherNext(draws, frameSlot);
        if (!bindFits(setCount, sets.offsets.size(), "Draw"))
            continue;
        // skipped counts the leading sets whose handle, and the offsets up to them, equal the last
        // bound ones; those stay bound. Example: last bound {A, B} and now {A, C} give skipped 1,
        // so only C is bound.
        uint32_t skipped = 0;
        while (skipped < setCount && pipeline.lastBoundSets[skipped] == sets.handles[skipped] &&
               std::equal(pipeline.lastBoundOffsets[skipped].begin(),
                          pipeline.lastBoundOffsets[skipped].end(), sets.offsets.begin(),
                          sets.offsets.begin() + std::ptrdiff_t(sets.offsetsAfter[skipped])) &&
               pipeline.lastBoundOffsets[skipped].size() == sets.offsetsAfter[skipped])
            ++skipped;
        // lastBoundOffsets[k] keeps the draw's offsets through set k, the prefix that the
        // comparison above checks.
        for (uint32_t k = 0; k < setCount; ++k)
        {
            pipeline.lastBoundSets[k] = sets.handles[k];
            pipeline.lastBoundOffsets[k].assign(sets.offsets.begin(),
                                                sets.offsets.begin() + std::ptrdiff_t(sets.offsetsAfter[k]));
        }
        // Every set from the first changed one onward is rebound, even an unchanged later one,
        // since bind runs to the last set.
        sets.bind(writer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.layout, skipped);
        // dynamicStates is indexed by draw, so when present it needs drawCount entries.
        if (pipeline.dynamicStateBits && pipeline.dynamicStates)
            applyDynamicState(writer, pipeline, pipeline.dynamicStates[d]);
        bindBuffersAndDraw(writer, draws, d);
        // One instance per draw; a missing firstIndices or vertexOffsets array means 0 for every
        // draw.
        writer.drawIndexed(draws.indexCounts[d], 1, draws.firstIndices ? draws.firstIndices[d] : 0,
                           draws.vertexOffsets ? int32_t(draws.vertexOffsets[d]) : 0, 0);
    }
}

void recordIndirectDraws(VulkanCommandWriter& writer, VulkanGraphicsPipeline& pipeline, uint32_t frameSlot,
                         const DrawArguments& draws, VkBuffer indirectBuffer, uint64_t sliceOffset,
                         gfx::IndirectDrawRecord* sliceRecords, uint64_t firstRecord)
{
    const uint32_t setCount = pipeline.setCount;
    // No last-bound tracking here: each draw binds all its sets from set 0.
    writer.bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.pipeline);
    DrawSets sets(setCount);
    for (uint64_t d = 0; d < draws.drawCount; ++d)
    {
        sets.gatherNext(draws, frameSlot);
        if (!bindFits(setCount, sets.offsets.size(), "Indirect draw"))
            continue;
        sets.bind(writer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.layout, 0);
        if (pipeline.dynamicStateBits && pipeline.dynamicStates)
            applyDynamicState(writer, pipeline, pipeline.dynamicStates[d]);
        // The record is written through the caller's pointer at firstRecord + d, and the indirect
        // draw below reads that same record from the buffer. A refused draw leaves its record
        // untouched.
        gfx::IndirectDrawRecord& record = sliceRecords[firstRecord + d];
        record.indexCount = draws.indexCounts[d];
        record.firstIndex = 0;
        record.vertexOffset = 0;
        record.firstInstance = 0;
        bindBuffersAndDraw(writer, draws, d);
        // Example: firstRecord 3 and d 1 read record 4, at sliceOffset + 4 ×
        // sizeof(IndirectDrawRecord); with a count of 1 the stride is not used.
        writer.drawIndexedIndirect(indirectBuffer,
                                   sliceOffset + (firstRecord + d) * sizeof(gfx::IndirectDrawRecord), 1, 0);
    }
}

void recordDispatch(VulkanCommandWriter& writer, VkPipeline pipeline, VkPipelineLayout layout,
                    uint32_t frameSlot, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ,
                    uint32_t setCount, gfx::DescriptorSet* const* sets, uint32_t dynamicOffsetCount,
                    const uint32_t* dynamicOffsets)
{
    // The sets' layouts say how many offsets they take; a caller's list of another length would be
    // read past its end or bound short.
    const uint64_t needed = dynamicOffsetsOf(sets, setCount);
    if (needed != dynamicOffsetCount)
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "Dispatch skipped: it gives %u dynamic offsets where its sets take %llu",
                               dynamicOffsetCount, static_cast<unsigned long long>(needed));
        return;
    }
    if (!bindFits(setCount, needed, "Dispatch"))
        return;
    // A dispatch has one set list, so gather reads it once; sets are bound from 0 with no
    // last-bound tracking.
    DrawSets bound(setCount);
    bound.gather(sets, frameSlot, dynamicOffsets);
    writer.bindPipeline(VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    bound.bind(writer, VK_PIPELINE_BIND_POINT_COMPUTE, layout, 0);
    writer.dispatch(groupsX, groupsY, groupsZ);
}

} // namespace vkrecord

namespace
{

VulkanCommandWriter writerFor(const VulkanCommandListEntry& entry)
{
    // The writer records into whichever backing the entry has, a stream or a command buffer.
    if (entry.isStream)
        return VulkanCommandWriter(entry.stream());
    return VulkanCommandWriter(entry.commandBuffer());
}

void beginSecondary(VkCommandBuffer commandBuffer, VkCommandBufferUsageFlags usage, VkRenderPass renderPass)
{
    VkCommandBufferInheritanceInfo inheritance{};
    inheritance.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_INHERITANCE_INFO;
    // The secondary continues subpass 0 of the given pass; compute callers pass no render pass.
    inheritance.renderPass = renderPass;
    inheritance.subpass = 0;
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = usage;
    begin.pInheritanceInfo = &inheritance;
    vkBeginCommandBuffer(commandBuffer, &begin);
}

// A recording from the stage's pool of the current frame: a stream, or a secondary begun for the pass.
VulkanCommandList* beginOneFrame(VulkanStage* stage, VkCommandBufferUsageFlags usage, VkRenderPass renderPass)
{
    VulkanRenderGraph* graph = stage->vulkanGraph();
    // Each frame slot has its own pool in the stage, indexed by the graph's current frame.
    VulkanCommandBufferPool& pool = stage->framePools[graph->currentFrame()];
    if (graph->usesCommandStreams())
        return pool.acquireStream();
    VulkanCommandList* list = pool.acquireSecondary();
    // A one-frame list has only its first entry begun and recorded.
    beginSecondary(list->entries[0].commandBuffer(), usage, renderPass);
    return list;
}

void execute(VkCommandBuffer primary, VulkanCommandList* list, uint32_t frame)
{
    // An all-frames list picks the entry of the frame, so with 2 entries frame 3 uses entry 1;
    // other lists always use entry 0.
    const VulkanCommandListEntry& entry = list->entries[list->allFrames ? frame % list->entryCount : 0];
    if (entry.isStream)
    {
        // A stream is replayed straight into the primary, while a secondary is executed from it.
        VulkanCommandReplayer replayer(primary, entry.stream());
        replayer.executeAll();
    }
    else
    {
        VkCommandBuffer secondary = entry.commandBuffer();
        vkCmdExecuteCommands(primary, 1, &secondary);
    }
}

} // namespace

namespace gfx
{

CommandList* beginRecording(GraphicsPass* basePass)
{
    auto* pass = static_cast<VulkanGraphicsPass*>(basePass);
    // ONE_TIME_SUBMIT because a one-frame recording is executed once; RENDER_PASS_CONTINUE because
    // it runs inside the pass's render pass.
    return beginOneFrame(pass->vulkanStage(),
                         VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT |
                             VK_COMMAND_BUFFER_USAGE_RENDER_PASS_CONTINUE_BIT,
                         pass->renderPass);
}

CommandList* beginRecordingAllFrames(GraphicsPass* basePass)
{
    auto* pass = static_cast<VulkanGraphicsPass*>(basePass);
    VulkanStage* stage = pass->vulkanStage();
    VulkanRenderGraph* graph = stage->vulkanGraph();
    // One entry per frame in flight, begun without ONE_TIME_SUBMIT, since execute picks an entry
    // again in later frames.
    if (graph->usesCommandStreams())
        return stage->allFramesPool.allocateStreamsAllFrames(graph->framesInFlight);
    VulkanCommandList* list = stage->allFramesPool.allocateSecondariesAllFrames(graph->framesInFlight);
    for (uint64_t i = 0; i < list->entryCount; ++i)
        beginSecondary(list->entries[i].commandBuffer(), VK_COMMAND_BUFFER_USAGE_RENDER_PASS_CONTINUE_BIT,
                       pass->renderPass);
    return list;
}

CommandList* beginComputeRecording(ComputePass* basePass)
{
    auto* pass = static_cast<VulkanComputePass*>(basePass);
    // No render pass and no RENDER_PASS_CONTINUE, since compute work runs outside a render pass.
    return beginOneFrame(pass->vulkanStage(), VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT, VK_NULL_HANDLE);
}

void recordDraws(GraphicsPipeline* basePipeline, CommandList* baseList, uint64_t drawCount,
                 const uint32_t* indexCounts, Buffer* const* vertexBuffers, Buffer* const* indexBuffers,
                 DescriptorSet* const* sets, const uint32_t* dynamicOffsets, const uint32_t* firstIndices,
                 const uint32_t* vertexOffsets)
{
    auto* pipeline = static_cast<VulkanGraphicsPipeline*>(basePipeline);
    auto* list = static_cast<VulkanCommandList*>(baseList);
    const vkrecord::DrawArguments draws{drawCount, indexCounts,    vertexBuffers, indexBuffers,
                                        sets,      dynamicOffsets, firstIndices,  vertexOffsets};
    // An all-frames list gets the draws once per entry, entry f with the dynamic offsets of slot
    // f; a one-frame list gets them once, for the graph's current frame.
    if (list->allFrames)
    {
        for (uint32_t f = 0; f < list->entryCount; ++f)
        {
            VulkanCommandWriter writer = writerFor(list->entries[f]);
            vkrecord::recordDraws(writer, *pipeline, f, draws);
        }
        return;
    }
    VulkanCommandWriter writer = writerFor(list->entries[0]);
    vkrecord::recordDraws(writer, *pipeline, pipeline->pass->vulkanStage()->vulkanGraph()->currentFrame(),
                          draws);
}

void recordIndirectDraws(GraphicsPipeline* basePipeline, CommandList* baseList, uint64_t drawCount,
                         const uint32_t* indexCounts, Buffer* const* vertexBuffers,
                         Buffer* const* indexBuffers, DescriptorSet* const* sets,
                         const uint32_t* dynamicOffsets, IndirectDrawBuffer* indirectBuffer,
                         uint64_t firstRecord)
{
    auto* pipeline = static_cast<VulkanGraphicsPipeline*>(basePipeline);
    auto* list = static_cast<VulkanCommandList*>(baseList);
    VulkanDevice* device = pipeline->pass->vulkanStage()->vulkanGraph()->graphicsDevice;
    const vkrecord::DrawArguments draws{drawCount, indexCounts,    vertexBuffers, indexBuffers,
                                        sets,      dynamicOffsets, nullptr,       nullptr};
    Buffer* buffer = indirectBuffer->buffer;
    // Entry f writes its records into slot f's data and points its draws into slot f's slice, at
    // buffer->size bytes per slot; slot 2's slice starts at 2 × size.
    for (uint32_t f = 0; f < list->entryCount; ++f)
    {
        VulkanCommandWriter writer = writerFor(list->entries[f]);
        auto* records = reinterpret_cast<IndirectDrawRecord*>(device->getFrameDataAt(buffer, f));
        vkrecord::recordIndirectDraws(writer, *pipeline, f, draws, buffer->buffer, f * buffer->size, records,
                                      firstRecord);
    }
}

void recordDispatch(ComputePipeline* basePipeline, CommandList* baseList, uint32_t groupsX, uint32_t groupsY,
                    uint32_t groupsZ, uint32_t setCount, DescriptorSet* const* sets,
                    uint32_t dynamicOffsetCount, const uint32_t* dynamicOffsets)
{
    auto* pipeline = static_cast<VulkanComputePipeline*>(basePipeline);
    auto* list = static_cast<VulkanCommandList*>(baseList);
    // A dispatch goes into the first entry only, with the current frame's offsets.
    VulkanCommandWriter writer = writerFor(list->entries[0]);
    vkrecord::recordDispatch(writer, pipeline->pipeline, pipeline->layout,
                             pipeline->pass->vulkanStage()->vulkanGraph()->currentFrame(), groupsX, groupsY,
                             groupsZ, setCount, sets, dynamicOffsetCount, dynamicOffsets);
}

void endRecording(GraphicsPass*, CommandList* list)
{
    static_cast<VulkanCommandList*>(list)->end();
}

void executeRecording(GraphicsPass* basePass, CommandList* list)
{
    auto* pass = static_cast<VulkanGraphicsPass*>(basePass);
    const uint32_t frame = pass->vulkanStage()->vulkanGraph()->currentFrame();
    // primaries holds one primary command buffer per frame slot; the recording is executed into
    // the current one.
    execute(pass->primaries[frame], static_cast<VulkanCommandList*>(list), frame);
}

void executeComputeRecording(ComputePass* basePass, CommandList* list)
{
    auto* pass = static_cast<VulkanComputePass*>(basePass);
    const uint32_t frame = pass->vulkanStage()->vulkanGraph()->currentFrame();
    auto* vulkanList = static_cast<VulkanCommandList*>(list);
    // The interface has no end operation for compute recordings: a secondary still open is ended here.
    if (!vulkanList->ended)
        vulkanList->end();
    execute(pass->primaries[frame], vulkanList, frame);
}

void freeRecording(GraphicsPass* basePass, CommandList* list)
{
    // The list goes back to the stage's all-frames pool, the pool that beginRecordingAllFrames
    // allocates from.
    static_cast<VulkanGraphicsPass*>(basePass)->vulkanStage()->allFramesPool.free(
        static_cast<VulkanCommandList*>(list));
}

} // namespace gfx
