// The OpenGL render graph's compilation on the recording fake: which images share a texture, what each
// graphics pass clears at the start of its frame, and which memory barriers follow storage writes.

#include "GLRecordingFake.h"
#include "gfx/Gfx.h"
#include "opengl/GLDevice.h"
#include "opengl/GLQueue.h"
#include "opengl/GLRenderGraph.h"
#include "support/GraphOutputs.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

using gltest::GLRecordingFake;

constexpr uint32_t kColour = gfx::PixelFormat::R8G8B8A8Unorm;
constexpr gfx::InputSlotDesc kSampled{gfx::SlotKind::SampledImage, gfx::ShaderStage::Fragment, gfx::AccessKind::Read};

struct GraphOnFake
{
    GraphOnFake() : device(std::make_unique<GLDevice>()), queue(device.get())
    {
        graph = static_cast<GLRenderGraph*>(gfx::createRenderGraph(&queue, 0));
        stage = gfx::createStage(graph);
    }
    ~GraphOnFake() { gfx::destroyRenderGraph(&queue, graph); }

    gfx::GraphicsPass* colourPass(uint32_t inputs)
    {
        const gfx::GraphicsPassDesc desc{1, {kColour}, 16, 16};
        const gfx::InputSlotDesc slots[2] = {kSampled, kSampled};
        return gfx::createGraphicsPass(stage, desc, inputs, slots, 0, nullptr);
    }
    static gfx::Image* imageOf(gfx::RenderGraphNode* node, uint32_t slot)
    {
        return gfx::getAttachmentImage(node, slot).view->image;
    }

    GLRecordingFake fake;
    std::unique_ptr<GLDevice> device;
    GLQueue queue;
    GLRenderGraph* graph = nullptr;
    gfx::Stage* stage = nullptr;
};

// A -> B -> C -> D, each sampling the one before, D read by a target; then E -> F. A lives over nodes
// 0 to 1 and C over 2 to 3, so C takes A's texture while B, which starts where A ends, cannot; E takes
// it again. D (not sampled: a description of its own) feeds the target and is never given back, so F,
// of D's description, gets a texture of its own.
TEST(GLRenderGraph, ImagesOfEqualDescriptionWithDisjointLifetimesShareATexture)
{
    gfx::ExternalTarget target; // outlives the graph, as the presenter's does
    GraphOnFake scene;
    gfx::GraphicsPass* passes[6];
    passes[0] = scene.colourPass(0);
    for (int i = 1; i < 4; ++i)
    {
        passes[i] = scene.colourPass(1);
        gfx::setInputAttachment(passes[i], 1, gfx::getOutputAttachment(passes[i - 1], 0));
    }
    passes[4] = scene.colourPass(0);
    passes[5] = scene.colourPass(1);
    gfx::setInputAttachment(passes[5], 1, gfx::getOutputAttachment(passes[4], 0));
    target.setSlotCount(1);
    gfx::addNode(scene.graph, &target);
    gfx::setInputAttachment(&target, 0, gfx::getOutputAttachment(passes[3], 0));
    ASSERT_TRUE(gfx::compileRenderGraph(scene.graph));

    gfx::Image* images[6];
    for (int i = 0; i < 6; ++i)
        images[i] = GraphOnFake::imageOf(passes[i], 0);
    EXPECT_EQ(images[2], images[0]);
    EXPECT_NE(images[1], images[0]);
    EXPECT_EQ(images[4], images[0]);
    EXPECT_NE(images[3], images[1]);
    EXPECT_NE(images[5], images[3]);
    EXPECT_NE(images[5], images[1]);
    EXPECT_EQ(scene.graph->objects->images.size(), 6u);
}

