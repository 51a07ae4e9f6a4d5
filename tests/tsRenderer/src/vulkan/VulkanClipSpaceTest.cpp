/*
 * Renders a table of clip-space points through a Vulkan render graph and checks where each one
 * lands. Each position goes through ts::clipSpaceCorrection, and PointScene uploads the results as
 * a point list and draws them in one pass into a read-back target. The test reads the color
 * attachment back, saves it as a PNG, and checks each listed pixel's red and green values. It then
 * checks that the red count matches the number of drawn points. The scene's constructor builds and
 * compiles the graph before the frame, and its destructor waits for the queue before releasing
 * anything.
 */
#include "RenderGraphScene.h"
#include "scene/ClipSpaceCorrection.h"
#include "support/ClipSpacePoints.h"
#include "support/PngFile.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{

using VulkanClipSpaceTest = vktest::ValidatedTest;

// One pass that clears to black and draws the points; red marks a point, green its depth.
struct PointScene
{
    static constexpr uint32_t size = testsupport::clipSpaceImageSize;

    // The graph is wired first: the pass starts from a constant color, its output feeds the
    // read-back target, and compilation comes only after every node is connected. Buffers, shaders
    // and the pipeline are created after that.
    PointScene(vktest::TestDevice& device, gfx::ExternalTarget* target, const std::vector<Vec4>& positions)
        : device(device), queue(device.graphics->queue), count(uint32_t(positions.size()))
    {
        gfx::Device* dev = device.dev();
        // Attaching the graph to the queue makes the device's frame run it; the destructor
        // detaches it before destroying it.
        graph = gfx::createRenderGraph(queue, 0);
        gfx::setRenderGraph(queue, graph);
        gfx::Stage* stage = gfx::createStage(graph);
        const gfx::GraphicsPassDesc desc{1, {gfx::PixelFormat::R8G8B8A8Unorm}, size, size};
        pass = gfx::createGraphicsPass(stage, desc, 0, nullptr, 0, nullptr);
        // Opaque black (0, 0, 0, 1) is the pass's starting image, so every pixel that no point
        // touches reads as red 0.
        gfx::setInputAttachment(pass, 0, gfx::createConstantColor(graph, 0, 0, 0, 1));
        gfx::setStageCallback(stage, &PointScene::record, this);
        gfx::addNode(graph, target);
        gfx::setInputAttachment(target, 0, gfx::getOutputAttachment(pass, 0));
        compiled = gfx::compileRenderGraph(graph);

        // Identity indices 0..count-1 draw each position once, in table order.
        std::vector<uint32_t> indices(count);
        for (uint32_t i = 0; i < count; ++i)
            indices[i] = i;
        buffers[0] =
            gfx::createBuffer(dev, gfx::BufferUsage::Index | gfx::BufferUsage::TransferDst, count * 4ull);
        buffers[1] = gfx::createBuffer(dev, gfx::BufferUsage::Vertex | gfx::BufferUsage::TransferDst,
                                       count * sizeof(Vec4));
        // Both buffers share one memory block, which must exist before the uploads and is freed
        // only after both buffers are destroyed.
        memory = gfx::allocateMemory(dev, 2, buffers, 0, nullptr);
        gfx::uploadBuffer(dev, buffers[0], 0, count * 4ull, indices.data());
        gfx::uploadBuffer(dev, buffers[1], 0, count * sizeof(Vec4), positions.data());

        std::vector<uint32_t> code = vktest::readSpirv("points.vert.spv");
        // createShaderModule takes a size in bytes, so the SPIR-V word count is multiplied by
        // four.
        shaders[0] = gfx::createShaderModule(dev, code.size() * 4, code.data());
        code = vktest::readSpirv("points.frag.spv");
        shaders[1] = gfx::createShaderModule(dev, code.size() * 4, code.data());

        const uint32_t format = gfx::PixelFormat::R32G32B32A32Float;
        // One four-float attribute per vertex, matching the Vec4 positions, drawn as a point list.
        const gfx::VertexInputDesc vertexInput{1, &format, gfx::Topology::PointList};
        pipeline = vktest::makeTestPipeline(pass, {shaders[0], shaders[1]}, size, size, size, 0, nullptr,
                                            vertexInput);
    }

