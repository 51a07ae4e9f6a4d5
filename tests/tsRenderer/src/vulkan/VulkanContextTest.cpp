/*
 * Starts the global Vulkan context by opening a test window and checks what it built: the window's
 * device and queue, three frames in flight with their fences and semaphores, a swapchain sized to
 * the window, and the published screen size. Closing the window must reset vulkanContext to null.
 * Start-ups made to fail with unknown extensions must log an error naming the failed step and
 * leave neither a context nor a window handle, so a new window opens right after.
 */
#include "SharedScreenSize.h"
#include "VulkanTestWindow.h"

#include <gtest/gtest.h>

namespace
{

// Registered during static initialisation so gtest sets the display up before any test runs; gtest
// owns the environment object.
const auto* const displayEnvironment = ::testing::AddGlobalTestEnvironment(new vktest::DisplayEnvironment);

using VulkanContextTest = vktest::ValidatedTest;

TEST_F(VulkanContextTest, StartsUpOnTheWindowAndShutsDownCleanly)
{
    vktest::TestWindow window;
    ASSERT_TRUE(window.open(64, 48));
    ASSERT_EQ(vulkanContext != nullptr, true);
    const VulkanContext& context = *vulkanContext;

    EXPECT_EQ(window.handle->device, context.device);
    EXPECT_EQ(window.handle->queue, context.queue);
    EXPECT_EQ(context.framesInFlight, 3u);
    EXPECT_EQ(context.frameFences.size(), 3u);
    EXPECT_EQ(context.imageAcquiredSemaphores.size(), 3u);
    EXPECT_EQ(context.renderFinishedSemaphores.size(), 3u);
    EXPECT_EQ(context.currentFrame, 0u);
    // The swapchain may hold more images than frames in flight, so only a lower bound is fixed,
    // and the image and view lists must match whatever count was chosen.
    EXPECT_GE(context.swapchainImageCount, 3u);
    EXPECT_EQ(context.swapchainImages.size(), context.swapchainImageCount);
    EXPECT_EQ(context.swapchainImageViews.size(), context.swapchainImageCount);
    EXPECT_EQ(context.width, 64u);
    EXPECT_EQ(context.height, 48u);
    ASSERT_TRUE(ts::screenSize);
    EXPECT_EQ(ts::screenSize->width, 64u);
    EXPECT_EQ(ts::screenSize->height, 48u);
    EXPECT_TRUE(context.depthFormat == VK_FORMAT_D32_SFLOAT ||
                context.depthFormat == VK_FORMAT_X8_D24_UNORM_PACK32);
    EXPECT_NE(context.surfaceFormat, VK_FORMAT_UNDEFINED);
    EXPECT_TRUE(context.queueFamilyProperties[context.queueFamilyIndex].queueFlags & VK_QUEUE_GRAPHICS_BIT);
    EXPECT_NE(context.physicalDeviceProperties.deviceName[0], '\0');

    // Every fence starts signalled, so the first wait on any frame slot returns at once.
    EXPECT_EQ(vkWaitForFences(context.device, 3, context.frameFences.data(), VK_TRUE, 0), VK_SUCCESS);

    // Seeded with 7 to detect a write: a type-bits mask of 0 admits no memory type, so the call
    // fails and must leave the index as it was.
    uint32_t index = 7;
    EXPECT_EQ(VulkanContext::findMemoryType(&context, 0, 0, &index), VK_ERROR_FORMAT_NOT_SUPPORTED);
    EXPECT_EQ(index, 7u);

    window.close();
    EXPECT_EQ(vulkanContext, nullptr);
}

TEST_F(VulkanContextTest, DestroyWithoutAHandleDoesNothing)
{
    VulkanContext::destroy(nullptr);
    EXPECT_EQ(vulkanContext, nullptr);
}

TEST_F(VulkanContextTest, FailedStartUpNamesTheStepAndLeavesNothingBehind)
{
    const struct
    {
        std::vector<const char*> instanceExtensions;
        std::vector<const char*> deviceExtensions;
        const char* step;
    } cases[] = {
        {{"VK_EXT_corvane_missing"}, {"VK_KHR_swapchain"}, "Vulkan start-up failed: instance creation"},
        {{}, {"VK_KHR_swapchain", "VK_KHR_corvane_missing"}, "Vulkan start-up failed: device creation"},
    };
    for (const auto& c : cases)
    {
        vktest::TestWindow window;
        testing::internal::CaptureStdout();
        // Each case asks for an extension no driver provides, so start-up stops at the step the
        // case names and reports it on stdout.
        EXPECT_FALSE(window.open(32, 32, c.instanceExtensions, c.deviceExtensions));
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("[ERROR] "), std::string::npos) << output;
        EXPECT_NE(output.find(c.step), std::string::npos) << output;
        EXPECT_EQ(vulkanContext, nullptr);
        EXPECT_EQ(window.handle, nullptr);
        // A second start on the same window works: the failed one released what it had made.
        window.close();
        vktest::TestWindow again;
        EXPECT_TRUE(again.open(32, 32));
    }
    // The layer rightly reports the unknown extensions; nothing else is expected from it.
    vktest::takeValidationMessages();
}

} // namespace
