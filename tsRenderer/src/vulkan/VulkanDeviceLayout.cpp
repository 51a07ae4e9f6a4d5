/*
 * Computes the device's sizes and offsets from plain numbers, without Vulkan objects: buffer sizes
 * per usage, per-memory-type placement of images and then buffers, staging batches for image
 * uploads, and descriptor tables and pool sizes. Each function returns a plan that its caller
 * turns into Vulkan calls, and none keeps state between calls.
 */
#include "vulkan/VulkanDeviceLayout.h"

#include <algorithm>

namespace vkutil
{

BufferLayout bufferLayout(uint32_t usage, uint64_t size, uint32_t framesInFlight)
{
    // Tested before PerFrame, so a buffer with both bits gets unpadded copies, one per frame in
    // flight: size 320 with 3 frames reports 320 and creates 960.
    if (usage & gfx::BufferUsage::IndirectDraw)
        return {size, size * framesInFlight};
    if (usage & gfx::BufferUsage::PerFrame)
    {
        // The handle reports the padded stride, not the requested size; if the alignment were 256,
        // size 100 over 3 frames would report 256 and create 768.
        uint64_t stride = padTo(size, gfx::PerFrameSliceAlignment);
        return {stride, stride * framesInFlight};
    }
    return {size, size};
}

MemoryPlan planMemory(const std::vector<MemoryRequest>& images, const std::vector<MemoryRequest>& buffers,
                      VkDeviceSize bufferImageGranularity)
{
    MemoryPlan plan;
    auto place = [&plan](const MemoryRequest& request)
    {
        VkDeviceSize& running = plan.typeSizes[request.memoryType % VK_MAX_MEMORY_TYPES];
        // Offsets restart from zero for each memory type. An alignment of 0 counts as 1, and a
        // running total of 100 with alignment 64 places the object at 128.
        VkDeviceSize offset = padTo(running, std::max<VkDeviceSize>(request.alignment, 1));
        running = offset + request.size;
        return offset;
    };
    for (const MemoryRequest& image : images)
        plan.imageOffsets.push_back(place(image));
    // Linear buffers never share a granularity page with the optimal-tiling images before them.
    for (VkDeviceSize& size : plan.typeSizes)
        size = padTo(size, std::max<VkDeviceSize>(bufferImageGranularity, 1));
    // Types still at zero stay at zero after the padding above, because padTo(0) is 0.
    for (const MemoryRequest& buffer : buffers)
        plan.bufferOffsets.push_back(place(buffer));
    return plan;
}

ImageUploadPlan planImageUpload(const std::vector<ImageUploadRecord>& records, uint32_t layerCount,
                                uint32_t blockWidth, uint32_t blockHeight, uint64_t room)
{
    ImageUploadPlan plan;
    plan.batches.emplace_back();
    uint64_t cursor = 0;
    auto add = [&](ImageUploadRegion region)
    {
        // With room 100 and regions of 60 and 50 bytes, the first goes at 0. Then 60 plus 50
        // exceeds the room, so the second opens a new batch at 0. The test uses the unpadded size;
        // padding to the region alignment comes after placing.
        if (cursor + region.size > room && !plan.batches.back().empty())
        {
            plan.batches.emplace_back();
            cursor = 0;
        }
        region.stagingOffset = cursor;
        cursor = padTo(cursor + region.size, staging::imageRegionAlignment);
        plan.batches.back().push_back(region);
    };

    blockWidth = std::max(blockWidth, 1u);
    blockHeight = std::max(blockHeight, 1u);
    layerCount = std::max(layerCount, 1u);
    for (uint32_t index = 0; index < records.size(); ++index)
    {
        const ImageUploadRecord& record = records[index];
        // Records are mip-major: with 3 layers, record 7 is mip 2, layer 1.
        uint32_t mip = index / layerCount;
        uint32_t layer = index % layerCount;
        uint32_t depth = std::max(record.depth, 1u);
        if (record.size <= room)
        {
            add({index, 0, record.size, 0, mip, layer, {0, 0, 0}, {record.width, record.height, depth}});
            continue;
        }
        // Too large for one copy: bands of whole block rows, never crossing a depth slice.
        uint64_t rowsPerSlice = (uint64_t(record.height) + blockHeight - 1) / blockHeight;
        uint64_t rows = rowsPerSlice * depth;
        // Example: height 10, block height 4 and depth 2 give 3 rows a slice and 6 rows in all.
        // Size 600 gives 100 bytes a row, and room 250 gives bands of 2 rows. Each slice is then
        // copied as rows 0-1 at y 0, and row 2 at y 8 with its height clipped to 2.
        uint64_t rowBytes = rows ? record.size / rows : 0;
        // A record is skipped rather than planned when it has no rows, when its size does not
        // split evenly into rows, or when a single row already exceeds the room.
        if (rowBytes == 0 || rowBytes * rows != record.size || rowBytes > room)
        {
            plan.skippedRecords.push_back(index);
            continue;
        }
        uint64_t rowsPerBand = room / rowBytes;
        for (uint32_t z = 0; z < depth; ++z)
        {
            for (uint64_t row = 0; row < rowsPerSlice; row += rowsPerBand)
            {
                uint64_t bandRows = std::min(rowsPerBand, rowsPerSlice - row);
                uint32_t y = uint32_t(row * blockHeight);
                uint32_t height = std::min<uint32_t>(uint32_t(bandRows * blockHeight), record.height - y);
                uint64_t source = (z * rowsPerSlice + row) * rowBytes;
                add({index,
                     source,
                     bandRows * rowBytes,
                     0,
                     mip,
                     layer,
                     {0, int32_t(y), int32_t(z)},
                     {record.width, height, 1}});
            }
        }
    }
    // Drops the empty batch left when there were no records or every record was skipped; add never
    // leaves an earlier batch empty.
    if (plan.batches.back().empty())
        plan.batches.pop_back();
    return plan;
}

std::vector<uint32_t> dynamicOffsetTable(const gfx::DescriptorBinding* bindings, uint64_t count,
                                         uint64_t* dynamicCount)
{
    uint32_t largest = 0;
    for (uint64_t i = 0; i < count; ++i)
        largest = std::max(largest, bindings[i].binding);
    // The table is indexed by binding number, so it has the largest binding plus one entries, with
    // ~0 in every entry that is not dynamic; with count 0 it is empty.
    std::vector<uint32_t> table(count ? largest + 1 : 0, ~0u);
    uint64_t dynamic = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        uint32_t type = bindings[i].type;
        // Indices follow array order, not binding numbers. Bindings 2 (uniform dynamic), 0
        // (storage dynamic) and 1 (uniform) give table[2]=0, table[0]=1, table[1]=~0 and a dynamic
        // count of 2.
        if (type == gfx::DescriptorType::UniformBufferDynamic ||
            type == gfx::DescriptorType::StorageBufferDynamic)
            table[bindings[i].binding] = uint32_t(dynamic++);
    }
    *dynamicCount = dynamic;
    return table;
}

