#include "opengl/GLDevice.h"

#include "GLRecordingFake.h"
#include "ImageData.h"
#include "opengl/GLFrameGraph.h"
#include "opengl/GLGraphicsContext.h"
#include "opengl/GLQueue.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

using gltest::GLRecordingFake;

namespace
{

// The buffer-data writes of the flush as (buffer bound to GL_COPY_WRITE_BUFFER, offset, bytes).
struct Write
{
    uint32_t buffer;
    uint64_t offset;
    std::vector<uint8_t> bytes;
    bool operator==(const Write&) const = default;
};

std::vector<Write>& flushedWrites()
{
    static std::vector<Write> writes;
    return writes;
}

void recordWrites()
{
    static uint32_t bound = 0;
    flushedWrites().clear();
    gl.BindBuffer = [](GLenum target, GLuint buffer)
    {
        if (target == GL_COPY_WRITE_BUFFER)
            bound = buffer;
    };
    gl.BufferSubData = [](GLenum, GLintptr offset, GLsizeiptr size, const void* data)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        flushedWrites().push_back({bound, uint64_t(offset), std::vector<uint8_t>(bytes, bytes + size)});
    };
}

struct FakeDevice
{
    GLRecordingFake fake;
    GLDevice device;
};

} // namespace

// Every staged write of a frame reaches the GPU in call order, and the address getFrameData hands out
// stays valid and is listed once however many writes follow.
TEST(GLDevice, EveryStagedWriteOfAFrameIsFlushedInOrder)
{
    FakeDevice f;
    gfx::Buffer* buffer = f.device.createBuffer(gfx::BufferUsage::Vertex, 8);
    gfx::MemoryBlock* block = f.device.allocateMemory(1, &buffer, 0, nullptr);
    recordWrites();

    auto* frame = static_cast<uint8_t*>(f.device.getFrameData(buffer));
    std::memset(frame, 7, 8);
    const uint8_t first[2] = {1, 2}, second[2] = {3, 4};
    f.device.updateBuffer(buffer, 0, 2, first);
    f.device.updateBuffer(buffer, 4, 2, second);
    EXPECT_EQ(f.device.getFrameData(buffer), frame);
    frame[7] = 9; // written after the updates: still part of this frame's copy
    f.device.flushStagedUpdates();

    const uint32_t name = buffer->name;
    EXPECT_EQ(
        flushedWrites(),
        (std::vector<Write>{{name, 0, {7, 7, 7, 7, 7, 7, 7, 9}}, {name, 0, {1, 2}}, {name, 4, {3, 4}}}));

    // Nothing stays staged; the next frame lists the frame copy again, with last frame's bytes.
    flushedWrites().clear();
    f.device.flushStagedUpdates();
    EXPECT_TRUE(flushedWrites().empty());
    f.device.endFrame();
    EXPECT_EQ(f.device.getFrameData(buffer), frame);
    f.device.flushStagedUpdates();
    EXPECT_EQ(flushedWrites(), (std::vector<Write>{{name, 0, {7, 7, 7, 7, 7, 7, 7, 9}}}));
    f.device.freeMemory(block);
    f.device.destroyBuffer(buffer);
}

// A buffer destroyed before the flush is not written; writes past a buffer's end are refused.
TEST(GLDevice, DestroyedBuffersAndWritesPastTheEndAreNotFlushed)
{
    FakeDevice f;
    gfx::Buffer* kept = f.device.createBuffer(gfx::BufferUsage::Vertex, 4);
    gfx::Buffer* dropped = f.device.createBuffer(gfx::BufferUsage::Vertex, 4);
    gfx::Buffer* both[2] = {kept, dropped};
    gfx::MemoryBlock* block = f.device.allocateMemory(2, both, 0, nullptr);
    recordWrites();
    const uint8_t bytes[4] = {1, 2, 3, 4};
    f.device.updateBuffer(dropped, 0, 4, bytes);
    f.device.updateBuffer(kept, 2, 4, bytes); // two bytes too many
    f.device.updateBuffer(kept, 0, 4, bytes);
    f.device.destroyBuffer(dropped);
    f.device.flushStagedUpdates();
    EXPECT_EQ(flushedWrites(), (std::vector<Write>{{kept->name, 0, {1, 2, 3, 4}}}));
    block->buffers.pop_back();
    f.device.freeMemory(block);
    f.device.destroyBuffer(kept);
}

