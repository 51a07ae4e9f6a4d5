#pragma once

// Recordings of a render-graph stage: secondary command buffers or command streams, handed out by
// the stage's pools and taken back when a pool is reset.

#include "gfx/GfxTypes.h"

#include <cstdint>
#include <vector>
#include <vulkan/vulkan.h>

namespace gfx
{
// The Vulkan back end's recordings are VulkanCommandList objects.
struct CommandList
{
};
} // namespace gfx

struct VulkanCommandListEntry
{
    uint64_t handle = 0; // a secondary VkCommandBuffer, or the std::vector<uint8_t>* of a stream
    bool isStream = false;

    VkCommandBuffer commandBuffer() const { return reinterpret_cast<VkCommandBuffer>(handle); }
    std::vector<uint8_t>* stream() const { return reinterpret_cast<std::vector<uint8_t>*>(handle); }
};

// A one-frame list has one entry; an all-frames list one per frame in flight (entry f for slot f).
struct VulkanCommandList : gfx::CommandList
{
    static constexpr uint32_t maxEntries = 4;
    uint64_t entryCount = 0;
    bool allFrames = false;
    VulkanCommandListEntry entries[maxEntries];
    bool ended = false;

    // vkEndCommandBuffer on every secondary entry.
    void end();
};

class VulkanCommandBufferPool
{
  public:
    // Room for this many bytes in a new stream, kept across resets.
    static constexpr size_t initialStreamCapacity = 512;

    VulkanCommandBufferPool() = default;
    ~VulkanCommandBufferPool();
    VulkanCommandBufferPool(const VulkanCommandBufferPool&) = delete;
    VulkanCommandBufferPool& operator=(const VulkanCommandBufferPool&) = delete;

    void init(VkDevice device, uint32_t queueFamilyIndex, VkCommandPoolCreateFlags flags);
    // Everything handed out comes back; streams are emptied with their capacity kept.
    void reset(VkCommandPoolResetFlags flags);
    VulkanCommandList* acquireSecondary();
    VulkanCommandList* acquireStream();
    VulkanCommandList* allocateSecondariesAllFrames(uint32_t count);
    VulkanCommandList* allocateStreamsAllFrames(uint32_t count);
    // An all-frames list back to the pool.
    void free(VulkanCommandList* list);
    void destroy();

    VkCommandPool getPool() const { return pool; }
    uint64_t cachedSecondaryCount() const { return cachedSecondaries.size(); }
    uint64_t cachedStreamCount() const { return cachedStreams.size(); }

  private:
    VkCommandBuffer allocate(VkCommandBufferLevel level);

    VkDevice device = VK_NULL_HANDLE;
    uint32_t queueFamilyIndex = 0;
    VkCommandPoolCreateFlags flags = 0;
    VkCommandPool pool = VK_NULL_HANDLE;
    std::vector<VulkanCommandList*> cachedSecondaries;
    std::vector<VulkanCommandList*> cachedStreams;
    uint64_t secondariesInUse = 0;
    uint64_t streamsInUse = 0;
};
