/*
 * Checks the device-free layout arithmetic of vkutil with worked numbers: buffer sizes per usage
 * and frames in flight, pieces of a slot's staging window for per-frame updates, offsets inside
 * per-memory-type allocations, staging batches for image uploads, dynamic-offset tables and
 * descriptor pool sizes, the frame after which a released set may be reused, and the mapping of
 * engine codes to Vulkan enums. No call touches a device, so every expectation is an exact value.
 */
#include "vulkan/VulkanDeviceLayout.h"

#include "vulkan/VulkanFormats.h"

#include <gtest/gtest.h>

namespace
{

using namespace vkutil;

TEST(VulkanDeviceLayout, BufferSizesPerUsage)
{
    const struct
    {
        uint32_t usage;
        uint64_t size;
        uint64_t handleSize, createdSize;
    } cases[] = {
        {gfx::BufferUsage::PerFrame, 100, 256, 768},
        {gfx::BufferUsage::PerFrame | gfx::BufferUsage::Uniform, 256, 256, 768},
        {gfx::BufferUsage::PerFrame, 257, 512, 1536},
        {gfx::BufferUsage::IndirectDraw | gfx::BufferUsage::PerFrame, 200, 200, 600},
        {gfx::BufferUsage::Vertex | gfx::BufferUsage::TransferDst, 100, 100, 100},
    };
    for (const auto& c : cases)
    {
        // With three frames in flight, per-frame buffers round each copy up to 256 bytes and keep
        // three copies (100 -> 256 -> 768, 257 -> 512 -> 1536); adding IndirectDraw keeps the
        // exact size (200 -> 600), and a buffer that is not per-frame has a single copy.
        BufferLayout layout = bufferLayout(c.usage, c.size, 3);
        EXPECT_EQ(layout.handleSize, c.handleSize) << c.usage << " " << c.size;
        EXPECT_EQ(layout.createdSize, c.createdSize) << c.usage << " " << c.size;
    }
    // Ten draws, frame slot 2: the instance count of the slot's first record.
    EXPECT_EQ(indirectInstanceCountOffset(10, 2), 404u);
    // Indirect records are five 32-bit words, 20 bytes: slot 2 of ten draws starts at 2 * 10 * 20
    // = 400 and its instance count, the second word, at 404; slot 0 gives just 4.
    EXPECT_EQ(indirectInstanceCountOffset(10, 0), 4u);
}

TEST(VulkanDeviceLayout, PerFrameUpdatesTakeAlignedPiecesOfTheSlotsWindow)
{
    // The windows begin 64 MiB into the staging buffer and are 16 MiB each.
    const uint64_t window0 = 64ull << 20;
    const uint64_t window1 = window0 + (16ull << 20);
    uint64_t cursor = 0;
    uint64_t offset = 0;
    ASSERT_TRUE(staging::reserveUpdate(0, cursor, 10, offset));
    EXPECT_EQ(offset, window0);
    // Each piece advances the cursor by its size rounded up to 256: 10 bytes take 256, so the 300
    // bytes start at window0 + 256 and move the cursor by 512 to 768.
    ASSERT_TRUE(staging::reserveUpdate(0, cursor, 300, offset));
    EXPECT_EQ(offset, window0 + 256);
    EXPECT_EQ(cursor, 256u + 512);

    cursor = 0;
    ASSERT_TRUE(staging::reserveUpdate(1, cursor, 4, offset));
    EXPECT_EQ(offset, window1);

    // The window's last bytes can be used, but never one past them.
    cursor = (16ull << 20) - 256;
    EXPECT_TRUE(staging::reserveUpdate(2, cursor, 256, offset));
    EXPECT_FALSE(staging::reserveUpdate(2, cursor, 1, offset));
    cursor = 0;
    // Larger than any window: refused, with the cursor untouched.
    EXPECT_FALSE(staging::reserveUpdate(0, cursor, (16ull << 20) + 1, offset));
    EXPECT_EQ(cursor, 0u);
    // The three windows of three frames in flight stay inside the staging buffer.
    EXPECT_LE(staging::frameWindowOffset(3, 0), staging::bufferSize);
}

TEST(VulkanDeviceLayout, MemoryPlacementPadsTypesToTheGranularityBeforeBuffers)
{
    // Granularity 1024 pushes the buffer past the image's 1000 bytes to 1024, though it needs only
    // 16-byte alignment, so type 2's allocation is 1024 + 64 = 1088 bytes.
    MemoryPlan plan = planMemory({{1000, 256, 2}}, {{64, 16, 2}}, 1024);
    EXPECT_EQ(plan.imageOffsets, std::vector<VkDeviceSize>{0});
    EXPECT_EQ(plan.bufferOffsets, std::vector<VkDeviceSize>{1024});
    EXPECT_EQ(plan.typeSizes[2], 1088u);

    // Objects of other types start their own allocation at 0; alignments hold within a type.
    plan = planMemory({{100, 64, 0}, {10, 512, 0}}, {{30, 16, 1}, {40, 256, 1}, {8, 4, 0}}, 1);
    // Type 0: images at 0 and 512 (ending at 522), then its buffer at 522 rounded up to 4 = 524,
    // size 532. Type 1: buffers at 0 and 256, size 256 + 40 = 296.
    EXPECT_EQ(plan.imageOffsets, (std::vector<VkDeviceSize>{0, 512}));
    EXPECT_EQ(plan.bufferOffsets, (std::vector<VkDeviceSize>{0, 256, 524}));
    EXPECT_EQ(plan.typeSizes[0], 532u);
    EXPECT_EQ(plan.typeSizes[1], 296u);
    EXPECT_EQ(plan.typeSizes[3], 0u);
}

TEST(VulkanDeviceLayout, ImageUploadRegionsAndSplitting)
{
    // Two mips of one layer: the second region starts at the first one's size padded to 4.
    ImageUploadPlan plan = planImageUpload({{4097, 64, 16, 1}, {1026, 32, 8, 1}}, 1, 1, 1, 1 << 20);
    ASSERT_EQ(plan.batches.size(), 1u);
    ASSERT_EQ(plan.batches[0].size(), 2u);
    EXPECT_EQ(plan.batches[0][0].stagingOffset, 0u);
    EXPECT_EQ(plan.batches[0][1].stagingOffset, 4100u);
    EXPECT_EQ(plan.batches[0][1].mip, 1u);

    // Mip-major records of two layers: record 3 is mip 1, layer 1.
    plan = planImageUpload({{16, 2, 2, 1}, {16, 2, 2, 1}, {4, 1, 1, 1}, {4, 1, 1, 1}}, 2, 1, 1, 1024);
    ASSERT_EQ(plan.batches.size(), 1u);
    // Record index is mip * 2 + layer; record 3 follows 16 + 16 + 4 bytes.
    EXPECT_EQ(plan.batches[0][3].mip, 1u);
    EXPECT_EQ(plan.batches[0][3].layer, 1u);
    EXPECT_EQ(plan.batches[0][3].stagingOffset, 36u);

    // Records that do not fit together go into batches of their own.
    plan = planImageUpload({{600, 10, 15, 1}, {600, 10, 15, 1}, {300, 5, 15, 1}}, 3, 1, 1, 1000);
    // 600 + 600 exceeds 1000, so record 0 goes alone, and records 1 and 2 share a batch of 900
    // bytes.
    ASSERT_EQ(plan.batches.size(), 2u);
    EXPECT_EQ(plan.batches[0].size(), 1u);
    EXPECT_EQ(plan.batches[1].size(), 2u);
    EXPECT_EQ(plan.batches[1][1].stagingOffset, 600u);

    // A record larger than the room: bands of whole rows, each within the room.
    plan = planImageUpload({{4 * 8 * 10, 8, 10, 1}}, 1, 1, 1, 100);
    // Rows are 320 / 10 = 32 bytes, so a band holds three of them (96 bytes): 3 + 3 + 3 + 1 rows
    // make four batches, each continuing at the image row and source byte where the last one
    // ended.
    ASSERT_EQ(plan.batches.size(), 4u);
    uint32_t rows = 0;
    uint64_t bytes = 0;
    for (const auto& batch : plan.batches)
    {
        ASSERT_EQ(batch.size(), 1u);
        EXPECT_LE(batch[0].size, 100u);
        EXPECT_EQ(batch[0].imageOffset.y, int32_t(rows));
        EXPECT_EQ(batch[0].sourceOffset, bytes);
        rows += batch[0].imageExtent.height;
        bytes += batch[0].size;
    }
    EXPECT_EQ(rows, 10u);
    EXPECT_EQ(bytes, 320u);

    // Block-compressed rows (4x4 blocks of 16 bytes, 8x6 texels: 2 block rows of 32 bytes).
    plan = planImageUpload({{64, 8, 6, 1}}, 1, 4, 4, 40);
    // Room for 40 bytes takes one 32-byte block row per batch; the second starts at texel row 4
    // and covers the 2 texel rows left of 6.
    ASSERT_EQ(plan.batches.size(), 2u);
    EXPECT_EQ(plan.batches[1][0].imageOffset.y, 4);
    EXPECT_EQ(plan.batches[1][0].imageExtent.height, 2u);

    // One row larger than the room cannot be staged.
    plan = planImageUpload({{400, 100, 1, 1}}, 1, 1, 1, 100);
    EXPECT_TRUE(plan.batches.empty());
    EXPECT_EQ(plan.skippedRecords, std::vector<uint32_t>{0});
}

TEST(VulkanDeviceLayout, DynamicOffsetTableAndPoolSizes)
{
    const gfx::DescriptorBinding bindings[] = {
        {gfx::DescriptorType::UniformBufferDynamic, 1, 1, 0, 0},
        {gfx::DescriptorType::CombinedImageSampler, 16, 1, 2, 0},
        {gfx::DescriptorType::StorageBufferDynamic, 32, 1, 5, 0},
    };
    uint64_t dynamicCount = 0;
    // Indexed by binding number up to the highest (5): each dynamic binding gets its place in the
    // offset list, and every other number, used or not, gets ~0u.
    EXPECT_EQ(dynamicOffsetTable(bindings, 3, &dynamicCount),
              (std::vector<uint32_t>{0, ~0u, ~0u, ~0u, ~0u, 1}));
    EXPECT_EQ(dynamicCount, 2u);

    std::vector<gfx::DescriptorBinding> material = {{gfx::DescriptorType::CombinedImageSampler, 16, 1, 0, 0},
                                                    {gfx::DescriptorType::UniformBufferDynamic, 1, 2, 1, 0}};
    // Descriptors per set times the set count: 1 x 20 and 2 x 20.
    auto sizes = descriptorPoolSizes({{&material, 20}});
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].type, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER);
    EXPECT_EQ(sizes[0].descriptorCount, 20u);
    EXPECT_EQ(sizes[1].type, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC);
    EXPECT_EQ(sizes[1].descriptorCount, 40u);

    // Separate samplers and sampled images are counted too, across layouts.
    std::vector<gfx::DescriptorBinding> separate = {{gfx::DescriptorType::Sampler, 16, 2, 0, 0},
                                                    {gfx::DescriptorType::SampledImage, 16, 4, 1, 0},
                                                    {gfx::DescriptorType::StorageImage, 32, 1, 2, 0}};
    sizes = descriptorPoolSizes({{&material, 1}, {&separate, 3}});
    // Types come in a fixed order, not binding order: the storage image listed last precedes the
    // sampler and sampled image. Counts add across layouts, 2 x 3 and 4 x 3.
    ASSERT_EQ(sizes.size(), 5u);
    EXPECT_EQ(sizes[2].type, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE);
    EXPECT_EQ(sizes[2].descriptorCount, 3u);
    EXPECT_EQ(sizes[3].type, VK_DESCRIPTOR_TYPE_SAMPLER);
    EXPECT_EQ(sizes[3].descriptorCount, 6u);
    EXPECT_EQ(sizes[4].type, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE);
    EXPECT_EQ(sizes[4].descriptorCount, 12u);
}

