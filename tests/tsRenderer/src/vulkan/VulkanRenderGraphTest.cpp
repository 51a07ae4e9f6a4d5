#include "RenderGraphScene.h"
#include "vulkan/VulkanFrameGraph.h"

#include <gtest/gtest.h>

namespace
{

using VulkanRenderGraphTest = vktest::ValidatedTest;

const std::vector<uint8_t> blue{0, 0, 255, 255};
const std::vector<uint8_t> red{255, 0, 0, 255};

std::vector<uint8_t> renderTwoPasses(vktest::TestDevice& device, uint32_t useCommandStreams, int frames,
                                     vktest::FirstPass firstPass = vktest::FirstPass::Draw)
{
    vktest::ReadBackTarget readBack;
    vktest::TwoPassScene scene(device, useCommandStreams, &readBack.target, gfx::PixelFormat::R8G8B8A8Unorm,
                               firstPass);
    EXPECT_TRUE(scene.compiled);
    for (int i = 0; i < frames; ++i)
        device.frame();
    return scene.readResult();
}

TEST_F(VulkanRenderGraphTest, SecondPassSamplesWhatTheFirstDrewInBothRecordingModes)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open());
    using Scene = vktest::TwoPassScene;
    std::vector<uint8_t> secondaries = renderTwoPasses(device, 0, 4);
    // The first pass drew red into its left half over blue; the second exchanged red and blue.
    EXPECT_EQ(vktest::pixelAt(secondaries, Scene::width, 2, Scene::height / 2), blue);
    EXPECT_EQ(vktest::pixelAt(secondaries, Scene::width, Scene::width - 3, Scene::height / 2), red);
    std::vector<uint8_t> streams = renderTwoPasses(device, 1, 4);
    EXPECT_EQ(streams, secondaries);
}

TEST_F(VulkanRenderGraphTest, AllFramesIndirectRecordingDrawsEveryFrameSlot)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open());
    // More frames than frames in flight, so every slot's list runs.
    const std::vector<uint8_t> direct = renderTwoPasses(device, 0, 1);
    for (uint32_t useCommandStreams : {0u, 1u})
    {
        SCOPED_TRACE(useCommandStreams);
        EXPECT_EQ(renderTwoPasses(device, useCommandStreams, 5, vktest::FirstPass::IndirectDraw), direct);
    }
}

TEST_F(VulkanRenderGraphTest, ComputePassFillsWithItsSpecialisedWorkGroupsAndTheNextPassSamplesIt)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open());
    using Scene = vktest::TwoPassScene;
    const std::vector<uint8_t> green{0, 255, 0, 255};
    for (uint32_t useCommandStreams : {0u, 1u})
    {
        SCOPED_TRACE(useCommandStreams);
        vktest::ReadBackTarget readBack;
        Scene scene(device, useCommandStreams, &readBack.target, gfx::PixelFormat::R8G8B8A8Unorm,
                    vktest::FirstPass::Compute);
        ASSERT_TRUE(scene.compiled);
        for (int i = 0; i < 4; ++i)
            device.frame();
        const std::vector<uint8_t> result = scene.readResult();
        // Work groups of 8 x 8 cover the image; the shader's own size (1 x 1) would not.
        EXPECT_EQ(vktest::pixelAt(result, Scene::width, 0, 0), green);
        EXPECT_EQ(vktest::pixelAt(result, Scene::width, Scene::width - 1, Scene::height - 1), green);
    }
}

} // namespace
