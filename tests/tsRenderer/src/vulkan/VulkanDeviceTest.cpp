/*
 * Runs the gfx device layer on a real device opened by TestDevice and reads the results back:
 * sampled-format support against the device's features, buffer and image uploads, per-frame slices
 * and staged updates over ten frames, and descriptor sets with dynamic strides, a refused write
 * and delayed reuse. Each test creates its objects, places them in one memory block, copies
 * contents back through a host buffer or readBuffer, and destroys everything at the end, waiting
 * for the queue where frames were submitted. Data comes from pattern(), so misplaced or stale
 * bytes fail the comparisons.
 */
#include "ImageData.h"
#include "VulkanTestDevice.h"
#include "vulkan/VulkanContext.h"
#include "vulkan/VulkanUtil.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{

using VulkanDeviceTest = vktest::ValidatedTest;

// Each byte mixes seed and position: i * 7 repeats every 256 bytes and i >> 11 adds one per 2048
// bytes, so with seed 3 byte 0 is 3 but byte 2048 is 4.
std::vector<uint8_t> pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7 + (i >> 11));
    return bytes;
}

// The device samples what Vulkan promises: R8G8B8A8 always, and every format of a compressed family
// whose feature the device reports; lavapipe samples BC7 but neither ETC2 nor ASTC, whose packages
// the runner's start then refuses. Unknown codes cannot be sampled.
TEST_F(VulkanDeviceTest, SampledFormatsFollowTheDevicesFeatures)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open());
    VkPhysicalDeviceFeatures features{};
    // Feature flags come from the first physical device the context lists.
    vkGetPhysicalDeviceFeatures(vulkanContext->physicalDevices.front(), &features);
    const bool lavapipe =
        std::string(vulkanContext->physicalDeviceProperties.deviceName).find("llvmpipe") != std::string::npos;
    using namespace gfx::PixelFormat;
    struct Case
    {
        uint32_t code;
        VkBool32 VkPhysicalDeviceFeatures::*family; // null: every device samples it
        bool onLavapipe;
    };
    for (const Case& c : {Case{R8G8B8A8Unorm, nullptr, true},
                          Case{Bc7Unorm, &VkPhysicalDeviceFeatures::textureCompressionBC, true},
                          Case{Bc7Srgb, &VkPhysicalDeviceFeatures::textureCompressionBC, true},
                          Case{Etc2RgbaSrgb, &VkPhysicalDeviceFeatures::textureCompressionETC2, false},
                          Case{EacR11Unorm, &VkPhysicalDeviceFeatures::textureCompressionETC2, false},
                          Case{Astc4x4Srgb, &VkPhysicalDeviceFeatures::textureCompressionASTC_LDR, false}})
    {
        SCOPED_TRACE("pixel format " + std::to_string(c.code));
        // A family whose feature is on must be sampleable; without it the answer is not fixed,
        // except on lavapipe, where each format's result is pinned.
        if (!c.family || features.*c.family)
        {
            EXPECT_TRUE(gfx::canSampleFormat(device.dev(), c.code));
        }
        if (lavapipe)
        {
            EXPECT_EQ(gfx::canSampleFormat(device.dev(), c.code), c.onLavapipe);
        }
    }
    for (uint32_t code : {92u, 93u, 200u})
        EXPECT_FALSE(gfx::canSampleFormat(device.dev(), code)) << "pixel format " << code;
}

TEST_F(VulkanDeviceTest, BufferUploadsReadBackIncludingOnesLargerThanTheStagingRoom)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open());
    const uint32_t usage =
        gfx::BufferUsage::TransferDst | gfx::BufferUsage::TransferSrc | gfx::BufferUsage::Storage;
    const uint64_t smallSize = 1000;
    const uint64_t largeSize = (64ull << 20) + 4096; // two pieces through the upload area
    // Sixteen spare bytes in front send the small upload to a nonzero offset; both buffers then
    // share the one memory block.
    gfx::Buffer* buffers[] = {gfx::createBuffer(device.dev(), usage, smallSize + 16),
                              gfx::createBuffer(device.dev(), usage, largeSize)};
    gfx::MemoryBlock* memory = gfx::allocateMemory(device.dev(), 2, buffers, 0, nullptr);

    std::vector<uint8_t> small = pattern(smallSize, 3);
    std::vector<uint8_t> large = pattern(largeSize, 11);
    gfx::uploadBuffer(device.dev(), buffers[0], 16, smallSize, small.data());
    gfx::uploadBuffer(device.dev(), buffers[1], 0, largeSize, large.data());
    // A second upload into the same range replaces the first one's bytes.
    std::vector<uint8_t> patch = pattern(64, 99);
    gfx::uploadBuffer(device.dev(), buffers[0], 16, patch.size(), patch.data());
    // The expected bytes get the same patch, so the check covers both the replaced 64 bytes and
    // the untouched rest.
    std::copy(patch.begin(), patch.end(), small.begin());

    EXPECT_EQ(device.readBuffer(buffers[0], 16, smallSize), small);
    std::vector<uint8_t> back = device.readBuffer(buffers[1], 0, largeSize);
    // EXPECT_TRUE keeps a failure from printing both 64 MiB vectors.
    EXPECT_TRUE(back == large) << "the large upload differs";

    gfx::destroyBuffer(device.dev(), buffers[0]);
    gfx::destroyBuffer(device.dev(), buffers[1]);
    gfx::freeMemory(device.dev(), memory);
}

