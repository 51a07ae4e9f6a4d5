// BC7 encodings decoded by lavapipe under the validation layer: each mip chain is uploaded through the
// Vulkan back end, blitted (sampled texel by texel) into an RGBA8 image and read back.

#include "DecodeCheck.h"
#include "ImageData.h"
#include "tsRenderer/src/vulkan/VulkanTestDevice.h"
#include "vulkan/VulkanUtil.h"

namespace
{

// Adds the display environment to gtest when the program's statics are initialised, which is
// before the tests run; the pointer is kept only so that this call happens at namespace scope.
const auto* const displayEnvironment = ::testing::AddGlobalTestEnvironment(new vktest::DisplayEnvironment);

using TextureDecodeVulkanTest = vktest::ValidatedTest;
using ts::content::TextureCodec;

TEST_F(TextureDecodeVulkanTest, Bc7ReachesItsPsnrOnPhotoLikeAndSharpEdgedPictures)
{
    vktest::TestDevice device;
    // Every later step needs a working device, so a failed open stops the test here instead of
    // failing each call after it.
    ASSERT_TRUE(device.open());
    const texturetest::Case cases[] = {
        {"bc7_photo", TextureCodec::Bc7, false, true},
        {"bc7_sharp", TextureCodec::Bc7, false, false},
        {"bc7_alpha_photo", TextureCodec::Bc7, true, true},
        {"bc7_alpha_sharp", TextureCodec::Bc7, true, false},
    };
    constexpr uint32_t size = 256;
    for (const texturetest::Case& c : cases)
    {
        // Each case runs inside one test, so the trace puts the case name on any failure in the
        // loop.
        SCOPED_TRACE(c.name);
        const std::vector<ts::content::RgbaImage> chain = ts::content::makeMipChain(texturetest::caseImage(c, size));
        std::vector<std::vector<uint8_t>> levels;
        std::string error;
        // compressChain writes one encoded byte vector per level of the chain into levels, which
        // the upload below indexes by level; on failure its message is printed with the assertion.
        ASSERT_TRUE(ts::content::compressChain(chain, c.codec, c.withAlpha, "", &levels, &error)) << error;
        // Both images get the chain's level count, so upload, blit and readback all cover the same
        // levels.
        const uint32_t mips = uint32_t(chain.size());

        // The BC7 image receives the upload and is the blit source, and the RGBA8 image is the
        // blit destination and then the copy source, so both carry both transfer usages.
        const uint32_t transfer = gfx::ImageUsage::TransferDst | gfx::ImageUsage::TransferSrc;
        gfx::Image* images[2] = {
            gfx::createImage(device.dev(), gfx::ImageKind::Image2D, transfer | gfx::ImageUsage::Sampled,
                             gfx::PixelFormat::Bc7Unorm, size, size, 1, 1, mips),
            gfx::createImage(device.dev(), gfx::ImageKind::Image2D, transfer, gfx::PixelFormat::R8G8B8A8Unorm, size,
                             size, 1, 1, mips)};
        // One memory block is allocated for both images; it is freed only after both images are
        // destroyed at the end of the case.
        gfx::MemoryBlock* memory = gfx::allocateMemory(device.dev(), 0, nullptr, 2, images);
        std::vector<ImageData> records;
        // Reserving the full count keeps emplace_back from reallocating, which would leave the
        // pointers already pushed into data dangling.
        records.reserve(mips);
        std::vector<const ImageData*> data;
        for (uint32_t m = 0; m < mips; ++m)
        {
            records.emplace_back(levels[m].data(), levels[m].size(), chain[m].width, chain[m].height,
                                 gfx::PixelFormat::Bc7Unorm);
            data.push_back(&records.back());
        }
        gfx::uploadImage(device.dev(), images[0], mips, 1, data.data());

        // The levels are packed one after the other in a single host buffer: the first starts at 0
        // and each next one at the running total of texels.size() of the levels before it.
        uint64_t total = 0;
        std::vector<uint64_t> offsets;
        for (const ts::content::RgbaImage& level : chain)
        {
            offsets.push_back(total);
            total += level.texels.size();
        }
        vktest::TestDevice::HostBuffer host = device.hostBuffer(total);
        device.runCommands(
            [&](VkCommandBuffer commandBuffer)
            {
                // The source is expected in shader-read layout after the upload; all mips move to
                // transfer-source layout for the blits.
                vkutil::transitionImageLayoutRange(&commandBuffer, images[0]->image, VK_IMAGE_ASPECT_COLOR_BIT,
                                                   VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                                   VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, mips, 1);
                // Starting from UNDEFINED discards the destination's old contents, which is
                // harmless because each level is fully overwritten by its blit.
                vkutil::transitionImageLayoutRange(&commandBuffer, images[1]->image, VK_IMAGE_ASPECT_COLOR_BIT,
                                                   VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                                   mips, 1);
                for (uint32_t m = 0; m < mips; ++m)
                {
                    const int32_t w = int32_t(chain[m].width), h = int32_t(chain[m].height);
                    // Equal source and destination rectangles with NEAREST filtering make each
                    // blit a one-to-one copy, so each RGBA8 texel is the BC7 texel as the device
                    // decodes it, with no filtering mixed in.
                    VkImageBlit blit{};
                    blit.srcSubresource = blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, m, 0, 1};
                    blit.srcOffsets[1] = blit.dstOffsets[1] = {w, h, 1};
                    vkCmdBlitImage(commandBuffer, images[0]->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                   images[1]->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit,
                                   VK_FILTER_NEAREST);
                }
                // The copy below reads the destination image, so it must now be in transfer-source
                // layout.
                vkutil::transitionImageLayoutRange(&commandBuffer, images[1]->image, VK_IMAGE_ASPECT_COLOR_BIT,
                                                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                                   VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, mips, 1);
                // Value-initialised regions leave bufferRowLength and bufferImageHeight at zero,
                // which in Vulkan means each level is written tightly packed to its extent.
                std::vector<VkBufferImageCopy> regions(mips);
                for (uint32_t m = 0; m < mips; ++m)
                {
                    regions[m].bufferOffset = offsets[m];
                    regions[m].imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, m, 0, 1};
                    regions[m].imageExtent = {chain[m].width, chain[m].height, 1};
                }
                vkCmdCopyImageToBuffer(commandBuffer, images[1]->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                       host.buffer->buffer, mips, regions.data());
            });
        // Each decoded level is cut out of the host bytes at its own offset with the byte length
        // of the matching source level.
        std::vector<ts::content::RgbaImage> decoded;
        for (uint32_t m = 0; m < mips; ++m)
            decoded.push_back({chain[m].width, chain[m].height,
                               std::vector<uint8_t>(host.bytes() + offsets[m],
                                                    host.bytes() + offsets[m] + chain[m].texels.size())});
        // expectQuality compares the decoded chain level by level against the uncompressed one.
        texturetest::expectQuality(c, chain, decoded);
        // Cleanup runs per case; both images are destroyed before the memory they share is freed.
        device.release(host);
        gfx::destroyImage(device.dev(), images[0]);
        gfx::destroyImage(device.dev(), images[1]);
        gfx::freeMemory(device.dev(), memory);
    }
}

} // namespace
