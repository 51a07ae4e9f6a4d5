/*
 * Checks that VulkanCommandBufferPool reuses its recordings across resets. A pool is opened on a
 * real device, two secondary recordings and one stream recording are acquired, and the stream's
 * buffer is grown. Each later reset(0) must hand back the same objects in the same order, with the
 * stream emptied but its grown capacity kept. The cached counts must also stay at two secondaries
 * and one stream.
 */
#include "vulkan/VulkanCommandBufferPool.h"

#include "VulkanTestDevice.h"
#include "vulkan/VulkanContext.h"

#include <gtest/gtest.h>

namespace
{

using VulkanCommandBufferPoolTest = vktest::ValidatedTest;

// A frame slot's pool is reset every frames-in-flight frames; a steady frame must get back the very
// recordings of the last time, allocating neither command buffers nor streams.
TEST_F(VulkanCommandBufferPoolTest, RecordingsAreHandedOutAgainAfterEachReset)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open());
    VulkanCommandBufferPool pool;
    pool.init(device.vkDevice(), vulkanContext->queueFamilyIndex, VK_COMMAND_POOL_CREATE_TRANSIENT_BIT);

    VulkanCommandList* first = pool.acquireSecondary();
    VulkanCommandList* second = pool.acquireSecondary();
    VulkanCommandList* stream = pool.acquireStream();
    ASSERT_NE(first, second);
    ASSERT_NE(first->entries[0].commandBuffer(), VK_NULL_HANDLE);
    ASSERT_TRUE(stream->entries[0].isStream);
    // Growing past the initial capacity lets the test tell a kept buffer from a freshly allocated
    // one after a reset.
    stream->entries[0].stream()->resize(VulkanCommandBufferPool::initialStreamCapacity * 2);
    const size_t grownCapacity = stream->entries[0].stream()->capacity();

    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        pool.reset(0);
        EXPECT_EQ(pool.acquireSecondary(), first);
        EXPECT_EQ(pool.acquireSecondary(), second);
        EXPECT_EQ(pool.acquireStream(), stream);
        EXPECT_TRUE(stream->entries[0].stream()->empty());
        EXPECT_EQ(stream->entries[0].stream()->capacity(), grownCapacity);
        EXPECT_EQ(pool.cachedSecondaryCount(), 2u);
        EXPECT_EQ(pool.cachedStreamCount(), 1u);
    }
}

} // namespace