std::vector<VkDescriptorPoolSize> descriptorPoolSizes(const std::vector<PoolLayoutInput>& layouts)
{
    // Listed in this order; every type a layout can use gets counted.
    static constexpr struct
    {
        uint32_t type;
        VkDescriptorType vkType;
    } order[] = {
        {gfx::DescriptorType::CombinedImageSampler, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER},
        {gfx::DescriptorType::UniformBufferDynamic, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC},
        {gfx::DescriptorType::UniformBuffer, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER},
        {gfx::DescriptorType::StorageBufferDynamic, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC},
        {gfx::DescriptorType::StorageBuffer, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER},
        {gfx::DescriptorType::StorageImage, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE},
        {gfx::DescriptorType::Sampler, VK_DESCRIPTOR_TYPE_SAMPLER},
        {gfx::DescriptorType::SampledImage, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE},
    };
    std::vector<VkDescriptorPoolSize> sizes;
    for (const auto& entry : order)
    {
        // Totals are summed over all layouts: a binding of array size 2 in a layout of 10 sets,
        // plus one of size 1 in a layout of 5 sets, makes 25 descriptors of that type.
        uint64_t total = 0;
        for (const PoolLayoutInput& layout : layouts)
        {
            for (const gfx::DescriptorBinding& binding : *layout.bindings)
            {
                // Types past the table are created as samplers, so they count as samplers.
                uint32_t type = binding.type <= gfx::DescriptorType::StorageImage
                                    ? binding.type
                                    : gfx::DescriptorType::Sampler;
                if (type == entry.type)
                    total += uint64_t(binding.count) * layout.setCount;
            }
        }
        // Unused types are left out, so no pool size has a zero count, which Vulkan does not
        // accept.
        if (total > 0)
            sizes.push_back({entry.vkType, uint32_t(total)});
    }
    return sizes;
}

} // namespace vkutil
