#pragma once

#include <cstdint>
#include <vulkan/vulkan.h>

namespace vkutil
{

struct AccessMasks
{
    VkAccessFlags src;
    VkAccessFlags dst;
};

// Access masks of a layout transition: the destination by the new layout, the source by the old one
// (so that the writes made in the old layout are visible to whatever uses the new one).
AccessMasks transitionAccessMasks(VkImageLayout oldLayout, VkImageLayout newLayout);

// A barrier between queue-family-ignored uses of the image's range.
VkImageMemoryBarrier imageBarrier(VkImage image, const VkImageSubresourceRange& range,
                                  VkImageLayout oldLayout, VkImageLayout newLayout, AccessMasks access);

// One image barrier over mips 0..levelCount-1 and layers 0..layerCount-1, all commands to all commands.
void transitionImageLayoutRange(VkCommandBuffer* commandBuffer, VkImage image, uint32_t aspectMask,
                                VkImageLayout oldLayout, VkImageLayout newLayout, uint32_t levelCount,
                                uint32_t layerCount);
void transitionImageLayout(VkCommandBuffer* commandBuffer, VkImage image, uint32_t aspectMask,
                           VkImageLayout oldLayout, VkImageLayout newLayout);

} // namespace vkutil
