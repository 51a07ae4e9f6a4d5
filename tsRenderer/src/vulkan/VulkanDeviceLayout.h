#pragma once

// The arithmetic of the device's buffers, memory, staging and descriptors, free of Vulkan objects.

#include "gfx/GfxTypes.h"

#include <array>
#include <cstdint>
#include <vector>
#include <vulkan/vulkan.h>

namespace vkutil
{

constexpr uint64_t padTo(uint64_t value, uint64_t multiple)
{
    return multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
}

// The staging buffer: an upload area for immediate uploads, then one window per frame slot for the
// per-frame updates.
namespace staging
{
constexpr uint64_t bufferSize = 128ull << 20;
constexpr uint64_t uploadAreaSize = 64ull << 20;
constexpr uint64_t frameWindowBase = 64ull << 20;
constexpr uint64_t frameWindowSize = 16ull << 20;
constexpr uint64_t updateAlignment = 256;
constexpr uint64_t imageRegionAlignment = 4;

constexpr uint64_t frameWindowOffset(uint32_t frameSlot, uint64_t cursor)
{
    return frameWindowBase + frameSlot * frameWindowSize + cursor;
}

// Takes room for one per-frame update from the frame's window: its staging offset, with the cursor
// moved past it at update alignment; false (cursor unchanged) when the window has no room left.
constexpr bool reserveUpdate(uint32_t frameSlot, uint64_t& cursor, uint64_t size, uint64_t& stagingOffset)
{
    if (size > frameWindowSize || cursor > frameWindowSize - size)
        return false;
    stagingOffset = frameWindowOffset(frameSlot, cursor);
    cursor += (size + updateAlignment - 1) / updateAlignment * updateAlignment;
    return true;
}
} // namespace staging

// How a gfx buffer is created: the size the handle reports and the size of the Vulkan buffer.
struct BufferLayout
{
    uint64_t handleSize;
    uint64_t createdSize;
};
BufferLayout bufferLayout(uint32_t usage, uint64_t size, uint32_t framesInFlight);

// Offset of the current slot's instance-count word of an indirect-draw buffer's first record.
constexpr uint64_t indirectInstanceCountOffset(uint64_t drawCount, uint32_t frameSlot)
{
    return frameSlot * drawCount * sizeof(gfx::IndirectDrawRecord) + 4;
}

// One object to place in memory: its requirements and the memory type chosen for it.
struct MemoryRequest
{
    VkDeviceSize size;
    VkDeviceSize alignment;
    uint32_t memoryType;
};

struct MemoryPlan
{
    std::vector<VkDeviceSize> imageOffsets;
    std::vector<VkDeviceSize> bufferOffsets;
    std::array<VkDeviceSize, VK_MAX_MEMORY_TYPES> typeSizes{};
};

// Images first, then (after padding every type to the granularity) the buffers, each type's objects
// back to back at their alignments.
MemoryPlan planMemory(const std::vector<MemoryRequest>& images, const std::vector<MemoryRequest>& buffers,
                      VkDeviceSize bufferImageGranularity);

// One copy of an image upload: a piece of one ImageData record.
struct ImageUploadRegion
{
    uint32_t record;        // index into the data array (mip x layerCount + layer)
    uint64_t sourceOffset;  // first byte inside the record
    uint64_t size;          // bytes copied
    uint64_t stagingOffset; // where the bytes sit in the upload area
    uint32_t mip;
    uint32_t layer;
    VkOffset3D imageOffset;
    VkExtent3D imageExtent;
};

struct ImageUploadRecord
{
    uint64_t size;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
};

struct ImageUploadPlan
{
    std::vector<std::vector<ImageUploadRegion>> batches; // each fits the room at once
    std::vector<uint32_t> skippedRecords;                // a single row of them exceeds the room
};

// Packs the records (mip-major) into batches that fit `room` bytes, each region at a 4-byte
// aligned offset. A record larger than the room is split into bands of whole block rows.
ImageUploadPlan planImageUpload(const std::vector<ImageUploadRecord>& records, uint32_t layerCount,
                                uint32_t blockWidth, uint32_t blockHeight, uint64_t room);

// Per binding number: its index among the dynamic bindings (types 3 and 6), ~0 for the others.
std::vector<uint32_t> dynamicOffsetTable(const gfx::DescriptorBinding* bindings, uint64_t count,
                                         uint64_t* dynamicCount);

// One pool size per descriptor type the layouts use, each binding's array size times its layout's
// set count.
struct PoolLayoutInput
{
    const std::vector<gfx::DescriptorBinding>* bindings;
    uint64_t setCount;
};
std::vector<VkDescriptorPoolSize> descriptorPoolSizes(const std::vector<PoolLayoutInput>& layouts);

// A released set may be reused once more frames have begun since its release than can be in
// flight; a set never released is never reusable.
constexpr bool isDescriptorSetReusable(uint64_t releaseFrame, uint64_t frameCounter)
{
    return releaseFrame != ~0ull && releaseFrame + 4 < frameCounter;
}

} // namespace vkutil
