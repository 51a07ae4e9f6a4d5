#pragma once

#include <cstdint>
#include <optional>
#include <vector>
#include <vulkan/vulkan.h>

// The start-up choices, kept free of any Vulkan object so that they can be checked as tables.
namespace vkutil
{

// R8G8B8A8_SRGB when offered, else B8G8R8A8_SRGB, else the first format; UNDEFINED for an empty list.
VkFormat chooseSurfaceFormat(const std::vector<VkSurfaceFormatKHR>& formats);

// The 8-bit UNORM format with the same channel order as an 8-bit _SRGB one; any other format itself.
VkFormat unormTwin(VkFormat format);

// Whether a byte copy (vkCmdCopyImage) from one format to the other shows the colours unchanged: the
// same format, or twins that differ only in sRGB encoding. Otherwise the channels must be reordered.
bool copyKeepsColours(VkFormat source, VkFormat destination);

// FIFO, unless vertical sync is off and the list offers IMMEDIATE or MAILBOX (the first of them wins).
VkPresentModeKHR choosePresentMode(bool noVsync, const std::vector<VkPresentModeKHR>& modes);

// The surface minimum plus one image per frame in flight, lowered to the maximum when there is one.
uint32_t chooseSwapchainImageCount(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t framesInFlight);

// The surface's extent where it defines one, else the requested size.
VkExtent2D chooseSwapchainExtent(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t width,
                                 uint32_t height);

VkSurfaceTransformFlagBitsKHR chooseSwapchainTransform(const VkSurfaceCapabilitiesKHR& capabilities);

// D32_SFLOAT where it can be a depth attachment in optimal tiling, else X8_D24_UNORM_PACK32.
VkFormat chooseDepthFormat(VkFormatFeatureFlags d32OptimalTilingFeatures);

// The one queue both renders and presents: the first family with the graphics bit that can present.
std::optional<uint32_t> chooseQueueFamily(const std::vector<VkQueueFamilyProperties>& families,
                                          const std::vector<VkBool32>& canPresent);

// The first memory type allowed by typeBits whose flags hold all of requiredFlags.
std::optional<uint32_t> findMemoryTypeIndex(const VkPhysicalDeviceMemoryProperties& memory, uint32_t typeBits,
                                            VkMemoryPropertyFlags requiredFlags);

} // namespace vkutil
