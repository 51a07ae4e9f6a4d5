/*
 * Small choice helpers for swapchain, depth, queue and memory setup. Each one takes what the
 * surface or device reported and returns a pick, falling back when the preferred option is absent.
 */
#include "vulkan/VulkanSelection.h"

#include <algorithm>

namespace vkutil
{

// Maps the three 8-bit sRGB formats to the UNORM format with the same layout; any other format
// comes back unchanged.
VkFormat unormTwin(VkFormat format)
{
    switch (format)
    {
    case VK_FORMAT_R8G8B8A8_SRGB:
        return VK_FORMAT_R8G8B8A8_UNORM;
    case VK_FORMAT_B8G8R8A8_SRGB:
        return VK_FORMAT_B8G8R8A8_UNORM;
    case VK_FORMAT_A8B8G8R8_SRGB_PACK32:
        return VK_FORMAT_A8B8G8R8_UNORM_PACK32;
    default:
        return format;
    }
}

bool copyKeepsColours(VkFormat source, VkFormat destination)
{
    // Two formats match when they differ only in sRGB encoding: B8G8R8A8_SRGB and B8G8R8A8_UNORM
    // both map to B8G8R8A8_UNORM, so their texel bytes share a layout.
    return unormTwin(source) == unormTwin(destination);
}

VkFormat chooseSurfaceFormat(const std::vector<VkSurfaceFormatKHR>& formats)
{
    // An empty list yields UNDEFINED.
    if (formats.empty())
        return VK_FORMAT_UNDEFINED;
    bool bgraSeen = false;
    VkFormat chosen = VK_FORMAT_UNDEFINED;
    for (const VkSurfaceFormatKHR& format : formats)
    {
        if (format.format == VK_FORMAT_R8G8B8A8_SRGB)
        {
            chosen = VK_FORMAT_R8G8B8A8_SRGB;
            break;
        }
        if (format.format == VK_FORMAT_B8G8R8A8_SRGB)
            bgraSeen = true;
    }
    // The preference is RGBA sRGB anywhere in the list, then BGRA sRGB, then whatever the surface
    // lists first.
    if (chosen == VK_FORMAT_UNDEFINED)
        chosen = bgraSeen ? VK_FORMAT_B8G8R8A8_SRGB : formats.front().format;
    // An _SRGB swapchain format is the pipelines' final colour format too: their last passes write
    // linear colour and the format encodes it, as the OpenGL back end's sRGB framebuffer does.
    return chosen;
}

VkPresentModeKHR choosePresentMode(bool noVsync, const std::vector<VkPresentModeKHR>& modes)
{
    // Without vsync, the first immediate or mailbox mode wins in list order; FIFO is the fallback
    // because every Vulkan surface must support it.
    if (noVsync)
    {
        for (VkPresentModeKHR mode : modes)
        {
            if (mode == VK_PRESENT_MODE_IMMEDIATE_KHR || mode == VK_PRESENT_MODE_MAILBOX_KHR)
                return mode;
        }
    }
    return VK_PRESENT_MODE_FIFO_KHR;
}

uint32_t chooseSwapchainImageCount(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t framesInFlight)
{
    // With a minimum of 2 and 3 frames in flight, 5 images are requested and cut to the maximum if
    // the surface has one; a maxImageCount of 0 means no upper limit.
    uint32_t count = capabilities.minImageCount + framesInFlight;
    if (capabilities.maxImageCount != 0)
        count = std::min(count, capabilities.maxImageCount);
    return count;
}

VkExtent2D chooseSwapchainExtent(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t width,
                                 uint32_t height)
{
    // A currentExtent width of 0xFFFFFFFF means the surface size follows the swapchain, so the
    // requested size is used.
    if (capabilities.currentExtent.width == 0xFFFFFFFFu)
        return {width, height};
    return capabilities.currentExtent;
}

VkSurfaceTransformFlagBitsKHR chooseSwapchainTransform(const VkSurfaceCapabilitiesKHR& capabilities)
{
    // Identity is preferred whenever it is supported, so the rendered image needs no pre-rotation.
    if (capabilities.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR)
        return VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    return capabilities.currentTransform;
}

VkFormat chooseDepthFormat(VkFormatFeatureFlags d32OptimalTilingFeatures)
{
    // D32_SFLOAT is chosen when it works as an optimally tiled depth attachment, otherwise 24-bit
    // depth packed into 32 bits.
    if (d32OptimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)
        return VK_FORMAT_D32_SFLOAT;
    return VK_FORMAT_X8_D24_UNORM_PACK32;
}

std::optional<uint32_t> chooseQueueFamily(const std::vector<VkQueueFamilyProperties>& families,
                                          const std::vector<VkBool32>& canPresent)
{
    for (uint32_t i = 0; i < families.size(); ++i)
    {
        // A family qualifies only if it both draws and presents; a canPresent list shorter than
        // families counts as not presenting.
        bool presents = i < canPresent.size() && canPresent[i] == VK_TRUE;
        if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) && presents)
            return i;
    }
    return std::nullopt;
}

std::optional<uint32_t> findMemoryTypeIndex(const VkPhysicalDeviceMemoryProperties& memory, uint32_t typeBits,
                                            VkMemoryPropertyFlags requiredFlags)
{
    // typeBits has one bit per memory type, so at most 32 types are checked. The first allowed
    // type holding all required flags is returned; with flags 0, that is simply the first allowed
    // type.
    for (uint32_t i = 0; i < memory.memoryTypeCount && i < 32; ++i)
    {
        bool allowed = (typeBits >> i) & 1u;
        if (allowed && (memory.memoryTypes[i].propertyFlags & requiredFlags) == requiredFlags)
            return i;
    }
    return std::nullopt;
}

} // namespace vkutil