TEST(VulkanDeviceLayout, ReleasedSetsBecomeReusableAfterTheFramesInFlight)
{
    // Release frame first, then current frame: a set released at frame 10 is reusable from frame
    // 15 on.
    EXPECT_FALSE(isDescriptorSetReusable(10, 10));
    EXPECT_FALSE(isDescriptorSetReusable(10, 14));
    EXPECT_TRUE(isDescriptorSetReusable(10, 15));
    // A set still in use is never reusable, however many frames pass.
    EXPECT_FALSE(isDescriptorSetReusable(~0ull, 5));
    EXPECT_FALSE(isDescriptorSetReusable(~0ull, ~0ull));
}

TEST(VulkanDeviceLayout, EngineCodesToVulkanValues)
{
    const VkFormat surface = VK_FORMAT_B8G8R8A8_SRGB;
    const VkFormat depth = VK_FORMAT_D32_SFLOAT;
    const struct
    {
        uint32_t code;
        VkFormat format;
    } formats[] = {
        {0, VK_FORMAT_R8_UNORM},
        {3, VK_FORMAT_R8G8B8A8_UNORM},
        {19, VK_FORMAT_R8G8B8A8_SRGB},
        {21, VK_FORMAT_B8G8R8A8_SRGB},
        {41, VK_FORMAT_R16G16B16A16_SFLOAT},
        {53, VK_FORMAT_R32G32B32A32_SFLOAT},
        {54, VK_FORMAT_ETC2_R8G8B8_UNORM_BLOCK},
        {59, VK_FORMAT_EAC_R11_SNORM_BLOCK},
        {60, VK_FORMAT_ASTC_4x4_UNORM_BLOCK},
        {73, VK_FORMAT_ASTC_12x12_UNORM_BLOCK},
        {74, VK_FORMAT_ASTC_4x4_SRGB_BLOCK},
        {87, VK_FORMAT_ASTC_12x12_SRGB_BLOCK},
        {91, VK_FORMAT_BC7_SRGB_BLOCK},
        {92, VK_FORMAT_UNDEFINED},
        {93, VK_FORMAT_UNDEFINED},
        {94, surface},
        {95, depth},
        {96, VK_FORMAT_UNDEFINED},
        {1000, VK_FORMAT_UNDEFINED},
    };
    // Codes 94 and 95 give back the surface and depth formats passed in; 92, 93, 96 and codes past
    // the table give VK_FORMAT_UNDEFINED.
    for (const auto& f : formats)
        EXPECT_EQ(toVkFormat(f.code, surface, depth), f.format) << f.code;

    EXPECT_EQ(toVkSamplerEnum(3), VK_COMPARE_OP_LESS_OR_EQUAL);
    EXPECT_EQ(toVkSamplerEnum(9), VK_COMPARE_OP_ALWAYS);
    EXPECT_EQ(toVkShaderStages(1 | 16),
              VkShaderStageFlags(VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT));
    EXPECT_EQ(toVkShaderStages(64), VkShaderStageFlags(VK_SHADER_STAGE_ALL_GRAPHICS));
    EXPECT_EQ(toVkDescriptorType(9), VK_DESCRIPTOR_TYPE_SAMPLER);
    EXPECT_EQ(toVkBufferUsage(128), 0u);
    EXPECT_EQ(toVkBufferUsage(64 | 128), VkBufferUsageFlags(VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT));
    EXPECT_EQ(toVkImageUsage(4 | 32),
              VkImageUsageFlags(VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT));
}

} // namespace
