#include "vulkan/VulkanCommandWriter.h"

#include "CommandStreamReader.h"

namespace
{

uint64_t handleValue(const void* handle)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
}

void putOp(ts::CommandStreamAppender& out, VulkanCommandOp op)
{
    out.put(static_cast<uint32_t>(op));
}

} // namespace

VulkanCommandWriter::VulkanCommandWriter(std::vector<uint8_t>* stream) : stream(stream) {}

VulkanCommandWriter::VulkanCommandWriter(VkCommandBuffer commandBuffer, const VulkanCommandFunctions& vk)
    : commandBuffer(commandBuffer), direct(true), vk(&vk)
{
}

void VulkanCommandWriter::bindPipeline(VkPipelineBindPoint bindPoint, VkPipeline pipeline)
{
    if (direct)
        return vk->bindPipeline(commandBuffer, bindPoint, pipeline);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::BindPipeline);
    out.put(static_cast<uint32_t>(bindPoint));
    out.put(handleValue(pipeline));
}

void VulkanCommandWriter::dispatch(uint32_t groupCountX, uint32_t groupCountY, uint32_t groupCountZ)
{
    if (direct)
        return vk->dispatch(commandBuffer, groupCountX, groupCountY, groupCountZ);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::Dispatch);
    out.put(groupCountX);
    out.put(groupCountY);
    out.put(groupCountZ);
}

void VulkanCommandWriter::bindIndexBuffer(VkBuffer buffer, VkDeviceSize offset, VkIndexType indexType)
{
    if (direct)
        return vk->bindIndexBuffer(commandBuffer, buffer, offset, indexType);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::BindIndexBuffer);
    out.put(handleValue(buffer));
    out.put(static_cast<uint64_t>(offset));
    out.put(static_cast<uint32_t>(indexType));
}

void VulkanCommandWriter::bindVertexBuffers(uint32_t firstBinding, uint32_t count, const VkBuffer* buffers,
                                            const VkDeviceSize* offsets)
{
    if (direct)
        return vk->bindVertexBuffers(commandBuffer, firstBinding, count, buffers, offsets);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::BindVertexBuffers);
    out.put(firstBinding);
    out.put(count);
    for (uint32_t i = 0; i < count; ++i)
        out.put(handleValue(buffers[i]));
    out.putBytes(offsets, sizeof(uint64_t) * count);
}

void VulkanCommandWriter::drawIndexedIndirect(VkBuffer buffer, VkDeviceSize offset, uint32_t drawCount,
                                              uint32_t stride)
{
    if (direct)
        return vk->drawIndexedIndirect(commandBuffer, buffer, offset, drawCount, stride);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::DrawIndexedIndirect);
    out.put(handleValue(buffer));
    out.put(static_cast<uint64_t>(offset));
    out.put(drawCount);
    out.put(stride);
}

void VulkanCommandWriter::drawIndexed(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex,
                                      int32_t vertexOffset, uint32_t firstInstance)
{
    if (direct)
        return vk->drawIndexed(commandBuffer, indexCount, instanceCount, firstIndex, vertexOffset,
                               firstInstance);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::DrawIndexed);
    out.put(indexCount);
    out.put(instanceCount);
    out.put(firstIndex);
    out.put(vertexOffset);
    out.put(firstInstance);
}

void VulkanCommandWriter::bindDescriptorSets(VkPipelineBindPoint bindPoint, VkPipelineLayout layout,
                                             uint32_t firstSet, uint32_t setCount,
                                             const VkDescriptorSet* sets, uint32_t dynamicOffsetCount,
                                             const uint32_t* dynamicOffsets)
{
    if (direct)
        return vk->bindDescriptorSets(commandBuffer, bindPoint, layout, firstSet, setCount, sets,
                                      dynamicOffsetCount, dynamicOffsets);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::BindDescriptorSets);
    out.put(static_cast<uint32_t>(bindPoint));
    out.put(handleValue(layout));
    out.put(firstSet);
    out.put(setCount);
    out.put(dynamicOffsetCount);
    for (uint32_t i = 0; i < setCount; ++i)
        out.put(handleValue(sets[i]));
    out.putBytes(dynamicOffsets, sizeof(uint32_t) * dynamicOffsetCount);
}

void VulkanCommandWriter::setViewport(uint32_t firstViewport, uint32_t count, const VkViewport* viewports)
{
    if (direct)
        return vk->setViewport(commandBuffer, firstViewport, count, viewports);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::SetViewport);
    out.put(firstViewport);
    out.put(count);
    out.putBytes(viewports, sizeof(VkViewport) * count);
}

void VulkanCommandWriter::setScissor(uint32_t firstScissor, uint32_t count, const VkRect2D* scissors)
{
    if (direct)
        return vk->setScissor(commandBuffer, firstScissor, count, scissors);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::SetScissor);
    out.put(firstScissor);
    out.put(count);
    out.putBytes(scissors, sizeof(VkRect2D) * count);
}

void VulkanCommandWriter::setLineWidth(float lineWidth)
{
    if (direct)
        return vk->setLineWidth(commandBuffer, lineWidth);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::SetLineWidth);
    out.put(lineWidth);
}

void VulkanCommandWriter::setDepthBias(float constantFactor, float clamp, float slopeFactor)
{
    if (direct)
        return vk->setDepthBias(commandBuffer, constantFactor, clamp, slopeFactor);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::SetDepthBias);
    out.put(constantFactor);
    out.put(clamp);
    out.put(slopeFactor);
}

void VulkanCommandWriter::setBlendConstants(const float blendConstants[4])
{
    if (direct)
        return vk->setBlendConstants(commandBuffer, blendConstants);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::SetBlendConstants);
    out.putBytes(blendConstants, sizeof(float) * 4);
}

void VulkanCommandWriter::setDepthBounds(float minDepthBounds, float maxDepthBounds)
{
    if (direct)
        return vk->setDepthBounds(commandBuffer, minDepthBounds, maxDepthBounds);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::SetDepthBounds);
    out.put(minDepthBounds);
    out.put(maxDepthBounds);
}

void VulkanCommandWriter::setStencilCompareMask(VkStencilFaceFlags faceMask, uint32_t compareMask)
{
    if (direct)
        return vk->setStencilCompareMask(commandBuffer, faceMask, compareMask);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::SetStencilCompareMask);
    out.put(static_cast<uint32_t>(faceMask));
    out.put(compareMask);
}

void VulkanCommandWriter::setStencilWriteMask(VkStencilFaceFlags faceMask, uint32_t writeMask)
{
    if (direct)
        return vk->setStencilWriteMask(commandBuffer, faceMask, writeMask);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::SetStencilWriteMask);
    out.put(static_cast<uint32_t>(faceMask));
    out.put(writeMask);
}

void VulkanCommandWriter::setStencilReference(VkStencilFaceFlags faceMask, uint32_t reference)
{
    if (direct)
        return vk->setStencilReference(commandBuffer, faceMask, reference);
    ts::CommandStreamAppender out(stream);
    putOp(out, VulkanCommandOp::SetStencilReference);
    out.put(static_cast<uint32_t>(faceMask));
    out.put(reference);
}