TEST_F(VulkanDeviceTest, ImageUploadFillsEveryMipAndLayerAndReadsBack)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open());
    const uint32_t mips = 2, layers = 3;
    gfx::Image* image = gfx::createImage(device.dev(), gfx::ImageKind::Image2D,
                                         gfx::ImageUsage::TransferDst | gfx::ImageUsage::TransferSrc |
                                             gfx::ImageUsage::Sampled,
                                         gfx::PixelFormat::R8G8B8A8Unorm, 8, 4, 1, layers, mips);
    gfx::MemoryBlock* memory = gfx::allocateMemory(device.dev(), 0, nullptr, 1, &image);
    gfx::ImageView* view = gfx::createImageView(device.dev(), image);

    std::vector<std::vector<uint8_t>> expected;
    std::vector<ImageData> levels;
    levels.reserve(mips * layers);
    // Mip-major order: entry i is mip i / layers and layer i % layers, the same order the readback
    // regions use; mip 1 is 4x2.
    for (uint32_t m = 0; m < mips; ++m)
    {
        for (uint32_t l = 0; l < layers; ++l)
        {
            uint32_t width = 8 >> m, height = 4 >> m;
            expected.push_back(pattern(width * height * 4, uint8_t(m * 16 + l)));
            levels.emplace_back(expected.back().data(), expected.back().size(), width, height,
                                gfx::PixelFormat::R8G8B8A8Unorm);
        }
    }
    std::vector<const ImageData*> data;
    for (const ImageData& level : levels)
        data.push_back(&level);
    gfx::uploadImage(device.dev(), image, mips, layers, data.data());

    vktest::TestDevice::HostBuffer host = device.hostBuffer(1024);
    uint64_t offsets[6] = {};
    device.runCommands(
        [&](VkCommandBuffer commandBuffer)
        {
            // Moves every mip and layer from shader-read to transfer-source layout, so uploadImage
            // has to leave the image shader-readable.
            vkutil::transitionImageLayoutRange(&commandBuffer, image->image, VK_IMAGE_ASPECT_COLOR_BIT,
                                               VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                               VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, mips, layers);
            std::vector<VkBufferImageCopy> regions;
            uint64_t offset = 0;
            for (uint32_t i = 0; i < mips * layers; ++i)
            {
                VkBufferImageCopy region{};
                // Regions are packed back to back: three 128-byte mip 0 layers, then three 32-byte
                // mip 1 layers, 480 of the host buffer's 1024 bytes.
                region.bufferOffset = offsets[i] = offset;
                region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i / layers, i % layers, 1};
                region.imageExtent = {8u >> (i / layers), 4u >> (i / layers), 1};
                regions.push_back(region);
                offset += expected[i].size();
            }
            vkCmdCopyImageToBuffer(commandBuffer, image->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                   host.buffer->buffer, uint32_t(regions.size()), regions.data());
        });
    for (uint32_t i = 0; i < mips * layers; ++i)
    {
        std::vector<uint8_t> back(host.bytes() + offsets[i], host.bytes() + offsets[i] + expected[i].size());
        EXPECT_EQ(back, expected[i]) << "mip " << i / layers << " layer " << i % layers;
    }

    device.release(host);
    gfx::destroyImageView(device.dev(), view);
    gfx::destroyImage(device.dev(), image);
    gfx::freeMemory(device.dev(), memory);
}

