/*
 * Records rendering commands either straight into a command buffer or as packed records appended
 * to a byte stream for later replay, chosen once by which constructor built the writer. In stream
 * mode each method writes a u32 opcode, then its fixed fields through appendRecord, then any
 * arrays, in exactly the order and widths VulkanCommandReplayer reads them back, so a change on
 * one side has to be made on the other. Handles are stored as 64-bit values and structs such as
 * viewports as their raw bytes.
 */
#include "vulkan/VulkanCommandWriter.h"

#include "CommandStreamReader.h"

namespace
{

uint64_t handleValue(const void* handle)
{
    // Handles go through uintptr_t so that every handle is stored as exactly 8 bytes.
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
}

// Appends the opcode and the fixed fields of a record; arrays, if any, follow through the result.
template <typename... Fields>
ts::CommandStreamAppender appendRecord(std::vector<uint8_t>* stream, VulkanCommandOp op,
                                       const Fields&... fields)
{
    ts::CommandStreamAppender out(stream);
    out.put(static_cast<uint32_t>(op));
    (out.put(fields), ...);
    return out;
}

} // namespace

// Stream mode: every call appends to stream, which must stay alive while the writer is used.
VulkanCommandWriter::VulkanCommandWriter(std::vector<uint8_t>* stream) : stream(stream) {}

// Direct mode: every call is issued at once through vk, and the stream is left unused.
VulkanCommandWriter::VulkanCommandWriter(VkCommandBuffer commandBuffer, const VulkanCommandFunctions& vk)
    : commandBuffer(commandBuffer), direct(true), vk(&vk)
{
}

void VulkanCommandWriter::bindPipeline(VkPipelineBindPoint bindPoint, VkPipeline pipeline)
{
    // Returning the void call both issues the command and ends the method before any record is
    // appended.
    if (direct)
        return vk->bindPipeline(commandBuffer, bindPoint, pipeline);
    // 16 bytes in all: opcode, bind point as u32, pipeline handle as u64.
    appendRecord(stream, VulkanCommandOp::BindPipeline, static_cast<uint32_t>(bindPoint),
                 handleValue(pipeline));
}

void VulkanCommandWriter::dispatch(uint32_t groupCountX, uint32_t groupCountY, uint32_t groupCountZ)
{
    if (direct)
        return vk->dispatch(commandBuffer, groupCountX, groupCountY, groupCountZ);
    appendRecord(stream, VulkanCommandOp::Dispatch, groupCountX, groupCountY, groupCountZ);
}

void VulkanCommandWriter::bindIndexBuffer(VkBuffer buffer, VkDeviceSize offset, VkIndexType indexType)
{
    if (direct)
        return vk->bindIndexBuffer(commandBuffer, buffer, offset, indexType);
    // Offset as u64 and index type as u32: 4 + 8 + 8 + 4 = 24 bytes.
    appendRecord(stream, VulkanCommandOp::BindIndexBuffer, handleValue(buffer), static_cast<uint64_t>(offset),
                 static_cast<uint32_t>(indexType));
}

void VulkanCommandWriter::bindVertexBuffers(uint32_t firstBinding, uint32_t count, const VkBuffer* buffers,
                                            const VkDeviceSize* offsets)
{
    if (direct)
        return vk->bindVertexBuffers(commandBuffer, firstBinding, count, buffers, offsets);
    ts::CommandStreamAppender out =
        appendRecord(stream, VulkanCommandOp::BindVertexBuffers, firstBinding, count);
    // All handles go first, then all offsets as one block, matching the replayer's split at 8 ×
    // count; for count 2 the record is 12 + 32 = 44 bytes.
    for (uint32_t i = 0; i < count; ++i)
        out.put(handleValue(buffers[i]));
    // VkDeviceSize is 64-bit, so the offsets array is written as is.
    out.putBytes(offsets, sizeof(uint64_t) * count);
}

void VulkanCommandWriter::drawIndexedIndirect(VkBuffer buffer, VkDeviceSize offset, uint32_t drawCount,
                                              uint32_t stride)
{
    if (direct)
        return vk->drawIndexedIndirect(commandBuffer, buffer, offset, drawCount, stride);
    appendRecord(stream, VulkanCommandOp::DrawIndexedIndirect, handleValue(buffer),
                 static_cast<uint64_t>(offset), drawCount, stride);
}

void VulkanCommandWriter::drawIndexed(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex,
                                      int32_t vertexOffset, uint32_t firstInstance)
{
    if (direct)
        return vk->drawIndexed(commandBuffer, indexCount, instanceCount, firstIndex, vertexOffset,
                               firstInstance);
    // Five 4-byte fields after the opcode, 24 bytes, read back in this order when DrawIndexed is
    // replayed.
    appendRecord(stream, VulkanCommandOp::DrawIndexed, indexCount, instanceCount, firstIndex, vertexOffset,
                 firstInstance);
}

