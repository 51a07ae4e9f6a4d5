/*
 * Hands out recordings for a stage from one Vulkan command pool. One-frame secondary buffers and
 * byte streams come from caches that grow on demand; each cache is a vector of lists plus an
 * in-use count, so acquiring returns the list at that count and bumps it. reset takes every cached
 * list back at once. All-frames lists are built fresh and belong to the caller until free. init
 * must run before anything is allocated.
 */
#include "vulkan/VulkanCommandBufferPool.h"

void VulkanCommandList::end()
{
    // Streams carry raw bytes and have no Vulkan state to end, so only secondary entries are
    // closed; ended is set either way.
    ended = true;
    for (uint64_t i = 0; i < entryCount; ++i)
        if (!entries[i].isStream)
            vkEndCommandBuffer(entries[i].commandBuffer());
}

namespace
{

// Each entry holds the address of a heap vector in its handle; callers keep count at or below
// maxEntries because entries is a fixed array.
VulkanCommandList* newStreamList(uint32_t count, bool allFrames)
{
    auto* list = new VulkanCommandList();
    list->entryCount = count;
    list->allFrames = allFrames;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto* stream = new std::vector<uint8_t>();
        stream->reserve(VulkanCommandBufferPool::initialStreamCapacity);
        list->entries[i] = {reinterpret_cast<uint64_t>(stream), true};
    }
    return list;
}

void deleteStreams(VulkanCommandList* list)
{
    for (uint64_t i = 0; i < list->entryCount; ++i)
        if (list->entries[i].isStream)
            delete list->entries[i].stream();
}

} // namespace

VulkanCommandBufferPool::~VulkanCommandBufferPool()
{
    destroy();
}

void VulkanCommandBufferPool::init(VkDevice poolDevice, uint32_t family, VkCommandPoolCreateFlags poolFlags)
{
    device = poolDevice;
    queueFamilyIndex = family;
    flags = poolFlags;
    VkCommandPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    info.flags = flags;
    info.queueFamilyIndex = queueFamilyIndex;
    vkCreateCommandPool(device, &info, nullptr, &pool);
}

void VulkanCommandBufferPool::reset(VkCommandPoolResetFlags resetFlags)
{
    // Zeroing the counts lets every cached list be handed out again; vkResetCommandPool returns
    // all buffers from this pool, secondaries included, to the initial state.
    secondariesInUse = 0;
    streamsInUse = 0;
    if (pool)
        vkResetCommandPool(device, pool, resetFlags);
    // Cached stream lists are built with one entry, so clearing entry 0 empties each while keeping
    // its reserved capacity.
    for (VulkanCommandList* list : cachedStreams)
        list->entries[0].stream()->clear();
}

VkCommandBuffer VulkanCommandBufferPool::allocate(VkCommandBufferLevel level)
{
    VkCommandBufferAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    info.commandPool = pool;
    info.level = level;
    info.commandBufferCount = 1;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    vkAllocateCommandBuffers(device, &info, &commandBuffer);
    return commandBuffer;
}

VulkanCommandList* VulkanCommandBufferPool::acquireSecondary()
{
    // The cache grows by one only when every cached list is out: with 2 cached and 2 in use, a
    // third is made and returned as index 2.
    if (secondariesInUse == cachedSecondaries.size())
    {
        auto* list = new VulkanCommandList();
        list->entryCount = 1;
        list->entries[0] = {reinterpret_cast<uint64_t>(allocate(VK_COMMAND_BUFFER_LEVEL_SECONDARY)), false};
        cachedSecondaries.push_back(list);
    }
    VulkanCommandList* list = cachedSecondaries[secondariesInUse++];
    list->ended = false;
    return list;
}

VulkanCommandList* VulkanCommandBufferPool::acquireStream()
{
    if (streamsInUse == cachedStreams.size())
        cachedStreams.push_back(newStreamList(1, false));
    VulkanCommandList* list = cachedStreams[streamsInUse++];
    list->ended = false;
    return list;
}

VulkanCommandList* VulkanCommandBufferPool::allocateSecondariesAllFrames(uint32_t count)
{
    // Clamped because handles and entries are fixed arrays: a count of 6 allocates 4 buffers.
    count = count > VulkanCommandList::maxEntries ? VulkanCommandList::maxEntries : count;
    VkCommandBuffer handles[VulkanCommandList::maxEntries] = {};
    VkCommandBufferAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    info.commandPool = pool;
    info.level = VK_COMMAND_BUFFER_LEVEL_SECONDARY;
    info.commandBufferCount = count;
    vkAllocateCommandBuffers(device, &info, handles);
    auto* list = new VulkanCommandList();
    list->entryCount = count;
    list->allFrames = true;
    for (uint32_t i = 0; i < count; ++i)
        list->entries[i] = {reinterpret_cast<uint64_t>(handles[i]), false};
    return list;
}

VulkanCommandList* VulkanCommandBufferPool::allocateStreamsAllFrames(uint32_t count)
{
    return newStreamList(count > VulkanCommandList::maxEntries ? VulkanCommandList::maxEntries : count, true);
}

void VulkanCommandBufferPool::free(VulkanCommandList* list)
{
    if (!list)
        return;
    // Secondary buffers are freed one by one through the pool, so an all-frames list has to be
    // freed before destroy.
    for (uint64_t i = 0; i < list->entryCount; ++i)
    {
        if (list->entries[i].isStream)
        {
            delete list->entries[i].stream();
        }
        else
        {
            VkCommandBuffer commandBuffer = list->entries[i].commandBuffer();
            vkFreeCommandBuffers(device, pool, 1, &commandBuffer);
        }
    }
    delete list;
}

void VulkanCommandBufferPool::destroy()
{
    // Destroying the pool frees every command buffer allocated from it, so cached secondary lists
    // are deleted below without freeing their buffers; pool is nulled so a second call, such as
    // from the destructor, skips this.
    if (pool)
        vkDestroyCommandPool(device, pool, nullptr);
    pool = VK_NULL_HANDLE;
    for (VulkanCommandList* list : cachedStreams)
    {
        deleteStreams(list);
        delete list;
    }
    for (VulkanCommandList* list : cachedSecondaries)
        delete list;
    cachedStreams.clear();
    cachedSecondaries.clear();
    secondariesInUse = 0;
    streamsInUse = 0;
}
