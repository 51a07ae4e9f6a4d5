/*
 * Gives Vulkan renderer tests a device they can drive and read back. TestDevice opens a TestWindow
 * for the raw Vulkan device and queue, then builds a VulkanGraphicsContext over that same device
 * and queue. Tests can step frames through the context, or record raw commands that runCommands
 * submits and waits for. readBuffer combines runCommands with a temporary host-visible buffer to
 * copy GPU buffer contents back to the CPU. close takes the graphics context down before the
 * window, because the context sits on the window's device.
 */
#pragma once

#include "VulkanTestWindow.h"
#include "gfx/Gfx.h"
#include "vulkan/VulkanDevice.h"
#include "vulkan/VulkanGraphicsContext.h"
#include "vulkan/VulkanQueue.h"

#include <functional>
#include <mutex>
#include <vector>

namespace vktest
{

// A window, its Vulkan context and the graphics context over it.
class TestDevice
{
  public:
    bool open(uint32_t width = 32, uint32_t height = 32)
    {
        if (!window.open(width, height))
            return false;
        // The graphics context reuses the window's device and queue instead of creating its own,
        // so both see the same GPU objects.
        graphics = VulkanGraphicsContext::create(window.handle->device, window.handle->queue);
        return graphics != nullptr;
    }

    ~TestDevice() { close(); }

    void close()
    {
        if (graphics)
        {
            // Waiting for the queue first keeps the context from destroying objects that submitted
            // work may still be using.
            gfx::waitIdle(graphics->queue);
            VulkanGraphicsContext::destroy(graphics);
            graphics = nullptr;
        }
        // The window goes last because it owns the Vulkan device and queue the graphics context
        // was built on.
        window.close();
    }

    gfx::Device* dev() { return graphics->device; }
    VkDevice vkDevice() { return window.handle->device; }

    void frame()
    {
        // An empty begin/end pair advances the context by one frame without drawing anything.
        graphics->beginFrame();
        graphics->endFrame();
    }

    // Records commands into a one-time command buffer, submits it under the queue lock and waits.
    void runCommands(const std::function<void(VkCommandBuffer)>& record)
    {
        VkCommandPoolCreateInfo poolInfo{};
        poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
        poolInfo.queueFamilyIndex = vulkanContext->queueFamilyIndex;
        VkCommandPool pool = VK_NULL_HANDLE;
        // A fresh pool per call is destroyed at the end, which also frees the command buffer
        // allocated from it.
        vkCreateCommandPool(vkDevice(), &poolInfo, nullptr, &pool);
        VkCommandBufferAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        allocate.commandPool = pool;
        allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocate.commandBufferCount = 1;
        VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
        vkAllocateCommandBuffers(vkDevice(), &allocate, &commandBuffer);
        VkCommandBufferBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(commandBuffer, &begin);
        record(commandBuffer);
        // Appended after the caller's commands so that copies recorded into the buffer are visible
        // to host reads once the queue has gone idle.
        VkMemoryBarrier toHost{};
        toHost.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
        toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                             &toHost, 0, nullptr, 0, nullptr);
        vkEndCommandBuffer(commandBuffer);
        VkSubmitInfo submit{};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commandBuffer;
        {
            // The lock is the graphics device's queue mutex, so this submission is serialised with
            // the context's own use of the queue.
            std::lock_guard<std::mutex> lock(graphics->device->queueMutex());
            vkQueueSubmit(window.handle->queue, 1, &submit, VK_NULL_HANDLE);
            // Waiting for idle before returning is what lets callers read mapped memory right
            // after the call.
            vkQueueWaitIdle(window.handle->queue);
        }
        vkDestroyCommandPool(vkDevice(), pool, nullptr);
    }

    // A host-visible buffer with room for `size` bytes at its slot-0 slice.
    struct HostBuffer
    {
        gfx::Buffer* buffer;
        gfx::MemoryBlock* memory;
        const uint8_t* bytes() const { return buffer->mapped + buffer->offset; }
    };
    HostBuffer hostBuffer(uint64_t size)
    {
        // PerFrame usage is what makes the buffer host-mapped, and TransferDst lets a copy write
        // into it.
        gfx::Buffer* buffer =
            gfx::createBuffer(dev(), gfx::BufferUsage::PerFrame | gfx::BufferUsage::TransferDst, size);
        // The memory block is allocated for this one buffer and must be freed with release,
        // together with the buffer.
        return {buffer, gfx::allocateMemory(dev(), 1, &buffer, 0, nullptr)};
    }
    void release(HostBuffer& host)
    {
        gfx::destroyBuffer(dev(), host.buffer);
        gfx::freeMemory(dev(), host.memory);
    }

    std::vector<uint8_t> readBuffer(gfx::Buffer* buffer, uint64_t offset, uint64_t size)
    {
        HostBuffer host = hostBuffer(size);
        runCommands(
            [&](VkCommandBuffer commandBuffer)
            {
                // Makes any earlier write to the source buffer, from any stage, visible to the
                // copy below.
                VkMemoryBarrier before{};
                before.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
                before.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
                before.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
                vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                                     VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1, &before, 0, nullptr, 0, nullptr);
                // Copies `size` bytes starting at `offset` in the source to the start of the host
                // buffer's slice.
                VkBufferCopy region{offset, 0, size};
                vkCmdCopyBuffer(commandBuffer, buffer->buffer, host.buffer->buffer, 1, &region);
            });
        // Safe to read here because runCommands has already waited for the queue and added the
        // host-read barrier.
        std::vector<uint8_t> bytes(host.bytes(), host.bytes() + size);
        release(host);
        return bytes;
    }

    TestWindow window;
    VulkanGraphicsContext* graphics = nullptr;
};

} // namespace vktest
