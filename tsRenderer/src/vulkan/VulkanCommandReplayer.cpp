/*
 * Decodes a packed command stream record by record and issues each command into one command buffer
 * through a table of entry points. executeNext reads the opcode, then the fixed fields in exactly
 * the order and widths the writer appended them. Records with arrays hand the current position and
 * the bytes left to a vkutil function, which copies the arrays into bounded stack arrays and
 * reports how many bytes to skip. A record whose arrays do not fit is stepped over, clamped to the
 * end of the stream, so reading stops at its end.
 */
#include "vulkan/VulkanCommandReplayer.h"

#include <algorithm>
#include <cstring>

namespace
{

template <typename Handle> Handle toHandle(uint64_t value)
{
    return reinterpret_cast<Handle>(static_cast<uintptr_t>(value));
}

template <typename Handle> void copyHandles(Handle* out, const uint8_t* bytes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t value;
        // memcpy rather than a cast, because records are packed without alignment and a handle may
        // start at any byte.
        std::memcpy(&value, bytes + 8ull * i, sizeof(value));
        out[i] = toHandle<Handle>(value);
    }
}

// How many of the record's array bytes are in the stream: all of them, or what is left.
uint64_t consumed(uint64_t size, uint64_t available)
{
    // With a 64-byte array and 40 bytes left it returns 40, so the following skip lands exactly on
    // the end of the stream.
    return std::min(size, available);
}

void callDrawIndexed(void* target, uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex,
                     int32_t vertexOffset, uint32_t firstInstance)
{
    // The constructor registers this replayer as the reader's target, so the void* handed back is
    // cast to it.
    auto* replayer = static_cast<VulkanCommandReplayer*>(target);
    replayer->vk.drawIndexed(replayer->commandBuffer, indexCount, instanceCount, firstIndex, vertexOffset,
                             firstInstance);
}

} // namespace

VulkanCommandReplayer::VulkanCommandReplayer(VkCommandBuffer commandBuffer,
                                             const std::vector<uint8_t>* stream,
                                             const VulkanCommandFunctions& vk)
    : CommandStreamReader(this, stream), commandBuffer(commandBuffer), vk(vk)
{
}

void VulkanCommandReplayer::executeAll()
{
    while (!atEnd())
        executeNext();
}

void VulkanCommandReplayer::replayCounted(CountedArraysReplay replay)
{
    uint32_t first = readU32();
    uint32_t count = readU32();
    // replay returns the array bytes it used, and skipping them puts the reader at the next
    // opcode; for SetViewport with count 2 that is 48 bytes.
    skip(replay(*this, current(), remaining(), first, count));
}

// All three stencil commands share the signature of vkCmdSetStencilReference, so one pointer type
// serves each.
void VulkanCommandReplayer::replayStencil(PFN_vkCmdSetStencilReference call)
{
    uint32_t face = readU32();
    uint32_t value = readU32();
    call(commandBuffer, face, value);
}