TEST_F(VulkanDeviceTest, PerFrameRingAndUpdatesOverMoreFramesThanAreInFlight)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open());
    // A 100-byte per-frame buffer takes a 256-byte slice per slot; the indirect buffer for three
    // draws takes 3 x 5 x 4 = 60 bytes per slot.
    gfx::Buffer* ring =
        gfx::createBuffer(device.dev(), gfx::BufferUsage::PerFrame | gfx::BufferUsage::Uniform, 100);
    gfx::Buffer* target = gfx::createBuffer(
        device.dev(),
        gfx::BufferUsage::TransferDst | gfx::BufferUsage::TransferSrc | gfx::BufferUsage::Storage, 512);
    gfx::Buffer* buffers[] = {ring, target};
    gfx::MemoryBlock* memory = gfx::allocateMemory(device.dev(), 2, buffers, 0, nullptr);
    gfx::IndirectDrawBuffer* indirect = gfx::createIndirectDrawBuffer(device.dev(), 3);

    // Read before the first beginFrame, these are slot 0's addresses, from which each later slot's
    // distance is measured.
    auto* first = static_cast<uint8_t*>(gfx::getFrameData(device.dev(), ring));
    auto* firstCounts = reinterpret_cast<uint8_t*>(gfx::getIndirectInstanceCounts(device.dev(), indirect));
    EXPECT_EQ(gfx::getIndirectDrawStride(), 5u);
    // Frames 0 to 9 cycle through slots 0, 1, 2: slot 0 last holds frame 9, slot 1 frame 7 and
    // slot 2 frame 8, as the final check expects.
    const int frames = 10;
    for (int f = 0; f < frames; ++f)
    {
        device.graphics->beginFrame();
        uint32_t slot = uint32_t(f % 3);
        auto* slice = static_cast<uint8_t*>(gfx::getFrameData(device.dev(), ring));
        EXPECT_EQ(slice - first, ptrdiff_t(256 * slot)) << f;
        std::memset(slice, f, 256);
        auto* counts = reinterpret_cast<uint8_t*>(gfx::getIndirectInstanceCounts(device.dev(), indirect));
        EXPECT_EQ(counts - firstCounts, ptrdiff_t(60 * slot)) << f;

        std::vector<uint8_t> head(10, uint8_t(f));
        std::vector<uint8_t> tail = pattern(300, uint8_t(f));
        // Two updates of different sizes per frame each take their own piece of the slot's staging
        // window; the target must end up with frame 9's bytes.
        gfx::updateBuffer(device.dev(), target, 0, head.size(), head.data());
        gfx::updateBuffer(device.dev(), target, 200, tail.size(), tail.data());
        device.graphics->endFrame();
    }
    // Waiting for the queue lets the last frame's updates finish before the readback.
    gfx::waitIdle(device.graphics->queue);

    // 500 bytes reach the end of the 300-byte tail written at offset 200.
    std::vector<uint8_t> back = device.readBuffer(target, 0, 500);
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 10), std::vector<uint8_t>(10, frames - 1));
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 200, back.end()), pattern(300, frames - 1));
    // Each slice keeps the last frame that used its slot.
    for (uint32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(first[256 * slot + 255], slot == 0 ? 9 : slot == 1 ? 7 : 8);

    gfx::destroyIndirectDrawBuffer(device.dev(), indirect);
    gfx::destroyBuffer(device.dev(), ring);
    gfx::destroyBuffer(device.dev(), target);
    gfx::freeMemory(device.dev(), memory);
}