    ~PointScene()
    {
        gfx::Device* dev = device.dev();
        // Waiting for the queue first means the pipeline, graph, buffers and memory are no longer
        // in use by submitted work when they are released.
        gfx::waitIdle(queue);
        gfx::destroyGraphicsPipeline(pass, pipeline);
        gfx::setRenderGraph(queue, nullptr);
        gfx::destroyRenderGraph(queue, graph);
        for (gfx::ShaderModule* module : shaders)
            gfx::destroyShaderModule(dev, module);
        for (gfx::Buffer* buffer : buffers)
            gfx::destroyBuffer(dev, buffer);
        gfx::freeMemory(dev, memory);
    }

    // Stage callback: user is the PointScene registered in the constructor. It records one draw of
    // count indices from the vertex and index buffers.
    static void record(void* user)
    {
        auto* self = static_cast<PointScene*>(user);
        gfx::CommandList* list = gfx::beginRecording(self->pass);
        gfx::recordDraws(self->pipeline, list, 1, &self->count, &self->buffers[1], &self->buffers[0], nullptr,
                         nullptr, nullptr, nullptr);
        gfx::endRecording(self->pass, list);
        gfx::executeRecording(self->pass, list);
    }

    vktest::TestDevice& device;
    gfx::Queue* queue;
    uint32_t count;
    gfx::RenderGraph* graph = nullptr;
    gfx::GraphicsPass* pass = nullptr;
    gfx::GraphicsPipeline* pipeline = nullptr;
    gfx::Buffer* buffers[2] = {};
    gfx::MemoryBlock* memory = nullptr;
    gfx::ShaderModule* shaders[2] = {};
    // Result of compileRenderGraph; the test stops before rendering if it is false.
    bool compiled = false;
};

} // namespace

// The points of the shared table, corrected by ts::clipSpaceCorrection, land on their pixels with
// their depths; the OpenGL back end's device test holds its frame to the same table.
TEST_F(VulkanClipSpaceTest, ClipSpacePointsLandOnTheirPixels)
{
    vktest::TestDevice device;
    ASSERT_TRUE(device.open());
    const std::vector<testsupport::ClipSpacePoint> points = testsupport::clipSpacePoints();
    std::vector<Vec4> corrected;
    for (const testsupport::ClipSpacePoint& point : points)
        corrected.push_back(math::transform(ts::clipSpaceCorrection(), point.position));
    vktest::ReadBackTarget readBack;
    PointScene scene(device, &readBack.target, corrected);
    ASSERT_TRUE(scene.compiled);
    device.frame();
    const std::vector<uint8_t> pixels = vktest::readColorAttachment(
        device, gfx::getAttachmentImage(scene.pass, 0).view, PointScene::size, PointScene::size);
    // The image is written next to the build output to allow inspection; the pixel checks below do
    // not depend on the file.
    const std::filesystem::path folder = std::filesystem::path(CORVANE_BINARY_DIR) / "tests" / "vulkan";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(testsupport::writePng((folder / "clip-space-points.png").string(), PointScene::size,
                                      PointScene::size, pixels));

    size_t drawn = 0;
    for (const testsupport::ClipSpacePoint& point : points)
    {
        SCOPED_TRACE("point at column " + std::to_string(point.column) + ", row " +
                     std::to_string(point.row));
        const std::vector<uint8_t> pixel = vktest::pixelAt(pixels, PointScene::size, point.column, point.row);
        // A point that should not be drawn must leave red at 0.
        EXPECT_EQ(pixel[0], point.drawn ? 255 : 0);
        if (point.drawn)
        {
            // The green channel holds depth in 0..1 scaled to 0..255, with one step of tolerance
            // for rounding.
            EXPECT_NEAR(pixel[1], point.depth * 255.0f, 1.0f);
            ++drawn;
        }
    }
    size_t red = 0;
    // Pixels are four bytes each with red first, so this counts every fully red pixel in the
    // image. Matching the drawn count rules out stray pixels and drawn points that share a pixel.
    for (size_t i = 0; i < pixels.size(); i += 4)
        red += pixels[i] == 255;
    EXPECT_EQ(red, drawn);
}