// Uniform and storage buffers grow to their alignment; other usages need none.
TEST(GLDevice, BufferSizesFollowTheirAlignment)
{
    FakeDevice f; // uniform alignment 256, storage alignment 64
    struct Case
    {
        uint32_t usage;
        uint64_t size;
        uint64_t alignment;
        uint64_t created;
    } cases[] = {
        {gfx::BufferUsage::Uniform, 100, 256, 256},
        {gfx::BufferUsage::Storage, 100, 64, 128},
        {gfx::BufferUsage::Uniform | gfx::BufferUsage::Storage, 300, 256, 512},
        {gfx::BufferUsage::TransferDst, 100, 1, 100},
        {gfx::BufferUsage::Vertex, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.usage);
        EXPECT_EQ(f.device.getBufferAlignment(c.usage), c.alignment);
        gfx::Buffer* buffer = f.device.createBuffer(c.usage, c.size);
        EXPECT_EQ(buffer->size, c.created);
        f.device.destroyBuffer(buffer);
    }
}

// The ring waits on no fence in its first two frames, then on the fence of two frames before, and
// delivers a queued copy at the start of the frame after next.
TEST(GLDevice, ReadbackRingWaitsForTheFrameBeforeThePrevious)
{
    FakeDevice f;
    gfx::Buffer* source = f.device.createBuffer(gfx::BufferUsage::Storage, 64);
    gfx::MemoryBlock* block = f.device.allocateMemory(1, &source, 0, nullptr);
    f.fake.state().mappedBytes.assign(64, 0);
    f.fake.state().mappedBytes[16] = 42;
    uint8_t destination = 0;
    int delivered = 0;

    std::vector<size_t> waits;
    for (int frame = 0; frame < 4; ++frame)
    {
        f.fake.clear();
        f.device.beginFrame();
        waits.push_back(f.fake.named("glClientWaitSync").size());
        if (frame == 0)
            f.device.queueReadback(
                {[](void* user) { ++*static_cast<int*>(user); }, source, &delivered, &destination, 1, 16});
        if (frame == 2)
        {
            EXPECT_EQ(destination, 42);
            EXPECT_EQ(delivered, 1);
        }
        f.device.endFrame();
        if (frame == 0)
        {
            const auto copies = f.fake.named("glCopyBufferSubData");
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(copies[0].args[3], 16); // ring offset
        }
    }
    EXPECT_EQ(waits, (std::vector<size_t>{0, 0, 1, 1}));
    EXPECT_EQ(delivered, 1);
    f.device.freeMemory(block);
    f.device.destroyBuffer(source);
}

// Sampler filters and wrap modes from the description.
TEST(GLDevice, SamplerStateFollowsItsDescription)
{
    FakeDevice f;
    struct Case
    {
        uint32_t mipmapMode, minFilter, wrap;
        double glMin, glWrap;
    } cases[] = {
        {gfx::MipmapMode::Nearest, gfx::Filter::Linear, 7, GL_LINEAR_MIPMAP_NEAREST, GL_REPEAT},
        {gfx::MipmapMode::Linear, gfx::Filter::Nearest, 1, GL_NEAREST_MIPMAP_LINEAR, GL_MIRRORED_REPEAT},
        {gfx::MipmapMode::None, gfx::Filter::Nearest, 2, GL_NEAREST, GL_CLAMP_TO_EDGE},
        {gfx::MipmapMode::Linear, gfx::Filter::Linear, 4, GL_LINEAR_MIPMAP_LINEAR, GL_MIRROR_CLAMP_TO_EDGE},
    };
    for (const Case& c : cases)
    {
        gfx::SamplerDesc desc{};
        desc.mipmapMode = c.mipmapMode;
        desc.minFilter = c.minFilter;
        desc.addressModeU = desc.addressModeV = desc.addressModeW = c.wrap;
        f.fake.clear();
        gfx::Sampler* sampler = f.device.createSampler(desc);
        for (const auto& call : f.fake.named("glSamplerParameteri"))
        {
            if (call.args[1] == GL_TEXTURE_MIN_FILTER)
            {
                EXPECT_EQ(call.args[2], c.glMin);
            }
            if (call.args[1] == GL_TEXTURE_WRAP_S || call.args[1] == GL_TEXTURE_WRAP_R)
            {
                EXPECT_EQ(call.args[2], c.glWrap);
            }
        }
        f.device.destroySampler(sampler);
    }
}