TEST_F(VulkanDeviceTest, DescriptorSetsOfEveryTypeWithDynamicStridesAndReuse)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open());
    gfx::Device* dev = device.dev();
    // Binding numbers skip 4; bindings 0 and 5 are the dynamic ones.
    const gfx::DescriptorBinding bindings[] = {
        {gfx::DescriptorType::UniformBufferDynamic, gfx::ShaderStage::AllGraphics, 1, 0, 0},
        {gfx::DescriptorType::Sampler, gfx::ShaderStage::Fragment, 1, 1, 0},
        {gfx::DescriptorType::SampledImage, gfx::ShaderStage::Fragment, 1, 2, 0},
        {gfx::DescriptorType::CombinedImageSampler, gfx::ShaderStage::Fragment, 1, 3, 0},
        {gfx::DescriptorType::StorageBufferDynamic, gfx::ShaderStage::Compute, 1, 5, 0},
        {gfx::DescriptorType::UniformBuffer, gfx::ShaderStage::Vertex, 1, 6, 0},
        {gfx::DescriptorType::StorageImage, gfx::ShaderStage::Compute, 1, 7, 0},
    };
    gfx::DescriptorSetLayout* layout = gfx::createDescriptorSetLayout(dev, 7, bindings);
    uint64_t setCount = 2;
    // One layout, with room for two sets of it.
    gfx::DescriptorPool* pool = gfx::createDescriptorPool(dev, 1, &setCount, &layout);
    gfx::DescriptorSet* sets[2] = {};
    gfx::allocateDescriptorSets(dev, pool, layout, 2, sets);
    ASSERT_NE(sets[0], nullptr);

    gfx::Buffer* perFrame =
        gfx::createBuffer(dev, gfx::BufferUsage::PerFrame | gfx::BufferUsage::Uniform, 200);
    gfx::Buffer* plain = gfx::createBuffer(dev, gfx::BufferUsage::Storage | gfx::BufferUsage::Uniform, 256);
    gfx::Buffer* buffers[] = {perFrame, plain};
    gfx::Image* image =
        gfx::createImage(dev, gfx::ImageKind::Image2D, gfx::ImageUsage::Sampled | gfx::ImageUsage::Storage,
                         gfx::PixelFormat::R8G8B8A8Unorm, 4, 4, 1, 1, 1);
    gfx::MemoryBlock* memory = gfx::allocateMemory(dev, 2, buffers, 1, &image);
    gfx::ImageView* view = gfx::createImageView(dev, image);
    gfx::SamplerDesc samplerDesc{};
    samplerDesc.mipmapMode = gfx::MipmapMode::Linear;
    samplerDesc.maxLod = 1.0f;
    samplerDesc.maxAnisotropy = 16.0f;
    samplerDesc.anisotropyEnable = true;
    samplerDesc.compareOp = 9;
    gfx::Sampler* sampler = gfx::createSampler(dev, &samplerDesc);

    uint64_t range = 64;
    uint64_t plainRange = 256;
    gfx::Buffer* bufferPair[] = {plain, perFrame};
    // The fifth field is the binding; binding 6 reaches plain through bufferPair[0], and the
    // buffer writes give explicit ranges.
    const gfx::DescriptorWrite writes[] = {
        {&perFrame, nullptr, nullptr, 1, 0, 0, nullptr, &range},
        {nullptr, &sampler, nullptr, 1, 1, 0, nullptr, nullptr},
        {nullptr, nullptr, &view, 1, 2, 0, nullptr, nullptr},
        {nullptr, &sampler, &view, 1, 3, 0, nullptr, nullptr},
        {&plain, nullptr, nullptr, 1, 5, 0, nullptr, &plainRange},
        {&bufferPair[0], nullptr, nullptr, 1, 6, 0, nullptr, &plainRange},
        {nullptr, nullptr, &view, 1, 7, 0, nullptr, nullptr},
    };
    gfx::updateDescriptorSets(dev, sets[0], 7, writes);
    // One stride per dynamic binding in binding order: the per-frame buffer's 256-byte slice for
    // binding 0, and 0 for the plain buffer at binding 5, whose offset is the same in every slot.
    EXPECT_EQ(sets[0]->dynamicStrides, (std::vector<uint64_t>{256, 0}));

    // A write to a binding the layout lacks is refused with an Error line, not issued.
    testing::internal::CaptureStdout();
    const gfx::DescriptorWrite missing = {&plain, nullptr, nullptr, 1, 9, 0, nullptr, &plainRange};
    gfx::updateDescriptorSets(dev, sets[1], 1, &missing);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[ERROR] "), std::string::npos);

    // Released in frame n, reusable only once more than four frames have begun since.
    EXPECT_FALSE(gfx::isDescriptorSetReusable(dev, sets[0]));
    // A frame is begun before the release so the release falls in a known frame from which the
    // following ones count.
    device.frame();
    gfx::releaseDescriptorSet(dev, sets[0]);
    for (int f = 0; f < 4; ++f)
    {
        device.frame();
        EXPECT_FALSE(gfx::isDescriptorSetReusable(dev, sets[0])) << f;
    }
    // The fifth frame since the release is the first to allow reuse; sets[1] was never released
    // and stays unavailable.
    device.frame();
    EXPECT_TRUE(gfx::isDescriptorSetReusable(dev, sets[0]));
    EXPECT_FALSE(gfx::isDescriptorSetReusable(dev, sets[1]));

    // Storage buffers report an alignment of 1, uniform buffers the device's minimum uniform
    // offset alignment.
    EXPECT_EQ(gfx::getBufferAlignment(dev, gfx::BufferUsage::Storage), 1u);
    EXPECT_EQ(gfx::getBufferAlignment(dev, gfx::BufferUsage::Uniform),
              vulkanContext->physicalDeviceProperties.limits.minUniformBufferOffsetAlignment);

    // Frames were submitted above, so the queue must be idle before the objects they used are
    // destroyed.
    gfx::waitIdle(device.graphics->queue);
    gfx::destroySampler(dev, sampler);
    gfx::destroyImageView(dev, view);
    gfx::destroyImage(dev, image);
    gfx::destroyBuffer(dev, perFrame);
    gfx::destroyBuffer(dev, plain);
    gfx::freeMemory(dev, memory);
    gfx::destroyDescriptorPool(dev, pool);
    gfx::destroyDescriptorSetLayout(dev, layout);
}

} // namespace
