#pragma once

#include <cstdint>
#include <vulkan/vulkan.h>

// One record per command: a u32 opcode followed by its payload, packed without alignment.
enum class VulkanCommandOp : uint32_t
{
    BindPipeline = 0,
    Dispatch = 1,
    BindIndexBuffer = 2,
    BindVertexBuffers = 3,
    DrawIndexedIndirect = 4,
    DrawIndexed = 5,
    BindDescriptorSets = 6,
    PipelineBarrier = 7,
    SetViewport = 8,
    SetScissor = 9,
    SetLineWidth = 10,
    SetDepthBias = 11,
    SetBlendConstants = 12,
    SetDepthBounds = 13,
    SetStencilCompareMask = 14,
    SetStencilWriteMask = 15,
    SetStencilReference = 16,
};

static_assert(sizeof(VkMemoryBarrier) == 24 && sizeof(VkBufferMemoryBarrier) == 56 &&
                  sizeof(VkImageMemoryBarrier) == 72,
              "barrier records are stored in their 64-bit in-memory form");

// Largest arrays a replayed record may carry; larger records are skipped, never copied.
namespace vkstream
{
constexpr uint32_t maxDescriptorSets = 32;
constexpr uint32_t maxDynamicOffsets = 128;
constexpr uint32_t maxVertexBuffers = 32;
constexpr uint32_t maxBarriersPerKind = 64;
constexpr uint32_t maxViewports = 32;
constexpr uint32_t maxScissors = 32;

// Record sizes in bytes, opcode included.
constexpr uint64_t bindPipelineSize = 16;
constexpr uint64_t dispatchSize = 16;
constexpr uint64_t bindIndexBufferSize = 24;
constexpr uint64_t bindVertexBuffersSize(uint32_t count)
{
    return 12 + 16ull * count;
}
constexpr uint64_t drawIndexedIndirectSize = 28;
constexpr uint64_t drawIndexedSize = 24;
constexpr uint64_t bindDescriptorSetsSize(uint32_t sets, uint32_t offsets)
{
    return 28 + 8ull * sets + 4ull * offsets;
}
constexpr uint64_t pipelineBarrierSize(uint32_t memory, uint32_t buffer, uint32_t image)
{
    return 28 + 24ull * memory + 56ull * buffer + 72ull * image;
}
constexpr uint64_t setViewportSize(uint32_t count)
{
    return 12 + 24ull * count;
}
constexpr uint64_t setScissorSize(uint32_t count)
{
    return 12 + 16ull * count;
}
constexpr uint64_t setLineWidthSize = 8;
constexpr uint64_t setDepthBiasSize = 16;
constexpr uint64_t setBlendConstantsSize = 20;
constexpr uint64_t setDepthBoundsSize = 12;
constexpr uint64_t setStencilValueSize = 12;
} // namespace vkstream

// The command entry points the writer (direct mode) and the replayer issue through; the loader's by
// default, so that the stream logic can also be checked against a recording table.
struct VulkanCommandFunctions
{
    PFN_vkCmdBindPipeline bindPipeline;
    PFN_vkCmdDispatch dispatch;
    PFN_vkCmdBindIndexBuffer bindIndexBuffer;
    PFN_vkCmdBindVertexBuffers bindVertexBuffers;
    PFN_vkCmdDrawIndexedIndirect drawIndexedIndirect;
    PFN_vkCmdDrawIndexed drawIndexed;
    PFN_vkCmdBindDescriptorSets bindDescriptorSets;
    PFN_vkCmdPipelineBarrier pipelineBarrier;
    PFN_vkCmdSetViewport setViewport;
    PFN_vkCmdSetScissor setScissor;
    PFN_vkCmdSetLineWidth setLineWidth;
    PFN_vkCmdSetDepthBias setDepthBias;
    PFN_vkCmdSetBlendConstants setBlendConstants;
    PFN_vkCmdSetDepthBounds setDepthBounds;
    PFN_vkCmdSetStencilCompareMask setStencilCompareMask;
    PFN_vkCmdSetStencilWriteMask setStencilWriteMask;
    PFN_vkCmdSetStencilReference setStencilReference;
};

const VulkanCommandFunctions& vulkanLoaderCommands();