// Constant-fed outputs are cleared at the start of every frame, each on its own draw buffer with its
// colour mask open, and a depth clear after the depth mask is opened.
TEST(GLRenderGraph, ConstantFedOutputsClearTheirOwnDrawBuffers)
{
    GraphOnFake scene;
    const gfx::GraphicsPassDesc desc{3, {kColour, gfx::PixelFormat::Depth, kColour}, 16, 16};
    gfx::ResourceOutputDesc storage[2] = {};
    for (gfx::ResourceOutputDesc& output : storage)
    {
        output.kind = gfx::ResourceOutputKind::Image;
        output.access = gfx::AccessKind::Write;
        output.stages = gfx::ShaderStage::Fragment;
        output.image = {gfx::ImageKind::Image2D, gfx::PixelFormat::R32Float, 8, 8, 1, 1};
    }
    gfx::GraphicsPass* pass = gfx::createGraphicsPass(scene.stage, desc, 0, nullptr, 2, storage);
    for (uint32_t slot = 0; slot < 5; ++slot)
        gfx::setInputAttachment(pass, slot, gfx::createConstantColor(scene.graph, 0.25f, 0.5f, 0.75f, 1.0f));
    ASSERT_TRUE(gfx::compileRenderGraph(scene.graph));

    gltest::fakeState().calls.clear();
    replayCommandList(nullptr, static_cast<GLGraphicsPass*>(pass)->fixedList);
    std::vector<std::pair<double, double>> clears; // (buffer, draw buffer)
    bool depthMaskBeforeDepthClear = false, depthMaskOpen = false;
    std::vector<double> maskedOpen;
    for (const gltest::GLCall& call : gltest::fakeState().calls)
    {
        if (call.name == "glDepthMask")
            depthMaskOpen = call.args[0] != 0;
        if (call.name == "glColorMaski")
            maskedOpen.push_back(call.args[0]);
        if (call.name == "glClearBufferfv")
        {
            clears.emplace_back(call.args[0], call.args[1]);
            if (call.args[0] == GL_DEPTH)
                depthMaskBeforeDepthClear = depthMaskOpen;
        }
    }
    const std::vector<std::pair<double, double>> expected = {
        {GL_COLOR, 0}, {GL_COLOR, 1}, {GL_COLOR, 0}, {GL_DEPTH, 0}, {GL_COLOR, 1}};
    EXPECT_EQ(clears, expected);
    EXPECT_TRUE(depthMaskBeforeDepthClear);
    EXPECT_EQ(maskedOpen, (std::vector<double>{0, 1, 0, 1}));
}

TEST(GLRenderGraph, StorageWritesAreFollowedByTheBarrierOfTheirNextUse)
{
    GraphOnFake scene;
    gfx::ResourceOutputDesc buffer{};
    buffer.kind = gfx::ResourceOutputKind::Buffer;
    buffer.access = gfx::AccessKind::Write;
    buffer.stages = gfx::ShaderStage::Compute;
    buffer.size = 256;
    gfx::ResourceOutputDesc image{};
    image.kind = gfx::ResourceOutputKind::Image;
    image.access = gfx::AccessKind::ReadWrite;
    image.stages = gfx::ShaderStage::Compute;
    image.image = {gfx::ImageKind::Image2D, gfx::PixelFormat::R32Float, 8, 8, 1, 1};
    const gfx::ResourceOutputDesc outputs[2] = {buffer, image};
    gfx::ComputePass* compute = gfx::createComputePass(scene.stage, 0, nullptr, 2, outputs);
    const gfx::InputSlotDesc vertices{gfx::SlotKind::VertexBuffer, gfx::ShaderStage::Vertex, gfx::AccessKind::Read};
    const gfx::GraphicsPassDesc desc{1, {kColour}, 16, 16};
    gfx::GraphicsPass* draw = gfx::createGraphicsPass(scene.stage, desc, 1, &vertices, 0, nullptr);
    gfx::setInputAttachment(draw, 1, gfx::getOutputAttachment(compute, 0));
    ASSERT_TRUE(gfx::compileRenderGraph(scene.graph));

    const auto* work = static_cast<GLComputePass*>(compute);
    EXPECT_EQ(work->barrierAfterNode, uint32_t(GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT));
    EXPECT_EQ(work->barrierPerDraw, uint32_t(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT));
    EXPECT_EQ(static_cast<GLGraphicsPass*>(draw)->barrierAfterNode, 0u);
}