void VulkanCommandReplayer::executeNext()
{
    // Each case reads exactly its writer's fields, in order; BindIndexBuffer reads 8 + 8 + 4 bytes
    // after the opcode, the 24 of bindIndexBufferSize. A misread width would shift every later
    // record.
    auto op = static_cast<VulkanCommandOp>(readU32());
    switch (op)
    {
    case VulkanCommandOp::BindPipeline:
    {
        auto bindPoint = static_cast<VkPipelineBindPoint>(readU32());
        auto pipeline = toHandle<VkPipeline>(readU64());
        vk.bindPipeline(commandBuffer, bindPoint, pipeline);
        break;
    }
    case VulkanCommandOp::Dispatch:
    {
        uint32_t x = readU32();
        uint32_t y = readU32();
        uint32_t z = readU32();
        vk.dispatch(commandBuffer, x, y, z);
        break;
    }
    case VulkanCommandOp::BindIndexBuffer:
    {
        auto buffer = toHandle<VkBuffer>(readU64());
        uint64_t offset = readU64();
        auto indexType = static_cast<VkIndexType>(readU32());
        vk.bindIndexBuffer(commandBuffer, buffer, offset, indexType);
        break;
    }
    case VulkanCommandOp::BindVertexBuffers:
        replayCounted(vkutil::replayBindVertexBuffers);
        break;
    case VulkanCommandOp::DrawIndexedIndirect:
    {
        auto buffer = toHandle<VkBuffer>(readU64());
        uint64_t offset = readU64();
        uint32_t drawCount = readU32();
        uint32_t stride = readU32();
        vk.drawIndexedIndirect(commandBuffer, buffer, offset, drawCount, stride);
        break;
    }
    case VulkanCommandOp::DrawIndexed:
        readAndCall5(callDrawIndexed);
        break;
    case VulkanCommandOp::BindDescriptorSets:
        readAndCall5WithArrays(vkutil::replayBindDescriptorSets);
        break;
    case VulkanCommandOp::PipelineBarrier:
        readAndCall6WithArrays(vkutil::replayPipelineBarrier);
        break;
    case VulkanCommandOp::SetViewport:
        replayCounted(vkutil::replaySetViewport);
        break;
    case VulkanCommandOp::SetScissor:
        replayCounted(vkutil::replaySetScissor);
        break;
    case VulkanCommandOp::SetLineWidth:
        vk.setLineWidth(commandBuffer, readF32());
        break;
    case VulkanCommandOp::SetDepthBias:
    {
        float constantFactor = readF32();
        float clamp = readF32();
        float slopeFactor = readF32();
        vk.setDepthBias(commandBuffer, constantFactor, clamp, slopeFactor);
        break;
    }
    // Blend constants have no fixed fields; the four floats are read as an array, so a short
    // stream is consumed rather than read past.
    case VulkanCommandOp::SetBlendConstants:
        skip(vkutil::replaySetBlendConstants(*this, current(), remaining()));
        break;
    case VulkanCommandOp::SetDepthBounds:
    {
        float minBounds = readF32();
        float maxBounds = readF32();
        vk.setDepthBounds(commandBuffer, minBounds, maxBounds);
        break;
    }
    case VulkanCommandOp::SetStencilCompareMask:
        replayStencil(vk.setStencilCompareMask);
        break;
    case VulkanCommandOp::SetStencilWriteMask:
        replayStencil(vk.setStencilWriteMask);
        break;
    case VulkanCommandOp::SetStencilReference:
        replayStencil(vk.setStencilReference);
        break;
    // Only the four opcode bytes are consumed, so any payload bytes that follow are read as the
    // next opcode.
    default:
        break;
    }
}

