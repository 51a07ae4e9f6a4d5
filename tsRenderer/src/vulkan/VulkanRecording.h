#pragma once

// What the recording operations write for one frame slot, through a command writer (a secondary
// command buffer or a command stream).

#include "gfx/GfxTypes.h"
#include "vulkan/VulkanCommandWriter.h"
#include "vulkan/VulkanPipelines.h"

#include <cstdint>

namespace vkrecord
{

struct DrawArguments
{
    uint64_t drawCount;
    const uint32_t* indexCounts;
    gfx::Buffer* const* vertexBuffers;
    gfx::Buffer* const* indexBuffers;
    gfx::DescriptorSet* const* sets; // set count per draw, in turn
    const uint32_t* dynamicOffsets;  // each set's dynamic bindings, in turn
    const uint32_t* firstIndices;    // null: 0
    const uint32_t* vertexOffsets;   // null: 0
};

// Binds the pipeline, then per draw: the sets (skipping a leading run bound unchanged before in this
// list), the dynamic state, the buffers and the indexed draw. Dynamic offsets move by each set's
// per-frame slice size times the slot.
void recordDraws(VulkanCommandWriter& writer, VulkanGraphicsPipeline& pipeline, uint32_t frameSlot,
                 const DrawArguments& draws);

// The indirect-draw form: every draw binds all sets, writes its index count into the slot's record
// (cpuRecords points at the slot's first record) and draws from bufferOffset + record x 20.
void recordIndirectDraws(VulkanCommandWriter& writer, VulkanGraphicsPipeline& pipeline, uint32_t frameSlot,
                         const DrawArguments& draws, VkBuffer indirectBuffer, uint64_t sliceOffset,
                         gfx::IndirectDrawRecord* sliceRecords, uint64_t firstRecord);

void recordDispatch(VulkanCommandWriter& writer, VkPipeline pipeline, VkPipelineLayout layout,
                    uint32_t frameSlot, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ,
                    uint32_t setCount, gfx::DescriptorSet* const* sets, uint32_t dynamicOffsetCount,
                    const uint32_t* dynamicOffsets);

void applyDynamicState(VulkanCommandWriter& writer, VulkanGraphicsPipeline& pipeline,
                       const gfx::DynamicState& state);

} // namespace vkrecord