// Levels are uploaded at the image's size halved per level; cube levels take six records each; a
// record too small for its level is refused.
TEST(GLDevice, UploadsWalkLevelsAndFaces)
{
    FakeDevice f;
    gfx::Image* image = f.device.createImage(gfx::ImageKind::Image2D, gfx::ImageUsage::Sampled,
                                             gfx::PixelFormat::R8G8B8A8Unorm, 64, 32, 1, 1, 4);
    gfx::Image* cube = f.device.createImage(gfx::ImageKind::Cube, gfx::ImageUsage::Sampled,
                                            gfx::PixelFormat::R8Unorm, 4, 4, 1, 6, 2);
    gfx::Image* images[2] = {image, cube};
    gfx::MemoryBlock* block = f.device.allocateMemory(0, nullptr, 2, images);

    std::vector<std::unique_ptr<ImageData>> levels;
    std::vector<const ImageData*> records;
    for (uint32_t m = 0; m < 4; ++m)
    {
        const uint64_t w = 64 >> m, h = 32 >> m;
        std::vector<uint8_t> pixels(w * h * 4, uint8_t(m));
        levels.push_back(std::make_unique<ImageData>(pixels.data(), pixels.size(), w, h, image->format));
        records.push_back(levels.back().get());
    }
    f.fake.clear();
    f.device.uploadImage(image, 4, 1, records.data());
    std::vector<std::pair<double, double>> sizes;
    for (const auto& call : f.fake.named("glTexSubImage2D"))
        sizes.push_back({call.args[4], call.args[5]});
    EXPECT_EQ(sizes, (std::vector<std::pair<double, double>>{{64, 32}, {32, 16}, {16, 8}, {8, 4}}));

    records.clear();
    for (uint32_t i = 0; i < 12; ++i)
    {
        const uint64_t size = i < 6 ? 16 : (i == 11 ? 3 : 4); // the last face of level 1 is short
        std::vector<uint8_t> pixels(size, uint8_t(i));
        levels.push_back(
            std::make_unique<ImageData>(pixels.data(), size, 4 >> (i / 6), 4 >> (i / 6), cube->format));
        records.push_back(levels.back().get());
    }
    f.fake.clear();
    f.device.uploadImage(cube, 2, 6, records.data());
    std::vector<double> targets;
    for (const auto& call : f.fake.named("glTexSubImage2D"))
        targets.push_back(call.args[0] - GL_TEXTURE_CUBE_MAP_POSITIVE_X + 6 * call.args[1]);
    EXPECT_EQ(targets, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    f.device.freeMemory(block);
    f.device.destroyImage(image);
    f.device.destroyImage(cube);
}

// Graph textures that only a pass renders into are renderbuffers; a framebuffer numbers its colour
// points in order and attaches the depth format to the depth point.
TEST(GLDevice, GraphTexturesAndFramebuffers)
{
    FakeDevice f;
    gfx::Image* depth = f.device.createGraphTexture(gfx::ImageKind::Image2D, gfx::PixelFormat::Depth, 16, 16,
                                                    1, 1, 1, gfx::ImageUsage::ColorAttachment);
    gfx::Image* sampledDepth = f.device.createGraphTexture(gfx::ImageKind::Image2D, gfx::PixelFormat::Depth,
                                                           16, 16, 1, 1, 1, gfx::ImageUsage::Sampled);
    gfx::Image* presented = f.device.createGraphTexture(gfx::ImageKind::Image2D, gfx::PixelFormat::Presented,
                                                        16, 16, 1, 1, 1, gfx::ImageUsage::Sampled);
    gfx::Image* hdr =
        f.device.createGraphTexture(gfx::ImageKind::Image2D, gfx::PixelFormat::R16G16B16A16Float, 16, 16, 1,
                                    1, 1, gfx::ImageUsage::Storage);
    EXPECT_TRUE(depth->isRenderbuffer);
    EXPECT_FALSE(sampledDepth->isRenderbuffer);

    f.fake.clear();
    const GLFramebufferAttachment attachments[3] = {{presented}, {depth}, {hdr}};
    f.device.createFramebuffer(attachments, 3);
    std::vector<double> points;
    for (const auto& call : f.fake.calls())
        if (call.name == "glFramebufferTexture2D" || call.name == "glFramebufferRenderbuffer")
            points.push_back(call.args[1]);
    EXPECT_EQ(points, (std::vector<double>{GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_COLOR_ATTACHMENT1}));
    ASSERT_EQ(f.fake.named("glDrawBuffers").size(), 1u);
    EXPECT_EQ(f.fake.named("glDrawBuffers")[0].args[0], 2);

    for (gfx::Image* image : {depth, sampledDepth, presented, hdr})
        f.device.deleteGraphTexture(image);
}

// A shader module keeps whole words only.
TEST(GLDevice, ShaderModulesKeepWholeWords)
{
    FakeDevice f;
    const uint32_t words[3] = {0x07230203, 2, 3};
    gfx::ShaderModule* module = f.device.createShaderModule(10, words);
    EXPECT_EQ(module->words, (std::vector<uint32_t>{0x07230203, 2}));
    f.device.destroyShaderModule(module);
}

namespace
{

// A graph that notes, in the fake's call log, when the queue asks it for each step.
class StepGraph : public GLFrameGraph
{
  public:
    StepGraph() : GLFrameGraph(1) {}
    void resetFrame() override { gltest::logCall("graph: reset", {}); }
    void runStageCallbacks() override { gltest::logCall("graph: stage callbacks", {}); }
    void replay() override { gltest::logCall("graph: replay", {}); }
    void callFrameHooks() override { gltest::logCall("graph: frame hooks", {}); }

  protected:
    gfx::Stage* newStage() override { return nullptr; }
};

} // namespace

// A frame's end: the stage callbacks record, then the frame's staged data is written, then the lists
// are replayed and the targets' hooks run; without a graph the staged data is written all the same.
TEST(GLDevice, FrameEndWritesStagedDataBetweenRecordingAndReplay)
{
    GLRecordingFake fake;
    GLGraphicsContext* context = GLGraphicsContext::create();
    gfx::Buffer* buffer = context->device->createBuffer(gfx::BufferUsage::Uniform, 16);
    gfx::MemoryBlock* block = context->device->allocateMemory(1, &buffer, 0, nullptr);
    StepGraph graph;
    const uint8_t bytes[4] = {};
    const std::vector<std::string> expected = {"graph: reset",  "graph: stage callbacks", "glBufferSubData",
                                               "graph: replay", "graph: frame hooks",     "glFenceSync"};

    context->queue->setRenderGraph(&graph);
    context->beginFrame();
    context->device->updateBuffer(buffer, 0, 4, bytes);
    fake.clear();
    context->endFrame();
    std::vector<std::string> steps;
    for (const std::string& name : fake.names())
        if (name.rfind("graph:", 0) == 0 || name == "glBufferSubData" || name == "glFenceSync")
            steps.push_back(name);
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(context->device->getReadbackSlot(), 1u);

    context->queue->setRenderGraph(nullptr);
    context->beginFrame();
    context->device->updateBuffer(buffer, 0, 4, bytes);
    fake.clear();
    context->endFrame();
    EXPECT_EQ(fake.names(), (std::vector<std::string>{"glBindBuffer", "glBufferSubData", "glFenceSync"}));
    EXPECT_EQ(context->device->getReadbackSlot(), 0u);

    context->device->freeMemory(block);
    context->device->destroyBuffer(buffer);
    GLGraphicsContext::destroy(context);
}
