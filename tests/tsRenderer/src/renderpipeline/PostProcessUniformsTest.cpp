// The post-processing routines' per-frame blocks, byte for byte as update writes them into the
// frame's slice of each pass's uniform buffer, on the recording back end.

#include "Renderer.h"
#include "ResourceRegistry.h"
#include "RoutineProbe.h"
#include "gfx/Gfx.h"
#include "renderpipeline/BloomRoutine.h"
#include "renderpipeline/ChromaticAberrationRoutine.h"
#include "renderpipeline/ColorGradingRoutine.h"
#include "renderpipeline/ScreenSpaceLightRaysRoutine.h"
#include "renderpipeline/TonemapRoutine.h"
#include "renderpipeline/VignetteRoutine.h"
#include "scene/FrameConstants.h"
#include "scene/SceneMath.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <cstring>
#include <gtest/gtest.h>
#include <numbers>

namespace
{

using pipelinetest::ScriptedPipeline;

// A 32-bit word of a block: a float, or a u32 where the block holds one.
struct Word
{
    Word(float value) { std::memcpy(&bits, &value, 4); }
    Word(uint32_t value) : bits(value) {}
    uint32_t bits;
};
using Block = std::vector<Word>;

std::vector<uint8_t> bytesOf(const Block& block)
{
    std::vector<uint8_t> bytes(block.size() * 4);
    for (size_t i = 0; i < block.size(); ++i)
        std::memcpy(&bytes[i * 4], &block[i].bits, 4);
    return bytes;
}

class PostProcessUniformsTest : public ::testing::Test
{
  protected:
    PostProcessUniformsTest() { renderer.init(); }
    ~PostProcessUniformsTest() override
    {
        renderer.releaseFrame();
        renderer.shutdown();
        registry.collectDestroyed();
    }

    // Builds a pipeline of the one routine at that render size, runs one update and returns what it
    // wrote, buffer by buffer in the order it wrote them.
    std::vector<std::vector<uint8_t>> blocksWrittenBy(RenderRoutine* routine, uint32_t width, uint32_t height,
                                                      const FrameConstants& view = FrameConstants{})
    {
        pipeline = std::make_unique<ScriptedPipeline>(width, height);
        pipeline->script = [&](ScriptedPipeline& p)
        {
            // Cleared colour and depth images feed the routine's inputs.
            auto* colour = new pipelinetest::ProbeRoutine("Colour", &journal);
            auto* depth = new pipelinetest::ProbeRoutine("Depth", &journal);
            p.addRoutine(colour);
            p.addRoutine(depth);
            colour->output = clearedImage(colour->context, gfx::PixelFormat::R16G16B16A16Float);
            depth->output = clearedImage(depth->context, gfx::PixelFormat::Depth);
            p.addRoutine(routine);
            p.connect(colour, ConnectionSemantic::Color, 0, routine, ConnectionSemantic::Color, 0);
            if (dynamic_cast<ScreenSpaceLightRaysRoutine*>(routine))
            {
                p.connect(colour, ConnectionSemantic::Color, 0, routine, ConnectionSemantic::Color, 1);
                p.connect(depth, ConnectionSemantic::Depth, 0, routine, ConnectionSemantic::Depth, 0);
            }
        };
        RenderPipeline* pipelines[] = {pipeline.get()};
        testing::internal::CaptureStdout(); // effects the recording registry does not have
        renderer.buildFrame(pipelines, 1, 1, nullptr, 0, 1);
        const std::string buildLog = testing::internal::GetCapturedStdout();
        EXPECT_EQ(buildLog.find("FATAL"), std::string::npos) << buildLog;
        const size_t before = backend.calls().size();
        pipeline->updateFrame(&view, 1);
        std::vector<std::vector<uint8_t>> blocks;
        for (size_t i = before; i < backend.calls().size(); ++i)
        {
            if (backend.calls()[i].op != "getFrameData")
                continue;
            auto* buffer =
                const_cast<gfx::Buffer*>(static_cast<const gfx::Buffer*>(backend.calls()[i].handle));
            const uint8_t* slice = gfxtest::sliceBytes(buffer, backend.currentFrame());
            blocks.emplace_back(slice, slice + buffer->sliceSize);
        }
        return blocks;
    }

