#pragma once

// Placement of a render graph's transient images in shared memory: images whose lifetimes do not
// overlap may take the same bytes. Pure arithmetic; VulkanDevice::allocateAliasedMemory applies it.

#include "gfx/RenderGraphResources.h"
#include "vulkan/VulkanDeviceLayout.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vkutil
{

constexpr uint64_t unboundedEnd = ~0ull;

// A free byte range of one memory type, end exclusive; end unboundedEnd is the type's open tail.
struct FreeRange
{
    uint64_t start;
    uint64_t end;
    bool operator==(const FreeRange&) const = default;
};

// Per memory type: free ranges sorted by start, the last always the unbounded tail.
using FreeRangeLists = std::array<std::vector<FreeRange>, VK_MAX_MEMORY_TYPES>;
// Per memory type: the bytes its images need so far.
using HighWaterMarks = std::array<uint64_t, VK_MAX_MEMORY_TYPES>;

FreeRangeLists emptyFreeRangeLists();

// Takes size bytes at the given alignment from the type's best-fitting bounded range (least gap plus
// length), else from the tail. The result includes the alignment gap in front of the object.
FreeRange takeBestFitRange(FreeRangeLists& lists, HighWaterMarks& highWater, uint32_t memoryType,
                           uint64_t size, uint64_t alignment);
// Sorts every list and joins touching neighbours.
void mergeFreeRanges(FreeRangeLists& lists);

struct AliasedMemoryPlan
{
    std::vector<FreeRange> imagePlacements; // the ranges taken, alignment gap included
    std::vector<uint64_t> imageOffsets;     // where each image is bound
    std::vector<uint64_t> bufferOffsets;
    std::array<uint64_t, VK_MAX_MEMORY_TYPES> typeSizes{};
};

// Sweeps the node order: at each step the images starting there are placed, then the ranges of the
// images ending there are freed (unless their last use feeds others). Buffers follow the images of
// their type, each at its own offset, padded from the images by the granularity.
// lifetimes[i].resourceIndex names the image of record i.
AliasedMemoryPlan planAliasedMemory(const std::vector<MemoryRequest>& images,
                                    const std::vector<gfx::ResourceLifetime>& lifetimes,
                                    const std::vector<MemoryRequest>& buffers,
                                    uint64_t bufferImageGranularity);

} // namespace vkutil
