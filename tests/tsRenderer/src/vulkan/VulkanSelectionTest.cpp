/*
 * Runs table-driven checks of the Vulkan back end's pure selection helpers. These cover surface
 * format, present mode, swapchain image count, extent and transform, depth format, queue family,
 * memory type and a layout transition's access masks, plus whether a byte copy between two formats
 * keeps colours. Each test feeds hand-built lists or capability structs to one helper and compares
 * its answer with the expected choice, so no instance or device is created. The memory-type test
 * fills in a default-constructed VulkanContext's memory properties by hand.
 */
#include "vulkan/VulkanSelection.h"

#include "vulkan/VulkanContext.h"
#include "vulkan/VulkanUtil.h"

#include <gtest/gtest.h>

namespace
{

// Gives every entry the sRGB non-linear colour space, so offered entries differ only in format.
std::vector<VkSurfaceFormatKHR> formats(std::initializer_list<VkFormat> list)
{
    std::vector<VkSurfaceFormatKHR> out;
    for (VkFormat format : list)
        out.push_back({format, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR});
    return out;
}

// The swapchain format is the pipelines' final colour format: an sRGB one encodes their linear
// output, as the OpenGL back end's sRGB framebuffer does.
TEST(VulkanSelection, SurfaceFormatPrefersRgbaThenBgraSrgbElseTheFirstOffered)
{
    const struct
    {
        std::vector<VkSurfaceFormatKHR> offered;
        VkFormat chosen;
    } cases[] = {
        {formats({VK_FORMAT_B8G8R8A8_SRGB, VK_FORMAT_R8G8B8A8_SRGB}), VK_FORMAT_R8G8B8A8_SRGB},
        {formats({VK_FORMAT_B8G8R8A8_SRGB, VK_FORMAT_B8G8R8A8_UNORM}), VK_FORMAT_B8G8R8A8_SRGB},
        {formats({VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_B8G8R8A8_SRGB}), VK_FORMAT_B8G8R8A8_SRGB},
        {formats({VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_SRGB}),
         VK_FORMAT_R8G8B8A8_SRGB},
        {formats({VK_FORMAT_B8G8R8A8_UNORM}), VK_FORMAT_B8G8R8A8_UNORM},
        {formats({VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_FORMAT_B8G8R8A8_UNORM}),
         VK_FORMAT_A2B10G10R10_UNORM_PACK32},
        {formats({}), VK_FORMAT_UNDEFINED},
    };
    // The case index is printed, since the rows have no names.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(vkutil::chooseSurfaceFormat(cases[i].offered), cases[i].chosen) << "case " << i;
}

// A byte copy keeps the colours only between formats of one channel order; the sRGB flag of the
// swapchain does not change the bytes a copy writes.
TEST(VulkanSelection, ByteCopyKeepsColoursOnlyInTheSameChannelOrder)
{
    const struct
    {
        VkFormat source, destination;
        bool keeps;
    } cases[] = {
        {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM, true},
        {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_SRGB, true},
        {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_B8G8R8A8_SRGB, true},
        {VK_FORMAT_A8B8G8R8_UNORM_PACK32, VK_FORMAT_A8B8G8R8_SRGB_PACK32, true},
        {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM, false},
        {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_B8G8R8A8_SRGB, false},
        {VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_B8G8R8A8_SRGB, false},
        {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_A2B10G10R10_UNORM_PACK32, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vkutil::copyKeepsColours(c.source, c.destination), c.keeps)
            << c.source << " -> " << c.destination;
    // unormTwin drops the sRGB flag. A format without an sRGB form, such as a float one, comes
    // back unchanged.
    EXPECT_EQ(vkutil::unormTwin(VK_FORMAT_B8G8R8A8_SRGB), VK_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(vkutil::unormTwin(VK_FORMAT_R16G16B16A16_SFLOAT), VK_FORMAT_R16G16B16A16_SFLOAT);
}

TEST(VulkanSelection, PresentModeIsFifoUnlessVsyncIsOffAndAFasterModeIsOffered)
{
    using Modes = std::vector<VkPresentModeKHR>;
    // With vsync off, the first of mailbox or immediate in the order offered is chosen:
    // {IMMEDIATE, MAILBOX} gives IMMEDIATE. FIFO relaxed does not count, so FIFO remains the
    // answer then, and also for an empty list. With vsync on, FIFO is chosen whatever is offered.
    const struct
    {
        bool noVsync;
        Modes offered;
        VkPresentModeKHR chosen;
    } cases[] = {
        {true,
         {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR},
         VK_PRESENT_MODE_MAILBOX_KHR},
        {true, {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR}, VK_PRESENT_MODE_IMMEDIATE_KHR},
        {true, {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_FIFO_RELAXED_KHR}, VK_PRESENT_MODE_FIFO_KHR},
        {true, {}, VK_PRESENT_MODE_FIFO_KHR},
        {false, {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR}, VK_PRESENT_MODE_FIFO_KHR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vkutil::choosePresentMode(c.noVsync, c.offered), c.chosen);
}

TEST(VulkanSelection, SwapchainImageCountAndExtent)
{
    // The expected count is minImageCount plus the 3 passed in, capped at maxImageCount when that
    // is not 0 (0 means no upper limit). So 2 + 3 = 5 uncapped, 2 + 3 is capped to 3, 1 + 3 = 4,
    // and 3 + 3 = 6 equals the cap.
    const struct
    {
        uint32_t minImages, maxImages, chosen;
    } counts[] = {{2, 0, 5}, {2, 3, 3}, {1, 8, 4}, {3, 6, 6}};
    for (const auto& c : counts)
    {
        VkSurfaceCapabilitiesKHR capabilities{};
        capabilities.minImageCount = c.minImages;
        capabilities.maxImageCount = c.maxImages;
        EXPECT_EQ(vkutil::chooseSwapchainImageCount(capabilities, 3), c.chosen)
            << c.minImages << " " << c.maxImages;
    }

    VkSurfaceCapabilitiesKHR undefinedExtent{};
    // A current extent of 0xFFFFFFFF in both dimensions means the surface leaves the size to the
    // swapchain, so the requested 640 x 360 is used. A defined current extent wins over the
    // request.
    undefinedExtent.currentExtent = {0xFFFFFFFFu, 0xFFFFFFFFu};
    VkExtent2D extent = vkutil::chooseSwapchainExtent(undefinedExtent, 640, 360);
    EXPECT_EQ(extent.width, 640u);
    EXPECT_EQ(extent.height, 360u);

    VkSurfaceCapabilitiesKHR definedExtent{};
    definedExtent.currentExtent = {800, 600};
    extent = vkutil::chooseSwapchainExtent(definedExtent, 640, 360);
    EXPECT_EQ(extent.width, 800u);
    EXPECT_EQ(extent.height, 600u);
}

TEST(VulkanSelection, TransformDepthFormatAndQueueFamily)
{
    VkSurfaceCapabilitiesKHR capabilities{};
    capabilities.supportedTransforms =
        VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR | VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR;
    capabilities.currentTransform = VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR;
    // Identity is expected whenever it is supported, even though the current transform is a
    // rotation.
    EXPECT_EQ(vkutil::chooseSwapchainTransform(capabilities), VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR);
    capabilities.supportedTransforms = VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR;
    // Without identity support the expected result is the rotation, which here is both the only
    // supported and the current transform.
    EXPECT_EQ(vkutil::chooseSwapchainTransform(capabilities), VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR);

    // D32_SFLOAT is expected when the features include depth-stencil attachment. With sampling
    // alone, X8_D24 is expected instead.
    EXPECT_EQ(vkutil::chooseDepthFormat(VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT |
                                        VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT),
              VK_FORMAT_D32_SFLOAT);
    EXPECT_EQ(vkutil::chooseDepthFormat(VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT), VK_FORMAT_X8_D24_UNORM_PACK32);

    // Every family has one queue and no timestamp bits. The second argument of chooseQueueFamily
    // gives, per family, whether it can present.
    auto family = [](VkQueueFlags flags) { return VkQueueFamilyProperties{flags, 1, 0, {1, 1, 1}}; };
    std::vector<VkQueueFamilyProperties> families = {family(VK_QUEUE_GRAPHICS_BIT),
                                                     family(VK_QUEUE_COMPUTE_BIT),
                                                     family(VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)};
    // The first graphics family cannot present: the queue comes from the one that can do both.
    EXPECT_EQ(vkutil::chooseQueueFamily(families, {VK_FALSE, VK_TRUE, VK_TRUE}), 2u);
    // When the first graphics family can present, it is chosen over later families that can as
    // well.
    EXPECT_EQ(vkutil::chooseQueueFamily(families, {VK_TRUE, VK_TRUE, VK_TRUE}), 0u);
    // Only a non-graphics family presents: nothing fits one queue.
    EXPECT_EQ(vkutil::chooseQueueFamily(families, {VK_FALSE, VK_TRUE, VK_FALSE}), std::nullopt);
}

TEST(VulkanSelection, MemoryTypeIsTheFirstAllowedTypeWithAllRequiredFlags)
{
    VulkanContext context;
    context.memoryProperties.memoryTypeCount = 3;
    context.memoryProperties.memoryTypes[0].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    context.memoryProperties.memoryTypes[1].propertyFlags =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    context.memoryProperties.memoryTypes[2].propertyFlags =
        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    const struct
    {
        uint32_t typeBits;
        uint32_t required;
        int32_t result;
        uint32_t index;
    } cases[] = {
        {0b111, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0, 0},
        {0b110, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0, 2},
        {0b111, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, 0, 1},
        {0b111, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, 0, 2},
        {0b011, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, -11, 99},
        {0, 0, -11, 99},
        // Bits past the device's type count name no type.
        {0b1000, 0, -11, 99},
    };
    for (const auto& c : cases)
    {
        // 99 is a sentinel that a failed lookup must leave untouched.
        uint32_t index = 99;
        EXPECT_EQ(VulkanContext::findMemoryType(&context, c.typeBits, c.required, &index), c.result)
            << c.typeBits;
        EXPECT_EQ(index, c.index) << c.typeBits;
    }
}

TEST(VulkanSelection, TransitionAccessMasksMakeTheOldLayoutsWritesVisible)
{
    // Each row pairs a layout change with its expected source and destination access masks.
    // UNDEFINED to GENERAL expects no access on either side. UNDEFINED to TRANSFER_SRC still
    // expects colour-attachment writes as the source.
    const struct
    {
        VkImageLayout from, to;
        VkAccessFlags src, dst;
    } cases[] = {
        {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
         VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
             VK_ACCESS_TRANSFER_WRITE_BIT,
         VK_ACCESS_HOST_READ_BIT},
        {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
         VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT},
        {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_INPUT_ATTACHMENT_READ_BIT | VK_ACCESS_SHADER_READ_BIT},
        {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
         VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT},
        {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
         VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
         VK_ACCESS_TRANSFER_READ_BIT},
        {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, 0,
         VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT},
        {VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_ACCESS_MEMORY_WRITE_BIT,
         VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT},
        {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL, 0, 0},
    };
    for (const auto& c : cases)
    {
        vkutil::AccessMasks masks = vkutil::transitionAccessMasks(c.from, c.to);
        EXPECT_EQ(masks.src, c.src) << c.from << " -> " << c.to;
        EXPECT_EQ(masks.dst, c.dst) << c.from << " -> " << c.to;
    }
}

} // namespace