    static gfx::Attachment* clearedImage(const RoutineInitContext& context, uint32_t format)
    {
        gfx::GraphicsPassDesc desc{};
        desc.attachmentCount = 1;
        desc.formats[0] = format;
        desc.width = context.width;
        desc.height = context.height;
        gfx::GraphicsPass* pass = gfx::createGraphicsPass(context.stage, desc, 0, nullptr, 0, nullptr);
        gfx::setInputAttachment(pass, 0, gfx::createConstantColor(context.graph, 1, 0, 0, 0));
        return gfx::getOutputAttachment(pass, 0);
    }

    // Each written block starts with the expected bytes (a slice may be padded past the block).
    static void expectBlocks(const std::vector<std::vector<uint8_t>>& written,
                             const std::vector<Block>& expected)
    {
        ASSERT_EQ(written.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const std::vector<uint8_t> bytes = bytesOf(expected[i]);
            ASSERT_GE(written[i].size(), bytes.size()) << "block " << i;
            EXPECT_EQ(std::vector<uint8_t>(written[i].begin(), written[i].begin() + long(bytes.size())),
                      bytes)
                << "block " << i;
        }
    }

    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    std::unique_ptr<ScriptedPipeline> pipeline;
    std::vector<std::string> journal;
};

TEST_F(PostProcessUniformsTest, TonemapWritesItsCurveAndEachLuminanceLevelItsSource)
{
    auto* tonemap = new TonemapRoutine(94, true, {1, 1});
    tonemap->luminanceKey = 0.8f;
    tonemap->whiteScale = 2.0f;
    tonemap->toeDenominator = 0.25f;
    // 64 x 64: levels of 16, 4 and 1; only the last one turns log luminance back.
    expectBlocks(blocksWrittenBy(tonemap, 64, 64),
                 {{0.8f, 2.0f, 0.22f, 0.3f, 0.1f, 0.2f, 0.01f, 0.25f, 0.5f, 0.0f, 0.0f, 0.0f},
                  {64.0f, 64.0f, 1.0f / 64, 1.0f / 64},
                  {16.0f, 16.0f, 1.0f / 16, 1.0f / 16, 0u},
                  {4.0f, 4.0f, 0.25f, 0.25f, 1u}});
}

TEST_F(PostProcessUniformsTest, PlainTonemapWritesOnlyItsCurve)
{
    expectBlocks(blocksWrittenBy(new TonemapRoutine(94, false, {1, 1}), 1921, 1080),
                 {{1.0f, 11.0f, 0.22f, 0.3f, 0.1f, 0.2f, 0.01f, 0.3f, 0.5f, 0.0f, 0.0f, 0.0f}});
}

TEST_F(PostProcessUniformsTest, BloomWritesItsGateBlurSizeAndRatio)
{
    auto* bloom = new BloomRoutine(true, 41);
    const float gate[2] = {0.5f, 0.52f};
    bloom->setLuminanceGate(gate);
    bloom->blendRatio = 0.3f;
    // 1919 x 1079 with the block downsample: blurs at 319 x 179.
    const Block blur = {319.0f, 179.0f, 1.0f / 319, 1.0f / 179};
    expectBlocks(blocksWrittenBy(bloom, 1919, 1079), {{0.5f, 0.52f}, blur, blur, blur, {0.3f}});
}

TEST_F(PostProcessUniformsTest, VignetteAndChromaticAberrationWriteTheirValues)
{
    auto* vignette = new VignetteRoutine(94);
    vignette->setIntensity(0.5f);
    expectBlocks(blocksWrittenBy(vignette, 32, 32), {{0.5f}});
    renderer.releaseFrame();
    auto* aberration = new ChromaticAberrationRoutine(94);
    aberration->setChannelOffsets(0.005f, 0.0f, -0.005f);
    expectBlocks(blocksWrittenBy(aberration, 32, 32), {{0.005f, 0.0f, -0.005f}});
}

TEST_F(PostProcessUniformsTest, LightRaysWriteTheLightsDepthThenItsRays)
{
    auto* rays = new ScreenSpaceLightRaysRoutine(41, 3);
    const float ahead[3] = {0.0f, 0.0f, 1.0f};
    rays->setLightPosDir(ahead, true);
    rays->setSampleCount(16);
    rays->setSampleDensity(0.2f);
    rays->setSampleWeight(0.8f);
    rays->setDistanceDecay(0.98f);
    rays->setExposure(0.15f);
    FrameConstants view;
    view.projection = view.clipProjection =
        math::perspective(std::numbers::pi_v<float> / 2, 1.0f, 0.1f, 100.0f);
    view.farPlane = 100.0f;
    // The sun straight ahead: the middle of the screen on the far plane, at full exposure.
    const LightRayProjection light = projectLightForRays(view, ahead, true, 0.15f);
    ASSERT_NEAR(light.depth, 1.0f, 1e-6f);
    ASSERT_EQ(light.intensity, 0.15f);
    expectBlocks(
        blocksWrittenBy(rays, 64, 64, view),
        {{light.depth}, {light.screenPosition[0], light.screenPosition[1], 16u, 0.2f, 0.8f, 0.98f, 0.15f}});
}

TEST_F(PostProcessUniformsTest, BloomGateThatDoesNotOpenUpwardsIsRepaired)
{
    struct Case
    {
        float in[2];
        float out[2];
    } cases[] = {
        {{0.5f, 0.52f}, {0.5f, 0.52f}},
        {{0.5f, 0.5f}, {0.499f, 0.5f}},
        {{0.7f, 0.5f}, {0.699f, 0.7f}},
        // Where 0.001 is lost in rounding the gate still opens upwards, by the smallest step.
        {{100000.0f, 100000.0f}, {std::nextafter(100000.0f, 0.0f), 100000.0f}},
    };
    BloomRoutine bloom(false, 41);
    for (const Case& c : cases)
    {
        bloom.setLuminanceGate(c.in);
        EXPECT_EQ(bloom.luminanceGate[0], c.out[0]) << c.in[0] << ", " << c.in[1];
        EXPECT_EQ(bloom.luminanceGate[1], c.out[1]) << c.in[0] << ", " << c.in[1];
    }
}

TEST(PostProcessConnections, OtherSemanticsAreRefusedWithACaseNotHandledLine)
{
    struct Case
    {
        std::unique_ptr<RenderRoutine> routine;
        const char* inputRefusal;
        const char* outputRefusal;
    };
    Case cases[6];
    cases[0] = {std::make_unique<TonemapRoutine>(94, false, LuminanceSize{1, 1}),
                "[FATAL ERROR] Case not handled in tsRenderer/src/renderpipeline/TonemapRoutine:176",
                "[FATAL ERROR] Case not handled in tsRenderer/src/renderpipeline/TonemapRoutine:194"};
    cases[1] = {std::make_unique<BloomRoutine>(false, 41), "Case not handled", "Case not handled"};
    cases[2] = {std::make_unique<VignetteRoutine>(94), "Case not handled", "Case not handled"};
    cases[3] = {std::make_unique<ColorGradingRoutine>(94, false), "Case not handled", "Case not handled"};
    cases[4] = {std::make_unique<ChromaticAberrationRoutine>(94), "Case not handled", "Case not handled"};
    cases[5] = {std::make_unique<ScreenSpaceLightRaysRoutine>(41, 3), "Case not handled", "Case not handled"};
    for (Case& c : cases)
    {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(c.routine->setInputConnection({ConnectionSemantic::ShadowMap, 0}, nullptr));
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.inputRefusal), std::string::npos) << c.routine->getName() << ": " << log;
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.routine->getOutputConnection({ConnectionSemantic::Depth, 0}), nullptr);
        log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.outputRefusal), std::string::npos) << c.routine->getName() << ": " << log;
    }
}

} // namespace
