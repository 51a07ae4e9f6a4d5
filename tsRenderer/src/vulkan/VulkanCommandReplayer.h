#pragma once

#include "CommandStreamReader.h"
#include "vulkan/VulkanCommandStream.h"

#include <vector>

// Issues the records of a command stream, in the order they were written, into a command buffer.
class VulkanCommandReplayer : public ts::CommandStreamReader
{
  public:
    VulkanCommandReplayer(VkCommandBuffer commandBuffer, const std::vector<uint8_t>* stream,
                          const VulkanCommandFunctions& vk = vulkanLoaderCommands());

    // Reads one record and issues it; an unknown opcode consumes its four bytes and issues nothing.
    void executeNext();
    void executeAll();

    VkCommandBuffer commandBuffer;
    const VulkanCommandFunctions& vk;

  private:
    using CountedArraysReplay = uint64_t (*)(VulkanCommandReplayer&, const uint8_t* arrays,
                                             uint64_t available, uint32_t first, uint32_t count);
    // Records of a u32 first index and a u32 count followed by their array.
    void replayCounted(CountedArraysReplay replay);
    // Records of a u32 face mask and a u32 value.
    void replayStencil(PFN_vkCmdSetStencilReference call);
};

// Replay functions of the records with arrays: each copies its arrays out of the stream (`available`
// bytes from `arrays`), issues the command and returns the array bytes the record holds. A record
// whose arrays exceed the replay limits or the stream is consumed without being issued.
namespace vkutil
{
uint64_t replayBindVertexBuffers(VulkanCommandReplayer& replayer, const uint8_t* arrays, uint64_t available,
                                 uint32_t firstBinding, uint32_t count);
uint64_t replayBindDescriptorSets(void* replayer, const uint8_t* arrays, uint64_t available,
                                  uint32_t bindPoint, uint64_t layout, uint32_t firstSet, uint32_t setCount,
                                  uint32_t dynamicOffsetCount);
uint64_t replayPipelineBarrier(void* replayer, const uint8_t* arrays, uint64_t available,
                               uint32_t srcStageMask, uint32_t dstStageMask, uint32_t dependencyFlags,
                               uint32_t memoryBarrierCount, uint32_t bufferBarrierCount,
                               uint32_t imageBarrierCount);
uint64_t replaySetViewport(VulkanCommandReplayer& replayer, const uint8_t* arrays, uint64_t available,
                           uint32_t firstViewport, uint32_t count);
uint64_t replaySetScissor(VulkanCommandReplayer& replayer, const uint8_t* arrays, uint64_t available,
                          uint32_t firstScissor, uint32_t count);
uint64_t replaySetBlendConstants(VulkanCommandReplayer& replayer, const uint8_t* arrays, uint64_t available);
} // namespace vkutil
