/*
 * Gives transient images memory offsets so that images whose lifetimes do not overlap can share
 * bytes, then lays buffers after them and binds everything into one block. Each memory type keeps
 * its own sorted list of free ranges ending in an open tail: placing takes the best-fitting range,
 * freeing pushes a range back, and merging joins neighbours. planAliasedMemory sweeps the
 * lifetimes in node order, and allocateAliasedMemory turns the resulting per-type sizes into
 * memory and binds at the planned offsets.
 */
#include "vulkan/VulkanAliasedMemory.h"

#include "vulkan/VulkanContext.h"
#include "vulkan/VulkanDevice.h"

#include <algorithm>

namespace vkutil
{

FreeRangeLists emptyFreeRangeLists()
{
    FreeRangeLists lists;
    // Every type starts as one range from 0 to the open tail, so the first request of a type
    // always comes from the tail.
    for (std::vector<FreeRange>& list : lists)
        list.assign(1, FreeRange{0, unboundedEnd});
    return lists;
}

FreeRange takeBestFitRange(FreeRangeLists& lists, HighWaterMarks& highWater, uint32_t memoryType,
                           uint64_t size, uint64_t alignment)
{
    std::vector<FreeRange>& list = lists[memoryType % VK_MAX_MEMORY_TYPES];
    // An alignment of 0 is treated as 1 so that padTo gets a usable step.
    alignment = std::max<uint64_t>(alignment, 1);
    // The tail is the fallback; the loop stops before it, so the tail is chosen only when no
    // bounded range fits.
    size_t chosen = list.size() - 1;
    uint64_t bestScore = ~0ull;
    for (size_t i = 0; i + 1 < list.size(); ++i)
    {
        const FreeRange& candidate = list[i];
        uint64_t gap = padTo(candidate.start, alignment) - candidate.start;
        uint64_t length = candidate.end - candidate.start;
        if (gap + size > length)
            continue;
        // The smaller gap plus length wins, and a tie keeps the earlier range: with alignment 256
        // and size 500, the range [100, 1000) has gap 156 and length 900, fits, and scores 1056.
        if (gap + length < bestScore)
        {
            bestScore = gap + length;
            chosen = i;
        }
    }
    FreeRange& range = list[chosen];
    // Continuing the example, the taken range is [100, 756) and the free range shrinks to [756,
    // 1000); a bounded range used up exactly is erased, and the tail never empties.
    FreeRange taken{range.start, padTo(range.start, alignment) + size};
    range.start = taken.end;
    if (range.start == range.end)
        list.erase(list.begin() + std::ptrdiff_t(chosen));
    uint64_t& mark = highWater[memoryType % VK_MAX_MEMORY_TYPES];
    // The tail's start is the highest byte handed out so far, and the mark only grows, so freeing
    // never lowers a type's size.
    mark = std::max(mark, list.back().start);
    return taken;
}

void mergeFreeRanges(FreeRangeLists& lists)
{
    for (std::vector<FreeRange>& list : lists)
    {
        std::sort(list.begin(), list.end(),
                  [](const FreeRange& a, const FreeRange& b) { return a.start < b.start; });
        bool merged = true;
        while (merged && list.size() > 1)
        {
            merged = false;
            for (size_t i = 0; i + 1 < list.size(); ++i)
            {
                // Touching or overlapping ranges join, so [0, 100) and [100, 300) become [0, 300),
                // and a freed range that reaches the tail's start joins the tail; after each join
                // the scan restarts, until a pass finds nothing to join.
                if (list[i].end >= list[i + 1].start)
                {
                    list[i] = FreeRange{std::min(list[i].start, list[i + 1].start),
                                        std::max(list[i].end, list[i + 1].end)};
                    list.erase(list.begin() + std::ptrdiff_t(i) + 1);
                    merged = true;
                    break;
                }
            }
        }
    }
}

AliasedMemoryPlan planAliasedMemory(const std::vector<MemoryRequest>& images,
                                    const std::vector<gfx::ResourceLifetime>& lifetimes,
                                    const std::vector<MemoryRequest>& buffers,
                                    uint64_t bufferImageGranularity)
{
    AliasedMemoryPlan plan;
    // Images with no lifetime record keep placement [0, 0) and offset 0.
    plan.imagePlacements.assign(images.size(), FreeRange{0, 0});
    plan.imageOffsets.assign(images.size(), 0);
    FreeRangeLists lists = emptyFreeRangeLists();
    HighWaterMarks highWater{};

    std::vector<gfx::ResourceLifetime> byStart;
    // Records that name an index outside the image list are dropped.
    for (const gfx::ResourceLifetime& lifetime : lifetimes)
        if (lifetime.resourceIndex < images.size())
            byStart.push_back(lifetime);
    std::vector<gfx::ResourceLifetime> byEnd = byStart;
    // The stable sorts keep input order among records with the same node, which fixes the
    // placement order of images that start together.
    std::stable_sort(byStart.begin(), byStart.end(),
                     [](const auto& a, const auto& b) { return a.firstNode < b.firstNode; });
    std::stable_sort(byEnd.begin(), byEnd.end(),
                     [](const auto& a, const auto& b) { return a.lastNode < b.lastNode; });

    size_t nextStart = 0;
    size_t nextEnd = 0;
    while (nextStart < byStart.size() || nextEnd < byEnd.size())
    {
        // Step to the next time at which anything happens; the steps between change nothing.
        uint64_t t = ~0ull;
        if (nextStart < byStart.size())
            t = byStart[nextStart].firstNode;
        if (nextEnd < byEnd.size())
            t = std::min(t, byEnd[nextEnd].lastNode);
        // Every image starting at t is placed before any image ending at t is freed, so an image
        // never takes the bytes of one whose last use is that same node.
        for (; nextStart < byStart.size() && byStart[nextStart].firstNode == t; ++nextStart)
        {
            uint64_t index = byStart[nextStart].resourceIndex;
            const MemoryRequest& request = images[index];
            plan.imagePlacements[index] =
                takeBestFitRange(lists, highWater, request.memoryType, request.size, request.alignment);
            plan.imageOffsets[index] =
                padTo(plan.imagePlacements[index].start, std::max<uint64_t>(request.alignment, 1));
        }
        // An image that ends before it starts is never placed; it is skipped here rather than freed.
        for (; nextEnd < byEnd.size() && byEnd[nextEnd].lastNode == t; ++nextEnd)
        {
            const gfx::ResourceLifetime& lifetime = byEnd[nextEnd];
            // A range whose last use feeds others stays taken for the rest of the sweep.
            if (lifetime.lastUseFeedsOthers || lifetime.firstNode > lifetime.lastNode)
                continue;
            uint32_t type = images[lifetime.resourceIndex].memoryType % VK_MAX_MEMORY_TYPES;
            lists[type].push_back(plan.imagePlacements[lifetime.resourceIndex]);
        }
        // Merging after each step keeps every list sorted with the tail last, which
        // takeBestFitRange relies on.
        mergeFreeRanges(lists);
    }

    for (uint32_t type = 0; type < VK_MAX_MEMORY_TYPES; ++type)
        plan.typeSizes[type] = padTo(highWater[type], std::max<uint64_t>(bufferImageGranularity, 1));
    for (const MemoryRequest& buffer : buffers)
    {
        uint64_t& size = plan.typeSizes[buffer.memoryType % VK_MAX_MEMORY_TYPES];
        // Buffers are not aliased; each goes after the one before it in its type: with type size
        // 1024, alignment 256 and size 300, the buffer goes at 1024 and the size becomes 1324.
        uint64_t offset = padTo(size, std::max<uint64_t>(buffer.alignment, 1));
        plan.bufferOffsets.push_back(offset);
        size = offset + buffer.size;
    }
    return plan;
}

} // namespace vkutil

