/*
 * Copies the CPU pixels of every mip level and layer of an image into the device image through the
 * shared staging buffer, in as many submissions as the upload plan needs. Each subresource becomes
 * a size-and-extent record. The planner splits the records into regions that fit the staging area
 * and lists the ones it cannot stage, which are logged and left out. The first submission moves
 * the whole mip and layer range out of UNDEFINED, and the last moves it to shader-read.
 */
#include "ImageData.h"
#include "app/Logger.h"
#include "gfx/Gfx.h"
#include "gfx/PixelFormat.h"
#include "vulkan/VulkanDevice.h"
#include "vulkan/VulkanDeviceLayout.h"
#include "vulkan/VulkanUtil.h"

#include <cstring>

void VulkanDevice::uploadImage(gfx::Image* image, uint32_t mipCount, uint32_t layerCount,
                               const ImageData* const* data)
{
    std::vector<vkutil::ImageUploadRecord> records;
    // Records follow the order of `data`, level-major: index = level * layerCount + layer. For
    // example, with 6 layers, record 13 is level 2, layer 1, which is how the log line below
    // splits it.
    for (uint32_t i = 0; i < mipCount * layerCount; ++i)
        records.push_back(
            {data[i]->size, uint32_t(data[i]->width), uint32_t(data[i]->height), uint32_t(data[i]->depth)});
    const gfx::PixelFormatInfo& format = gfx::pixelFormatInfo(image->format);
    vkutil::ImageUploadPlan plan = vkutil::planImageUpload(
        records, layerCount, format.blockWidth, format.blockHeight, vkutil::staging::uploadAreaSize);
    for (uint32_t skipped : plan.skippedRecords)
        Logger::instance().log(
            LogLevel::Error, 2048,
            "Vulkan device: image level %u layer %u (%llu bytes) cannot be staged; not uploaded",
            skipped / layerCount, skipped % layerCount,
            static_cast<unsigned long long>(records[skipped].size));

    // The whole range is in TRANSFER_DST from the first batch to the last, then ready for sampling.
    for (size_t b = 0; b < plan.batches.size() || b == 0; ++b)
    {
        // The `b == 0` term runs one pass even when the plan has no batches, so the image still
        // gets both layout changes in a single submission.
        VkCommandBuffer commandBuffer = beginUpload();
        if (b == 0)
            vkutil::transitionImageLayoutRange(&commandBuffer, image->image, VK_IMAGE_ASPECT_COLOR_BIT,
                                               VK_IMAGE_LAYOUT_UNDEFINED,
                                               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, mipCount, layerCount);
        std::vector<VkBufferImageCopy> regions;
        // Ends at the furthest byte this batch wrote. It stays 0 when the batch is empty, so
        // nothing is flushed.
        uint64_t stagedEnd = 0;
        if (b < plan.batches.size())
        {
            for (const vkutil::ImageUploadRegion& region : plan.batches[b])
            {
                std::memcpy(stagingMapped + region.stagingOffset,
                            data[region.record]->pixels.get() + region.sourceOffset, region.size);
                stagedEnd = std::max(stagedEnd, region.stagingOffset + region.size);
                VkBufferImageCopy copy{};
                copy.bufferOffset = region.stagingOffset;
                copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, region.mip, region.layer, 1};
                copy.imageOffset = region.imageOffset;
                copy.imageExtent = region.imageExtent;
                regions.push_back(copy);
            }
        }
        // The host writes are flushed before the copy is recorded and submitted, so the device
        // reads the new bytes.
        flushStaging(0, stagedEnd);
        if (!regions.empty())
            vkCmdCopyBufferToImage(commandBuffer, stagingBuffer, image->image,
                                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, uint32_t(regions.size()),
                                   regions.data());
        // True on the last batch, or on the single pass when there are no batches.
        if (b + 1 >= plan.batches.size())
            vkutil::transitionImageLayoutRange(
                &commandBuffer, image->image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, mipCount, layerCount);
        submitUpload();
    }
}

namespace gfx
{

void uploadImage(Device* dev, Image* image, uint32_t mipCount, uint32_t layerCount,
                 const ImageData* const* data)
{
    // `dev` must really be a VulkanDevice; the cast is unchecked.
    static_cast<VulkanDevice*>(dev)->uploadImage(image, mipCount, layerCount, data);
}

} // namespace gfx
