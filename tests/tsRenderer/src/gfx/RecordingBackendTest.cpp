// The recording back end is what every engine test runs on: its buffers, frames and caller-error
// checks must behave like a device would.

#include "support/gfx_recording/RecordingBackend.h"

#include <cstring>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>

namespace
{

using gfxtest::RecordingBackend;

// A 100-byte per-frame buffer gets slices of 256 bytes, one for each frame in flight. Three frames
// give 3 × 256 = 768 bytes.
TEST(RecordingBackend, PerFrameBufferHasOneAlignedSlicePerFrame)
{
    RecordingBackend backend;
    gfx::Device* dev = backend.device();
    gfx::Buffer* buffer = gfx::createBuffer(dev, gfx::BufferUsage::PerFrame | gfx::BufferUsage::Uniform, 100);
    // Binds memory to the one buffer, with no images, so getFrameData has bytes to point into.
    gfx::MemoryBlock* memory = gfx::allocateMemory(dev, 1, &buffer, 0, nullptr);

    auto* first = static_cast<uint8_t*>(gfx::getFrameData(dev, buffer));
    backend.beginFrame();
    auto* second = static_cast<uint8_t*>(gfx::getFrameData(dev, buffer));
    // One beginFrame moves the pointer one slice forward, from offset 0 to 256.
    EXPECT_EQ(second - first, 256);
    EXPECT_EQ(buffer->bytes.size(), 3u * 256u);
    // After every frame in flight has been used the first slice comes back.
    backend.beginFrame();
    backend.beginFrame();
    // The third beginFrame wraps the frame index from 2 back to 0, so the pointer is the first
    // slice again.
    EXPECT_EQ(gfx::getFrameData(dev, buffer), first);

    gfx::freeMemory(dev, memory);
    gfx::destroyBuffer(dev, buffer);
}

TEST(RecordingBackend, IndirectInstanceCountsAreFiveWordsApart)
{
    RecordingBackend backend;
    gfx::Device* dev = backend.device();
    gfx::IndirectDrawBuffer* buffer = gfx::createIndirectDrawBuffer(dev, 3);
    // counts points at the instanceCount word of record 0. Adding the stride of 5 words reaches
    // the same word in the next record.
    uint32_t* counts = gfx::getIndirectInstanceCounts(dev, buffer);
    ASSERT_EQ(gfx::getIndirectDrawStride(), 5u);
    for (uint32_t i = 0; i < 3; ++i)
        counts[i * gfx::getIndirectDrawStride()] = 10 + i;
    for (uint32_t i = 0; i < 3; ++i)
    {
        gfx::IndirectDrawRecord record;
        // Each record is read back from the raw bytes at i × sizeof record. This matches the
        // writes only if a record is exactly five 32-bit words long.
        std::memcpy(&record, buffer->bytes.data() + i * sizeof record, sizeof record);
        EXPECT_EQ(record.instanceCount, 10 + i);
    }
    gfx::destroyIndirectDrawBuffer(dev, buffer);
}

TEST(RecordingBackend, ReleasedDescriptorSetIsReusableOnlyAfterTheFramesInFlight)
{
    RecordingBackend backend;
    gfx::Device* dev = backend.device();
    const gfx::DescriptorBinding binding{gfx::DescriptorType::UniformBuffer, gfx::ShaderStage::Vertex, 1, 0,
                                         0};
    gfx::DescriptorSetLayout* layout = gfx::createDescriptorSetLayout(dev, 1, &binding);
    const uint64_t count = 1;
    gfx::DescriptorPool* pool = gfx::createDescriptorPool(dev, 1, &count, &layout);
    gfx::DescriptorSet* set = nullptr;
    gfx::allocateDescriptorSets(dev, pool, layout, 1, &set);

    // A set that has just been allocated counts as in use.
    EXPECT_FALSE(gfx::isDescriptorSetReusable(dev, set)); // never released: in use
    for (int i = 0; i < 10; ++i)
        backend.beginFrame();
    // Released when the frame counter is 10.
    gfx::releaseDescriptorSet(dev, set);
    EXPECT_FALSE(gfx::isDescriptorSetReusable(dev, set));
    // Four more frames, to counter 14, are not yet enough.
    for (int i = 0; i < 4; ++i)
        backend.beginFrame();
    EXPECT_FALSE(gfx::isDescriptorSetReusable(dev, set)); // released at 10, counter 14
    backend.beginFrame();
    EXPECT_TRUE(gfx::isDescriptorSetReusable(dev, set)); // counter 15

    gfx::destroyDescriptorPool(dev, pool);
    gfx::destroyDescriptorSetLayout(dev, layout);
}

// Each caller error is reported as a test failure naming the mistake.
void destroyTwice()
{
    // Each case builds its own backend, so its objects, leaks and errors stay within that one run.
    RecordingBackend backend;
    gfx::Buffer* buffer = gfx::createBuffer(backend.device(), gfx::BufferUsage::Storage, 16);
    gfx::destroyBuffer(backend.device(), buffer);
    // The second destroy of the same pointer is reported as "is not a live object".
    gfx::destroyBuffer(backend.device(), buffer);
}

void destroyUnknown()
{
    RecordingBackend backend;
    int stranger = 0;
    // The address of a local int was never created by the device, and it is reported the same way.
    gfx::destroySampler(backend.device(), reinterpret_cast<gfx::Sampler*>(&stranger));
}

void uploadWithoutMemory()
{
    RecordingBackend backend;
    gfx::Buffer* buffer = gfx::createBuffer(backend.device(), gfx::BufferUsage::TransferDst, 16);
    const uint32_t data[4] = {};
    // The upload comes before any allocateMemory call for this buffer.
    gfx::uploadBuffer(backend.device(), buffer, 0, sizeof data, data);
    gfx::destroyBuffer(backend.device(), buffer);
}

void writePastTheEnd()
{
    RecordingBackend backend;
    gfx::Device* dev = backend.device();
    gfx::Buffer* buffer = gfx::createBuffer(dev, gfx::BufferUsage::TransferDst, 16);
    gfx::MemoryBlock* memory = gfx::allocateMemory(dev, 1, &buffer, 0, nullptr);
    const uint8_t data[8] = {};
    // Offset 12 plus 8 bytes ends at 20, past the 16-byte buffer.
    gfx::updateBuffer(dev, buffer, 12, sizeof data, data);
    gfx::freeMemory(dev, memory);
    gfx::destroyBuffer(dev, buffer);
}

void uploadAfterMemoryFreed()
{
    RecordingBackend backend;
    gfx::Device* dev = backend.device();
    gfx::Buffer* buffer = gfx::createBuffer(dev, gfx::BufferUsage::TransferDst, 16);
    gfx::MemoryBlock* memory = gfx::allocateMemory(dev, 1, &buffer, 0, nullptr);
    gfx::freeMemory(dev, memory);
    const uint8_t data[4] = {};
    // The buffer's memory was freed just above, so this upload writes into freed memory.
    gfx::uploadBuffer(dev, buffer, 0, sizeof data, data);
    gfx::destroyBuffer(dev, buffer);
}

void writeBindingTheLayoutLacks()
{
    RecordingBackend backend;
    gfx::Device* dev = backend.device();
    const gfx::DescriptorBinding binding{gfx::DescriptorType::CombinedImageSampler,
                                         gfx::ShaderStage::Fragment, 1, 2, 0};
    gfx::DescriptorSetLayout* layout = gfx::createDescriptorSetLayout(dev, 1, &binding);
    const uint64_t count = 1;
    gfx::DescriptorPool* pool = gfx::createDescriptorPool(dev, 1, &count, &layout);
    gfx::DescriptorSet* set = nullptr;
    gfx::allocateDescriptorSets(dev, pool, layout, 1, &set);
    gfx::DescriptorWrite write{};
    write.count = 1;
    // The write targets binding 3, which the layout does not declare.
    write.binding = 3;
    gfx::updateDescriptorSets(dev, set, 1, &write);
    gfx::destroyDescriptorPool(dev, pool);
    gfx::destroyDescriptorSetLayout(dev, layout);
}

void leakImage()
{
    RecordingBackend backend;
    // The image is never destroyed, so the failure comes when the backend is torn down at the end
    // of the function.
    gfx::createImage(backend.device(), gfx::ImageKind::Image2D, gfx::ImageUsage::Sampled, 3, 4, 4, 1, 1, 1);
}

void leakRenderGraph()
{
    RecordingBackend backend;
    // The graph is never destroyed. This leak is reported the same way, naming a render graph.
    gfx::createRenderGraph(backend.queue(), 0);
}

void compileWithUnconnectedInput()
{
    RecordingBackend backend;
    gfx::RenderGraph* graph = gfx::createRenderGraph(backend.queue(), 0);
    const gfx::InputSlotDesc input{gfx::SlotKind::SampledImage, gfx::ShaderStage::Fragment,
                                   gfx::AccessKind::Read};
    // The pass has one colour attachment at slot 0, so its single input is slot 1. It is left
    // unconnected, which makes the compile fail naming that slot.
    gfx::createGraphicsPass(gfx::createStage(graph),
                            gfx::GraphicsPassDesc{1, {gfx::PixelFormat::R8Unorm}, 4, 4}, 1, &input, 0,
                            nullptr);
    gfx::compileRenderGraph(graph);
    gfx::destroyRenderGraph(backend.queue(), graph);
}

void destroyGraphStillSet()
{
    RecordingBackend backend;
    gfx::RenderGraph* graph = gfx::createRenderGraph(backend.queue(), 0);
    gfx::setRenderGraph(backend.queue(), graph);
    // Destroys the graph while the queue still holds it.
    gfx::destroyRenderGraph(backend.queue(), graph);
}

void runUncompiledGraph()
{
    RecordingBackend backend;
    gfx::RenderGraph* graph = gfx::createRenderGraph(backend.queue(), 0);
    gfx::setRenderGraph(backend.queue(), graph);
    // stepFrame runs the graph set on the queue, which was never compiled.
    backend.stepFrame();
    gfx::setRenderGraph(backend.queue(), nullptr);
    gfx::destroyRenderGraph(backend.queue(), graph);
}

void executeUnendedRecording()
{
    RecordingBackend backend;
    gfx::RenderGraph* graph = gfx::createRenderGraph(backend.queue(), 0);
    gfx::GraphicsPass* pass = gfx::createGraphicsPass(
        gfx::createStage(graph), gfx::GraphicsPassDesc{1, {gfx::PixelFormat::R8Unorm}, 4, 4}, 0, nullptr, 0,
        nullptr);
    gfx::compileRenderGraph(graph);
    // Executes the list straight from beginRecording, without calling endRecording.
    gfx::executeRecording(pass, gfx::beginRecording(pass));
    gfx::destroyRenderGraph(backend.queue(), graph);
}

TEST(RecordingBackend, CallerErrorsBecomeTestFailures)
{
    const struct
    {
        // Builds its own scenario and triggers exactly one caller error.
        void (*run)();
        const char* message;
    } cases[] = {
        {destroyTwice, "is not a live object"},
        {destroyUnknown, "is not a live object"},
        {uploadWithoutMemory, "has no memory bound yet"},
        {writePastTheEnd, "runs past the end"},
        {uploadAfterMemoryFreed, "used after its memory was freed"},
        {writeBindingTheLayoutLacks, "binding 3 is not in the layout"},
        {leakImage, "image"},
        {leakRenderGraph, "render graph"},
        {compileWithUnconnectedInput, "input slot 1 of a node of type 0 is not connected"},
        {destroyGraphStillSet, "is still set on the queue"},
        {runUncompiledGraph, "which is not compiled"},
        {executeUnendedRecording, "has not ended"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // EXPECT_NONFATAL_FAILURE passes only if run() raises exactly one nonfatal failure whose
        // message contains the given text.
        EXPECT_NONFATAL_FAILURE(c.run(), c.message);
    }
}

// A frame on the recording back end: the stage callback records a draw each frame, the pass keeps
// what was executed, and a per-frame buffer's dynamic offset moves to the frame slot's slice.
struct DrawScene
{
    // The backend comes first, so the dev and graph initialisers below can use it.
    RecordingBackend backend;
    gfx::Device* dev = backend.device();
    gfx::RenderGraph* graph = gfx::createRenderGraph(backend.queue(), 0);
    gfx::GraphicsPass* pass = nullptr;
    gfx::GraphicsPipeline* pipeline = nullptr;
    gfx::DescriptorSetLayout* layout = nullptr;
    gfx::DescriptorPool* pool = nullptr;
    gfx::DescriptorSet* set = nullptr;
    gfx::Buffer* buffers[3] = {};
    gfx::MemoryBlock* memory = nullptr;
    // An external node with one slot that receives the pass's colour output and asks for
    // TransferSrc usage on it.
    gfx::ExternalTarget target;
    uint32_t callbacks = 0;

    DrawScene()
    {
        // The graph is set on the queue, so each stepFrame runs it.
        gfx::setRenderGraph(backend.queue(), graph);
        target.setSlotCount(1);
        target.addSlotUsage(0, gfx::ImageUsage::TransferSrc);
        gfx::addNode(graph, &target);
        gfx::Stage* stage = gfx::createStage(graph);
        // Each frame calls record with this scene as its user data.
        gfx::setStageCallback(stage, &DrawScene::record, this);
        // Two attachments, a colour one and a run-time-chosen depth one, at 64×32.
        const gfx::GraphicsPassDesc desc{
            2, {gfx::PixelFormat::R8G8B8A8Unorm, gfx::PixelFormat::Depth}, 64, 32};
        pass = gfx::createGraphicsPass(stage, desc, 0, nullptr, 0, nullptr);
        target.setInput(0, gfx::getOutputAttachment(pass, 0));
        EXPECT_TRUE(gfx::compileRenderGraph(graph));

        const gfx::DescriptorBinding binding{gfx::DescriptorType::UniformBufferDynamic,
                                             gfx::ShaderStage::Vertex, 1, 0, 0};
        layout = gfx::createDescriptorSetLayout(dev, 1, &binding);
        const uint64_t count = 1;
        pool = gfx::createDescriptorPool(dev, 1, &count, &layout);
        gfx::allocateDescriptorSets(dev, pool, layout, 1, &set);
        // The 64-byte uniform buffer is per-frame, so its dynamic offset moves with the frame
        // slot. The 48-byte vertex buffer holds four 12-byte R32G32B32Float vertices.
        buffers[0] = gfx::createBuffer(dev, gfx::BufferUsage::PerFrame | gfx::BufferUsage::Uniform, 64);
        buffers[1] = gfx::createBuffer(dev, gfx::BufferUsage::Vertex | gfx::BufferUsage::TransferDst, 48);
        buffers[2] = gfx::createBuffer(dev, gfx::BufferUsage::Index | gfx::BufferUsage::TransferDst, 12);
        // One allocation binds all three buffers.
        memory = gfx::allocateMemory(dev, 3, buffers, 0, nullptr);
        // The descriptor range of 64 bytes covers the whole uniform buffer.
        const uint64_t range = 64;
        gfx::DescriptorWrite write{};
        write.buffers = &buffers[0];
        write.count = 1;
        write.ranges = &range;
        gfx::updateDescriptorSets(dev, set, 1, &write);

        const gfx::SetLayoutRef ref{layout, 0};
        const uint32_t formats[] = {gfx::PixelFormat::R32G32B32Float};
        pipeline = gfx::createGraphicsPipeline(pass, gfx::GraphicsPipelineDesc{}, 1, &ref, gfx::ShaderPair{},
                                               gfx::VertexInputDesc{1, formats, gfx::Topology::TriangleList});
    }

    ~DrawScene()
    {
        // Waits until no frame is running before tearing down. The graph is then unset from the
        // queue, because destroying a graph that is still set is reported as an error. The
        // pipeline is destroyed before its pass's graph.
        gfx::waitIdle(backend.queue());
        gfx::setRenderGraph(backend.queue(), nullptr);
        gfx::destroyGraphicsPipeline(pass, pipeline);
        gfx::destroyRenderGraph(backend.queue(), graph);
        gfx::freeMemory(dev, memory);
        for (gfx::Buffer* buffer : buffers)
            gfx::destroyBuffer(dev, buffer);
        gfx::destroyDescriptorPool(dev, pool);
        gfx::destroyDescriptorSetLayout(dev, layout);
    }

    // Each frame, records and executes one draw of 3 indices with a dynamic offset of 0 and bumps
    // the callback count.
    static void record(void* user)
    {
        auto* scene = static_cast<DrawScene*>(user);
        ++scene->callbacks;
        gfx::CommandList* list = gfx::beginRecording(scene->pass);
        const uint32_t indexCount = 3, dynamicOffset = 0, zero = 0;
        gfx::recordDraws(scene->pipeline, list, 1, &indexCount, &scene->buffers[1], &scene->buffers[2],
                         &scene->set, &dynamicOffset, &zero, &zero);
        gfx::endRecording(scene->pass, list);
        gfx::executeRecording(scene->pass, list);
    }
};

TEST(RecordingBackend, FramesRunStageCallbacksAndKeepExecutedDraws)
{
    DrawScene scene;
    auto* pass = static_cast<gfxtest::RecordingGraphicsPass*>(scene.pass);
    for (uint32_t frame = 1; frame <= 4; ++frame)
    {
        // stepFrame advances the frame and runs the callback. executed holds just that frame's one
        // draw.
        scene.backend.stepFrame();
        ASSERT_EQ(pass->executed.size(), 1u);
        const gfxtest::RecordedCommand& draw = pass->executed[0];
        EXPECT_EQ(draw.indexCount, 3u);
        // The recorded offset of 0 comes back shifted to the frame slot's slice, so a
        // currentFrame() of 2 gives 512.
        EXPECT_EQ(draw.frameDynamicOffsets, std::vector<uint32_t>{256 * scene.backend.currentFrame()});
    }
    EXPECT_EQ(scene.callbacks, 4u);
    // The presented image carries the usage the target asked for, and the depth output depth usage.
    const gfx::RenderGraphResources& analysis =
        *static_cast<gfxtest::RecordingRenderGraph*>(scene.graph)->resources;
    // Image 0 is the pass's colour output, which has the target's TransferSrc added. Image 1 is
    // the depth output.
    EXPECT_EQ(analysis.getImage(0).usage, gfx::ImageUsage::ColorAttachment | gfx::ImageUsage::TransferSrc);
    EXPECT_EQ(analysis.getImage(1).usage, gfx::ImageUsage::DepthStencilAttachment);
    // The colour image is still needed after its last node, because the target consumes it after
    // the graph.
    EXPECT_TRUE(analysis.getImageLifetime(0).lastUseFeedsOthers);
    // The target's image takes its width from the pass that feeds it.
    EXPECT_EQ(gfx::getAttachmentImage(&scene.target, 0).width, 64u);
}

TEST(RecordingBackend, CubeUploadFillsTheSixFacesInOrder)
{
    RecordingBackend backend;
    gfx::Device* dev = backend.device();
    gfx::Image* cube =
        gfx::createImage(dev, gfx::ImageKind::Cube, gfx::ImageUsage::Sampled | gfx::ImageUsage::TransferDst,
                         gfx::PixelFormat::R8G8B8A8Unorm, 2, 2, 1, 6, 1);
    // Binds memory to no buffers and one image, the cube.
    gfx::MemoryBlock* memory = gfx::allocateMemory(dev, 0, nullptr, 1, &cube);
    std::vector<std::unique_ptr<ImageData>> faces;
    std::vector<const ImageData*> levels;
    for (uint8_t face = 0; face < 6; ++face)
    {
        // Each face is 2×2 pixels of 4 bytes, which is 16 bytes, filled with its own face index.
        const std::vector<uint8_t> pixels(16, face);
        faces.push_back(std::make_unique<ImageData>(pixels.data(), pixels.size(), 2, 2, cube->format));
        levels.push_back(faces.back().get());
    }
    // One mip level and six layers, given in face order.
    gfx::uploadImage(dev, cube, 1, 6, levels.data());
    faces.clear(); // the image keeps its own copy
    ASSERT_EQ(cube->levels.size(), 6u);
    for (uint8_t face = 0; face < 6; ++face)
        EXPECT_EQ(cube->levels[face], std::vector<uint8_t>(16, face));

    // A level whose byte count does not match its extent would be read past its end.
    const uint8_t short_[8] = {};
    // Only 8 bytes against the 2 × 2 × 4 = 16 bytes the extent and format need.
    const ImageData truncated(short_, sizeof short_, 2, 2, cube->format);
    const ImageData* one = &truncated;
    EXPECT_NONFATAL_FAILURE(gfx::uploadImage(dev, cube, 1, 1, &one),
                            "holds 8 bytes, its extent and format need 16");

    gfx::freeMemory(dev, memory);
    gfx::destroyImage(dev, cube);
}

} // namespace