// What the driver refuses ends the compilation with an Error line naming it: textures and buffers are
// asked about before any is made, a framebuffer the driver calls incomplete is not kept.
TEST(GLRenderGraph, FrameTheDriverRefusesDoesNotCompile)
{
    struct Case
    {
        const char* what;
        void (*refuse)(gltest::GLFakeState&);
        uint64_t bufferSize;
        std::string line;
        bool nothingMade;
    };
    const std::vector<Case> cases = {
        {"a texture larger than the driver holds",
         [](gltest::GLFakeState& state) { state.texturesFit = false; }, 256,
         "[ERROR] The device refused the frame's 16x16 render target of pixel format 3: it holds more bytes "
         "than the driver gives a texture",
         true},
        {"a storage buffer longer than a block", [](gltest::GLFakeState&) {}, (uint64_t(1) << 27) + 1,
         "[ERROR] The device refused the frame's buffer of 134217729 bytes: a storage binding reaches "
         "134217728 bytes at most",
         true},
        {"a storage buffer whose size is 16 bytes in 32 bits", [](gltest::GLFakeState&) {},
         (uint64_t(1) << 32) + 16,
         "[ERROR] The device refused the frame's buffer of 4294967312 bytes: a storage binding reaches "
         "134217728 bytes at most",
         true},
        {"an incomplete framebuffer", [](gltest::GLFakeState& state) { state.framebuffersComplete = false; },
         256, "[ERROR] The device refused a framebuffer of the frame's 1 attachments: it is incomplete",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GraphOnFake scene;
        const gfx::ResourceOutputDesc buffer = gfxtest::bufferOutput(c.bufferSize);
        gfx::createComputePass(scene.stage, 0, nullptr, 1, &buffer);
        gfx::ExternalTarget target;
        target.setSlotCount(1);
        gfx::addNode(scene.graph, &target);
        gfx::setInputAttachment(&target, 0, gfx::getOutputAttachment(scene.colourPass(0), 0));
        c.refuse(scene.fake.state());
        scene.fake.clear();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(gfx::compileRenderGraph(scene.graph));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        const std::vector<std::string> names = scene.fake.names();
        for (const char* made : {"glGenTextures", "glGenRenderbuffers", "glGenBuffers"})
            EXPECT_TRUE(!c.nothingMade || std::count(names.begin(), names.end(), made) == 0) << made;
        // No framebuffer outlives its refusal.
        EXPECT_EQ(scene.fake.named("glGenFramebuffers").size(),
                  scene.fake.named("glDeleteFramebuffers").size());
        gfx::destroyRenderGraph(&scene.queue, scene.graph);
        scene.graph = nullptr;
    }
}

// A texture size past what the driver takes is refused as it is, not taken for the small size it wraps
// to (the fake's proxy holds any size it is given).
TEST(GLRenderGraph, TextureSizesPastTheDriversRangeAreRefusedRatherThanWrapped)
{
    GraphOnFake scene;
    constexpr uint64_t wraps = (uint64_t(1) << 32) + 1; // 1 in 32 bits
    struct Case
    {
        const char* what;
        uint32_t kind;
        uint64_t width, height, layers, mips, depth;
        bool refused;
    };
    const Case cases[] = {
        {"the texture in range", gfx::ImageKind::Image3D, 16, 16, 1, 1, 16, false},
        {"width", gfx::ImageKind::Image3D, wraps, 16, 1, 1, 16, true},
        {"height", gfx::ImageKind::Image3D, 16, wraps, 1, 1, 16, true},
        {"depth", gfx::ImageKind::Image3D, 16, 16, 1, 1, wraps, true},
        {"layers", gfx::ImageKind::Image2D, 16, 16, wraps, 1, 1, true},
        {"levels", gfx::ImageKind::Image2D, 16, 16, 1, wraps, 1, true},
        {"a width GLsizei cannot hold", gfx::ImageKind::Image2D, uint64_t(1) << 31, 16, 1, 1, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string refusal =
            scene.device->graphTextureRefusal(c.kind, kColour, c.width, c.height, c.layers, c.mips, c.depth);
        EXPECT_EQ(!refusal.empty(), c.refused) << refusal;
    }
}

} // namespace
