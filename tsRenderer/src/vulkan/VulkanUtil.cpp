/*
 * Builds image layout transitions. writesOfLayout picks the accesses an image's earlier use in a
 * layout may have made, and transitionAccessMasks pairs them with the accesses the new layout
 * allows. imageBarrier packs both masks into a barrier that ignores queue families, and
 * transitionImageLayoutRange records that barrier into a command buffer.
 */
#include "vulkan/VulkanUtil.h"

namespace vkutil
{

namespace
{

// Layouts not listed, such as UNDEFINED, TRANSFER_SRC_OPTIMAL or SHADER_READ_ONLY_OPTIMAL, give 0,
// so no earlier access is made visible for them.
VkAccessFlags writesOfLayout(VkImageLayout layout)
{
    switch (layout)
    {
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
        // The colour attachment source includes the read bit as well as the write bit.
        return VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL:
        return VK_ACCESS_TRANSFER_WRITE_BIT;
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
        return VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    case VK_IMAGE_LAYOUT_GENERAL:
        return VK_ACCESS_MEMORY_WRITE_BIT;
    default:
        return 0;
    }
}

} // namespace

AccessMasks transitionAccessMasks(VkImageLayout oldLayout, VkImageLayout newLayout)
{
    VkAccessFlags byOld = writesOfLayout(oldLayout);
    switch (newLayout)
    {
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL:
        return {byOld, VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT};
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL:
        if (oldLayout == VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL)
            return {byOld, VK_ACCESS_TRANSFER_READ_BIT};
        // Any old layout other than colour attachment still gets the colour attachment write bit,
        // so old UNDEFINED gives src COLOR_ATTACHMENT_WRITE and dst TRANSFER_READ.
        return {VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | byOld, VK_ACCESS_TRANSFER_READ_BIT};
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
        return {byOld, VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT};
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
        return {byOld, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT};
    case VK_IMAGE_LAYOUT_PRESENT_SRC_KHR:
        // Transfer write is always added to the source, so old TRANSFER_DST_OPTIMAL gives src
        // TRANSFER_WRITE and dst HOST_READ.
        return {byOld | VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_HOST_READ_BIT};
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL:
        return {byOld, VK_ACCESS_INPUT_ATTACHMENT_READ_BIT | VK_ACCESS_SHADER_READ_BIT};
    default:
        // An unlisted new layout gets no destination access.
        return {byOld, 0};
    }
}

VkImageMemoryBarrier imageBarrier(VkImage image, const VkImageSubresourceRange& range,
                                  VkImageLayout oldLayout, VkImageLayout newLayout, AccessMasks access)
{
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = access.src;
    barrier.dstAccessMask = access.dst;
    barrier.oldLayout = oldLayout;
    barrier.newLayout = newLayout;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = range;
    return barrier;
}

void transitionImageLayoutRange(VkCommandBuffer* commandBuffer, VkImage image, uint32_t aspectMask,
                                VkImageLayout oldLayout, VkImageLayout newLayout, uint32_t levelCount,
                                uint32_t layerCount)
{
    // The range always starts at mip 0 and layer 0.
    VkImageMemoryBarrier barrier = imageBarrier(image, {aspectMask, 0, levelCount, 0, layerCount}, oldLayout,
                                                newLayout, transitionAccessMasks(oldLayout, newLayout));
    // ALL_COMMANDS on both sides makes the barrier wait for all earlier work and block all later
    // work. The pointer must be non-null and must point to a command buffer that is recording.
    vkCmdPipelineBarrier(*commandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                         VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

void transitionImageLayout(VkCommandBuffer* commandBuffer, VkImage image, uint32_t aspectMask,
                           VkImageLayout oldLayout, VkImageLayout newLayout)
{
    // Covers only mip 0 and layer 0.
    transitionImageLayoutRange(commandBuffer, image, aspectMask, oldLayout, newLayout, 1, 1);
}

} // namespace vkutil
