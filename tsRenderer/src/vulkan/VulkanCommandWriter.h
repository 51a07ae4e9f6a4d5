/*
 * Declares a recorder whose methods mirror Vulkan's draw, dispatch, binding and dynamic-state
 * commands, so callers record the same calls whether the target is a command buffer now or a byte
 * stream replayed later. The constructor used fixes the target, and no public member changes it
 * afterwards. Callers then call the methods in the order the commands should run.
 */
#pragma once

#include "vulkan/VulkanCommandStream.h"

#include <cstdint>
#include <vector>

// Records one command either straight into a secondary command buffer (direct mode) or as a
// record appended to a byte stream that is replayed into the pass later (stream mode).
class VulkanCommandWriter
{
  public:
    // Stream mode. Records go into the caller's vector, which the writer does not own or delete,
    // so it must outlive the writer.
    explicit VulkanCommandWriter(std::vector<uint8_t>* stream);
    // Direct mode. Commands go into commandBuffer through the given function table, which defaults
    // to the loader's entry points from vulkanLoaderCommands().
    VulkanCommandWriter(VkCommandBuffer commandBuffer,
                        const VulkanCommandFunctions& vk = vulkanLoaderCommands());
    virtual ~VulkanCommandWriter() = default;

    void bindPipeline(VkPipelineBindPoint bindPoint, VkPipeline pipeline);
    void dispatch(uint32_t groupCountX, uint32_t groupCountY, uint32_t groupCountZ);
    void bindIndexBuffer(VkBuffer buffer, VkDeviceSize offset, VkIndexType indexType);
    // buffers and offsets are parallel arrays of count entries, bound from firstBinding onward, as
    // in vkCmdBindVertexBuffers.
    void bindVertexBuffers(uint32_t firstBinding, uint32_t count, const VkBuffer* buffers,
                           const VkDeviceSize* offsets);
    void drawIndexedIndirect(VkBuffer buffer, VkDeviceSize offset, uint32_t drawCount, uint32_t stride);
    void drawIndexed(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, int32_t vertexOffset,
                     uint32_t firstInstance);
    void bindDescriptorSets(VkPipelineBindPoint bindPoint, VkPipelineLayout layout, uint32_t firstSet,
                            uint32_t setCount, const VkDescriptorSet* sets, uint32_t dynamicOffsetCount,
                            const uint32_t* dynamicOffsets);
    void setViewport(uint32_t firstViewport, uint32_t count, const VkViewport* viewports);
    void setScissor(uint32_t firstScissor, uint32_t count, const VkRect2D* scissors);
    void setLineWidth(float lineWidth);
    void setDepthBias(float constantFactor, float clamp, float slopeFactor);
    // Takes exactly four floats, the RGBA blend constants.
    void setBlendConstants(const float blendConstants[4]);
    void setDepthBounds(float minDepthBounds, float maxDepthBounds);
    void setStencilCompareMask(VkStencilFaceFlags faceMask, uint32_t compareMask);
    void setStencilWriteMask(VkStencilFaceFlags faceMask, uint32_t writeMask);
    void setStencilReference(VkStencilFaceFlags faceMask, uint32_t reference);

  private:
    std::vector<uint8_t>* stream = nullptr;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    // Set by the constructor chosen; it tells which of stream and commandBuffer is the live
    // target.
    bool direct = false;
    const VulkanCommandFunctions* vk = nullptr;
};
