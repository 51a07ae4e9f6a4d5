/*
 * Renders small two-pass scenes through the Vulkan render graph and reads the pixels back, and
 * checks that frames the device cannot hold are refused with a logged error. renderTwoPasses
 * builds a TwoPassScene whose output goes to a ReadBackTarget, runs a number of frames and returns
 * the read-back bytes. Tests compare those bytes across the two recording modes chosen by
 * useCommandStreams. The last two tests run no frames at all. One compiles graphs whose outputs
 * exceed the device's limits and matches the error lines printed to stdout. The other calls the
 * device's imageRefusal directly with sizes past 32 bits.
 */
#include "RenderGraphScene.h"
#include "support/GraphOutputs.h"
#include "vulkan/VulkanDevice.h"
#include "vulkan/VulkanFrameGraph.h"

#include <gtest/gtest.h>

namespace
{

using VulkanRenderGraphTest = vktest::ValidatedTest;

// Expected RGBA bytes of one pixel, in the order pixelAt returns them.
const std::vector<uint8_t> blue{0, 0, 255, 255};
const std::vector<uint8_t> red{255, 0, 0, 255};

// The ReadBackTarget lives only inside this function, so the scene is read before it returns. A
// scene that failed to compile fails the test, but the frames are still run.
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
    // Mode 0 and mode 1 render on the same device, and their results must match byte for byte.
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
        // Names the mode in any failure message from this iteration.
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

// What the device cannot give a frame (lavapipe: images of at most 4 GiB - 1 bytes, one heap of 2 GiB,
// storage bindings of 128 MiB) is named on an Error line before anything is asked beyond its limits;
// the graph does not compile. The outputs are a compute pass's, alive together.
TEST_F(VulkanRenderGraphTest, FrameTheDeviceCannotGiveDoesNotCompile)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open());
    // Each image is 16384 x 16384 and used by the compute stage. In RGBA8 one image is 16384 *
    // 16384 * 4 = 1073741824 bytes, or 1024 MiB, so the three in the last case need 3072 MiB.
    const auto storageImage = [](uint32_t format)
    { return gfxtest::imageOutput(format, 16384, 16384, gfx::ShaderStage::Compute); };
    // 256 << 20 = 268435456 bytes, twice the 134217728-byte binding limit expected in the first
    // case.
    const gfx::ResourceOutputDesc storageBuffer = gfxtest::bufferOutput(uint64_t(256) << 20);
    const gfx::ResourceOutputDesc rgba8 = storageImage(gfx::PixelFormat::R8G8B8A8Unorm);
    struct Case
    {
        const char* what;
        std::vector<gfx::ResourceOutputDesc> outputs;
        std::vector<std::string> lines;
    };
    // In the second case the size is (1 << 32) + 16 = 4294967312 bytes. The expected message
    // carries the full 64-bit size, not the 16 bytes it would truncate to.
    const std::vector<Case> cases = {
        {"a storage buffer longer than a binding reaches",
         {storageBuffer},
         {"[ERROR] The device refused the frame's buffer of 268435456 bytes: a storage binding reaches "
          "134217728 bytes at most"}},
        {"a storage buffer whose size is 16 bytes in 32 bits",
         {gfxtest::bufferOutput((uint64_t(1) << 32) + 16)},
         {"[ERROR] The device refused the frame's buffer of 4294967312 bytes: a storage binding reaches "
          "134217728 bytes at most"}},
        {"a render target larger than an image may be",
         {storageImage(gfx::PixelFormat::R32G32B32A32Float)},
         {"[ERROR] The device refused the frame's 16384x16384 render target of pixel format 53: its "
          "4294967296 bytes are more than an image of the device holds, 4294967295"}},
        {"render targets more than the heap holds",
         {rgba8, rgba8, rgba8},
         {"[ERROR] Vulkan device: 3072 MiB of memory type",
          "[ERROR] The device refused the memory of the frame's 3 render targets and 0 buffers: it could not "
          "be allocated"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh graph with one stage holding one compute pass whose outputs are
        // the case's.
        gfx::RenderGraph* graph = gfx::createRenderGraph(device.graphics->queue, 0);
        gfx::createComputePass(gfx::createStage(graph), 0, nullptr, uint32_t(c.outputs.size()),
                               c.outputs.data());
        // Stdout is captured only around compiling, so the log holds just what compiling printed.
        testing::internal::CaptureStdout();
        const bool compiled = gfx::compileRenderGraph(graph);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(compiled);
        for (const std::string& line : c.lines)
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        // The graph is destroyed even though it failed to compile.
        gfx::destroyRenderGraph(device.graphics->queue, graph);
    }
}

// An image size past 32 bits is refused as it is, not taken for the small size it wraps to.
TEST_F(VulkanRenderGraphTest, ImageSizesPast32BitsAreRefusedRatherThanWrapped)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open());
    const auto& vulkan = *static_cast<VulkanDevice*>(device.dev());
    // 4294967297 becomes 1 when cast to 32 bits, and 1 is a size the device would accept.
    constexpr uint64_t wraps = (uint64_t(1) << 32) + 1; // 1 in 32 bits
    struct Case
    {
        const char* what;
        uint32_t kind;
        uint64_t width, height, depth, layers, mips;
        bool refused;
    };
    // The first case is the in-range control. Each other case sets one dimension to wraps. Width,
    // height and depth use a 3D image; layers and levels use a 2D one.
    const Case cases[] = {
        {"the image in range", gfx::ImageKind::Image3D, 16, 16, 16, 1, 1, false},
        {"width", gfx::ImageKind::Image3D, wraps, 16, 16, 1, 1, true},
        {"height", gfx::ImageKind::Image3D, 16, wraps, 16, 1, 1, true},
        {"depth", gfx::ImageKind::Image3D, 16, 16, wraps, 1, 1, true},
        {"layers", gfx::ImageKind::Image2D, 16, 16, 1, wraps, 1, true},
        {"levels", gfx::ImageKind::Image2D, 16, 16, 1, 1, wraps, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string refusal =
            vulkan.imageRefusal(c.kind, gfx::ImageUsage::Sampled, gfx::PixelFormat::R8G8B8A8Unorm, c.width,
                                c.height, c.depth, c.layers, c.mips);
        // An empty string means the image is accepted. On a mismatch the refusal text is printed.
        EXPECT_EQ(!refusal.empty(), c.refused) << refusal;
    }
}

} // namespace