void VulkanCommandWriter::bindDescriptorSets(VkPipelineBindPoint bindPoint, VkPipelineLayout layout,
                                             uint32_t firstSet, uint32_t setCount,
                                             const VkDescriptorSet* sets, uint32_t dynamicOffsetCount,
                                             const uint32_t* dynamicOffsets)
{
    if (direct)
        return vk->bindDescriptorSets(commandBuffer, bindPoint, layout, firstSet, setCount, sets,
                                      dynamicOffsetCount, dynamicOffsets);
    // Fixed fields in the parameter order of replayBindDescriptorSets: bind point, layout, first
    // set, set count, offset count, 28 bytes with the opcode; 2 sets and 1 offset add 20 more.
    ts::CommandStreamAppender out =
        appendRecord(stream, VulkanCommandOp::BindDescriptorSets, static_cast<uint32_t>(bindPoint),
                     handleValue(layout), firstSet, setCount, dynamicOffsetCount);
    for (uint32_t i = 0; i < setCount; ++i)
        out.put(handleValue(sets[i]));
    out.putBytes(dynamicOffsets, sizeof(uint32_t) * dynamicOffsetCount);
}

void VulkanCommandWriter::setViewport(uint32_t firstViewport, uint32_t count, const VkViewport* viewports)
{
    if (direct)
        return vk->setViewport(commandBuffer, firstViewport, count, viewports);
    ts::CommandStreamAppender out = appendRecord(stream, VulkanCommandOp::SetViewport, firstViewport, count);
    // Viewports are written as raw 24-byte structs and copied back the same way.
    out.putBytes(viewports, sizeof(VkViewport) * count);
}

void VulkanCommandWriter::setScissor(uint32_t firstScissor, uint32_t count, const VkRect2D* scissors)
{
    if (direct)
        return vk->setScissor(commandBuffer, firstScissor, count, scissors);
    ts::CommandStreamAppender out = appendRecord(stream, VulkanCommandOp::SetScissor, firstScissor, count);
    out.putBytes(scissors, sizeof(VkRect2D) * count);
}

void VulkanCommandWriter::setLineWidth(float lineWidth)
{
    if (direct)
        return vk->setLineWidth(commandBuffer, lineWidth);
    appendRecord(stream, VulkanCommandOp::SetLineWidth, lineWidth);
}

void VulkanCommandWriter::setDepthBias(float constantFactor, float clamp, float slopeFactor)
{
    if (direct)
        return vk->setDepthBias(commandBuffer, constantFactor, clamp, slopeFactor);
    appendRecord(stream, VulkanCommandOp::SetDepthBias, constantFactor, clamp, slopeFactor);
}

void VulkanCommandWriter::setBlendConstants(const float blendConstants[4])
{
    if (direct)
        return vk->setBlendConstants(commandBuffer, blendConstants);
    ts::CommandStreamAppender out = appendRecord(stream, VulkanCommandOp::SetBlendConstants);
    // No fixed fields: the four floats follow the opcode as a 16-byte array, 20 bytes in all.
    out.putBytes(blendConstants, sizeof(float) * 4);
}

void VulkanCommandWriter::setDepthBounds(float minDepthBounds, float maxDepthBounds)
{
    if (direct)
        return vk->setDepthBounds(commandBuffer, minDepthBounds, maxDepthBounds);
    appendRecord(stream, VulkanCommandOp::SetDepthBounds, minDepthBounds, maxDepthBounds);
}

void VulkanCommandWriter::setStencilCompareMask(VkStencilFaceFlags faceMask, uint32_t compareMask)
{
    if (direct)
        return vk->setStencilCompareMask(commandBuffer, faceMask, compareMask);
    // The face mask is cast to u32 so that the record is 12 bytes, the size the replayer's shared
    // stencil path reads.
    appendRecord(stream, VulkanCommandOp::SetStencilCompareMask, static_cast<uint32_t>(faceMask),
                 compareMask);
}

void VulkanCommandWriter::setStencilWriteMask(VkStencilFaceFlags faceMask, uint32_t writeMask)
{
    if (direct)
        return vk->setStencilWriteMask(commandBuffer, faceMask, writeMask);
    appendRecord(stream, VulkanCommandOp::SetStencilWriteMask, static_cast<uint32_t>(faceMask), writeMask);
}

void VulkanCommandWriter::setStencilReference(VkStencilFaceFlags faceMask, uint32_t reference)
{
    if (direct)
        return vk->setStencilReference(commandBuffer, faceMask, reference);
    appendRecord(stream, VulkanCommandOp::SetStencilReference, static_cast<uint32_t>(faceMask), reference);
}