gfx::MemoryBlock* VulkanDevice::allocateAliasedMemory(uint64_t bufferCount, gfx::Buffer* const* buffers,
                                                      uint64_t imageCount, gfx::Image* const* images,
                                                      const gfx::ResourceLifetime* lifetimes)
{
    std::vector<vkutil::MemoryRequest> imageRequests;
    for (uint64_t i = 0; i < imageCount; ++i)
    {
        VkMemoryRequirements requirements{};
        vkGetImageMemoryRequirements(device, images[i]->image, &requirements);
        // Images and buffers alike take a device-local memory type that their requirements allow.
        imageRequests.push_back(
            {requirements.size, requirements.alignment,
             memoryTypeFor(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0)});
    }
    std::vector<vkutil::MemoryRequest> bufferRequests;
    for (uint64_t i = 0; i < bufferCount; ++i)
    {
        VkMemoryRequirements requirements{};
        vkGetBufferMemoryRequirements(device, buffers[i]->buffer, &requirements);
        bufferRequests.push_back(
            {requirements.size, requirements.alignment,
             memoryTypeFor(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0)});
    }
    // A null lifetimes pointer gives an empty list, so the sweep places no image.
    std::vector<gfx::ResourceLifetime> lifetimeList(lifetimes, lifetimes + (lifetimes ? imageCount : 0));
    vkutil::AliasedMemoryPlan plan =
        vkutil::planAliasedMemory(imageRequests, lifetimeList, bufferRequests,
                                  vulkanContext->physicalDeviceProperties.limits.bufferImageGranularity);

    auto* block = new gfx::MemoryBlock();
    // On failure the block is freed and null is returned; on success the new block is handed to
    // the caller.
    if (!allocateTypes(block, plan.typeSizes))
    {
        freeMemory(block);
        return nullptr;
    }
    for (uint64_t i = 0; i < imageCount; ++i)
    {
        VkDeviceMemory memory = block->memory[imageRequests[i].memoryType];
        // A type with no memory handle in the block is skipped instead of being bound.
        if (memory)
            vkBindImageMemory(device, images[i]->image, memory, plan.imageOffsets[i]);
    }
    for (uint64_t i = 0; i < bufferCount; ++i)
    {
        VkDeviceMemory memory = block->memory[bufferRequests[i].memoryType];
        if (memory)
            vkBindBufferMemory(device, buffers[i]->buffer, memory, plan.bufferOffsets[i]);
    }
    return block;
}