namespace vkutil
{

uint64_t replayBindVertexBuffers(VulkanCommandReplayer& replayer, const uint8_t* arrays, uint64_t available,
                                 uint32_t firstBinding, uint32_t count)
{
    // Each binding takes 16 bytes, an 8-byte handle and an 8-byte offset, with all handles first:
    // for count 3 that is 48 bytes, offsets starting at arrays + 24. The product is 64-bit, so a
    // large count cannot wrap.
    uint64_t size = 16ull * count;
    // The limit check comes before any copy, keeping the fixed stack arrays in bounds.
    if (count > vkstream::maxVertexBuffers || size > available)
        return consumed(size, available);
    VkBuffer buffers[vkstream::maxVertexBuffers];
    VkDeviceSize offsets[vkstream::maxVertexBuffers];
    copyHandles(buffers, arrays, count);
    std::memcpy(offsets, arrays + 8ull * count, 8ull * count);
    replayer.vk.bindVertexBuffers(replayer.commandBuffer, firstBinding, count, buffers, offsets);
    return size;
}

uint64_t replayBindDescriptorSets(void* target, const uint8_t* arrays, uint64_t available, uint32_t bindPoint,
                                  uint64_t layout, uint32_t firstSet, uint32_t setCount,
                                  uint32_t dynamicOffsetCount)
{
    auto* replayer = static_cast<VulkanCommandReplayer*>(target);
    // Set handles are 8 bytes and offsets 4: 2 sets and 3 offsets take 16 + 12 = 28 bytes, offsets
    // starting at arrays + 16.
    uint64_t size = 8ull * setCount + 4ull * dynamicOffsetCount;
    if (setCount > vkstream::maxDescriptorSets || dynamicOffsetCount > vkstream::maxDynamicOffsets ||
        size > available)
        return consumed(size, available);
    VkDescriptorSet sets[vkstream::maxDescriptorSets];
    uint32_t offsets[vkstream::maxDynamicOffsets];
    copyHandles(sets, arrays, setCount);
    std::memcpy(offsets, arrays + 8ull * setCount, 4ull * dynamicOffsetCount);
    replayer->vk.bindDescriptorSets(replayer->commandBuffer, static_cast<VkPipelineBindPoint>(bindPoint),
                                    toHandle<VkPipelineLayout>(layout), firstSet, setCount, sets,
                                    dynamicOffsetCount, dynamicOffsetCount ? offsets : nullptr);
    return size;
}

uint64_t replayPipelineBarrier(void* target, const uint8_t* arrays, uint64_t available, uint32_t srcStageMask,
                               uint32_t dstStageMask, uint32_t dependencyFlags, uint32_t memoryBarrierCount,
                               uint32_t bufferBarrierCount, uint32_t imageBarrierCount)
{
    auto* replayer = static_cast<VulkanCommandReplayer*>(target);
    // Barriers are copied as whole structs, memory then buffer then image, at the sizes the
    // header's static_assert pins; one memory and two image barriers take 24 + 144 = 168 bytes.
    uint64_t memoryBytes = sizeof(VkMemoryBarrier) * uint64_t(memoryBarrierCount);
    uint64_t bufferBytes = sizeof(VkBufferMemoryBarrier) * uint64_t(bufferBarrierCount);
    uint64_t imageBytes = sizeof(VkImageMemoryBarrier) * uint64_t(imageBarrierCount);
    uint64_t size = memoryBytes + bufferBytes + imageBytes;
    if (memoryBarrierCount > vkstream::maxBarriersPerKind ||
        bufferBarrierCount > vkstream::maxBarriersPerKind ||
        imageBarrierCount > vkstream::maxBarriersPerKind || size > available)
        return consumed(size, available);
    VkMemoryBarrier memory[vkstream::maxBarriersPerKind];
    VkBufferMemoryBarrier buffers[vkstream::maxBarriersPerKind];
    VkImageMemoryBarrier images[vkstream::maxBarriersPerKind];
    // A kind with a count of zero copies zero bytes, and Vulkan reads none of that array.
    std::memcpy(memory, arrays, memoryBytes);
    std::memcpy(buffers, arrays + memoryBytes, bufferBytes);
    std::memcpy(images, arrays + memoryBytes + bufferBytes, imageBytes);
    replayer->vk.pipelineBarrier(replayer->commandBuffer, srcStageMask, dstStageMask, dependencyFlags,
                                 memoryBarrierCount, memory, bufferBarrierCount, buffers, imageBarrierCount,
                                 images);
    return size;
}

uint64_t replaySetViewport(VulkanCommandReplayer& replayer, const uint8_t* arrays, uint64_t available,
                           uint32_t firstViewport, uint32_t count)
{
    // A viewport is six floats, 24 bytes, copied as is; the product is taken in 64 bits before it
    // is compared with available.
    uint64_t size = sizeof(VkViewport) * uint64_t(count);
    if (count > vkstream::maxViewports || size > available)
        return consumed(size, available);
    VkViewport viewports[vkstream::maxViewports];
    std::memcpy(viewports, arrays, size);
    replayer.vk.setViewport(replayer.commandBuffer, firstViewport, count, viewports);
    return size;
}

uint64_t replaySetScissor(VulkanCommandReplayer& replayer, const uint8_t* arrays, uint64_t available,
                          uint32_t firstScissor, uint32_t count)
{
    // A scissor is an offset and an extent, 16 bytes in all.
    uint64_t size = sizeof(VkRect2D) * uint64_t(count);
    if (count > vkstream::maxScissors || size > available)
        return consumed(size, available);
    VkRect2D scissors[vkstream::maxScissors];
    std::memcpy(scissors, arrays, size);
    replayer.vk.setScissor(replayer.commandBuffer, firstScissor, count, scissors);
    return size;
}

uint64_t replaySetBlendConstants(VulkanCommandReplayer& replayer, const uint8_t* arrays, uint64_t available)
{
    float constants[4];
    // A stream with fewer than 16 bytes left is consumed to its end without issuing the command.
    if (available < sizeof(constants))
        return available;
    std::memcpy(constants, arrays, sizeof(constants));
    replayer.vk.setBlendConstants(replayer.commandBuffer, constants);
    return sizeof(constants);
}

} // namespace vkutil
