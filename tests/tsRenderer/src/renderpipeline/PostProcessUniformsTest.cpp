// The post-processing routines' per-frame blocks, byte for byte as update writes them into the
// frame's slice of each pass's uniform buffer, and the passes they make at odd render sizes, on the
// recording back end.

#include "Renderer.h"
#include "ResourceRegistry.h"
#include "RoutineProbe.h"
#include "gfx/Gfx.h"
#include "renderpipeline/AdaptiveScreenSpaceAmbientOcclusionRoutine.h"
#include "renderpipeline/BloomRoutine.h"
#include "renderpipeline/ChromaticAberrationRoutine.h"
#include "renderpipeline/ColorGradingRoutine.h"
#include "renderpipeline/ConservativeMorphologicalAARoutine.h"
#include "renderpipeline/DepthOfFieldRoutine.h"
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
    // The float's bit pattern is copied rather than its value converted, so 1.0f is stored as its
    // IEEE-754 bits and not as the integer 1. A plain int literal would match this constructor and
    // the next one equally well, which is why blocks spell 0u or 0.0f.
    Word(float value) { std::memcpy(&bits, &value, 4); }
    Word(uint32_t value) : bits(value) {}
    uint32_t bits;
};
using Block = std::vector<Word>;

// Lays the words out four bytes each, in block order and host byte order. That is how a routine
// that copies its float and u32 fields into the slice would lay them out. A block of 3 words gives
// 12 bytes.
std::vector<uint8_t> bytesOf(const Block& block)
{
    std::vector<uint8_t> bytes(block.size() * 4);
    for (size_t i = 0; i < block.size(); ++i)
        std::memcpy(&bytes[i * 4], &block[i].bits, 4);
    return bytes;
}

// A camera of 90 degrees vertical field of view, twice as wide as high, from 0.5 to 200, looking
// along -z from the origin, as the Vulkan runner hands it over (y turned over, depth 0 to 1).
FrameConstants wideCamera()
{
    // Read with index 12 onward as the last column (the AO test below treats view[12] as the
    // translation). It keeps x, negates y and maps clip depth from -1..1 to 0..1 through z' = 0.5z
    // + 0.5w.
    const Mat4 vulkanCorrection{{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 1}};
    FrameConstants view;
    // With a vertical angle of pi/2 the half-height tangent is 1, and aspect 2 makes the
    // half-width tangent 2; the AO constants test expects both.
    view.projection = math::perspective(std::numbers::pi_v<float> / 2, 2.0f, 0.5f, 200.0f);
    // projection stays uncorrected, and only clipProjection carries the y flip and the 0..1 depth.
    view.clipProjection = math::multiply(vulkanCorrection, view.projection);
    view.nearPlane = 0.5f;
    view.farPlane = 200.0f;
    return view;
}

class PostProcessUniformsTest : public ::testing::Test
{
  protected:
    PostProcessUniformsTest() { renderer.init(); }
    // The body runs before any member is destroyed, so the backend, registry and renderer all
    // still exist for these calls. The frame is released before shutdown, and the registry
    // collects what both queued for destruction.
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
        // Each call replaces the previous pipeline. Tests that build twice call
        // renderer.releaseFrame() in between, so the second build starts without a built frame.
        pipeline = std::make_unique<ScriptedPipeline>(width, height);
        // buildFrame below runs this script. It captures the routine parameter by reference, so it
        // must not run after this call returns.
        pipeline->script = [&](ScriptedPipeline& p)
        {
            // Cleared colour and depth images feed the routine's inputs.
            auto* colour = new pipelinetest::ProbeRoutine("Colour", &journal);
            auto* depth = new pipelinetest::ProbeRoutine("Depth", &journal);
            p.addRoutine(colour);
            p.addRoutine(depth);
            // Each output is set only after addRoutine, because clearedImage reads the stage,
            // graph and size from the probe's context.
            colour->output = clearedImage(colour->context, gfx::PixelFormat::R16G16B16A16Float);
            depth->output = clearedImage(depth->context, gfx::PixelFormat::Depth);
            p.addRoutine(routine);
            // Every routine gets the colour image at Color 0. The branches below add what
            // particular routines also read.
            p.connect(colour, ConnectionSemantic::Color, 0, routine, ConnectionSemantic::Color, 0);
            // Light rays take the same colour image a second time, at Color index 1.
            if (dynamic_cast<ScreenSpaceLightRaysRoutine*>(routine))
                p.connect(colour, ConnectionSemantic::Color, 0, routine, ConnectionSemantic::Color, 1);
            // Only light rays, depth of field and ambient occlusion are given the depth image; the
            // other routines get no Depth connection.
            if (dynamic_cast<ScreenSpaceLightRaysRoutine*>(routine) ||
                dynamic_cast<DepthOfFieldRoutine*>(routine) ||
                dynamic_cast<AdaptiveScreenSpaceAmbientOcclusionRoutine*>(routine))
                p.connect(depth, ConnectionSemantic::Depth, 0, routine, ConnectionSemantic::Depth, 0);
            // Ambient occlusion also reads the colour image as its Auxiliary input 0.
            if (dynamic_cast<AdaptiveScreenSpaceAmbientOcclusionRoutine*>(routine))
                p.connect(colour, ConnectionSemantic::Color, 0, routine, ConnectionSemantic::Auxiliary, 0);
        };
        RenderPipeline* pipelines[] = {pipeline.get()};
        testing::internal::CaptureStdout(); // effects the recording registry does not have
        renderer.buildFrame(pipelines, 1, 1, nullptr, 0, 1);
        const std::string buildLog = testing::internal::GetCapturedStdout();
        // Any FATAL line printed while building fails the test and shows the whole log. A refused
        // connection or an unhandled case surfaces here and not as a missing block.
        EXPECT_EQ(buildLog.find("FATAL"), std::string::npos) << buildLog;
        // The first update after the build supplies the blocks under test.
        return blocksOfNextUpdate(view);
    }

    // Runs one update of the built pipeline and returns what it wrote.
    std::vector<std::vector<uint8_t>> blocksOfNextUpdate(const FrameConstants& view)
    {
        // Only backend calls made from here on are examined, so calls from the build or from
        // earlier updates are not counted.
        const size_t before = backend.calls().size();
        pipeline->updateFrame(&view, 1);
        std::vector<std::vector<uint8_t>> blocks;
        for (size_t i = before; i < backend.calls().size(); ++i)
        {
            // Each getFrameData call marks one buffer whose frame slice gets written. The blocks
            // come back in call order, and a buffer fetched twice appears twice.
            if (backend.calls()[i].op != "getFrameData")
                continue;
            auto* buffer =
                const_cast<gfx::Buffer*>(static_cast<const gfx::Buffer*>(backend.calls()[i].handle));
            // The bytes are read after updateFrame has returned, so they are the slice's final
            // contents for this frame. The whole sliceSize is copied, which can be more than the
            // block itself; expectBlocks therefore compares prefixes only.
            const uint8_t* slice = gfxtest::sliceBytes(buffer, backend.currentFrame());
            blocks.emplace_back(slice, slice + buffer->sliceSize);
        }
        return blocks;
    }

    // What the routine made in its stage (the pipeline's last), in creation order, built at that size.
    std::vector<gfx::RenderGraphNode*> nodesMadeBy(RenderRoutine* routine, uint32_t width, uint32_t height)
    {
        // wideCamera supplies the near and far planes that depth of field and ambient occlusion
        // read. The written blocks are ignored, and the routine's stage is last because the
        // routine is added after both probes.
        blocksWrittenBy(routine, width, height, wideCamera());
        return renderer.getGraph()->stages.back()->nodes;
    }

    // Builds a one-attachment pass of the given format at the context's size. Its input attachment
    // 0 is a constant colour (1, 0, 0, 0), and the pass's output is the image the routine reads.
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
        // An ASSERT inside this void helper returns from the helper only, so the calling test goes
        // on to its later checks.
        ASSERT_EQ(written.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const std::vector<uint8_t> bytes = bytesOf(expected[i]);
            // Checking the size first keeps the prefix copy below from running past the written
            // bytes.
            ASSERT_GE(written[i].size(), bytes.size()) << "block " << i;
            EXPECT_EQ(std::vector<uint8_t>(written[i].begin(), written[i].begin() + long(bytes.size())),
                      bytes)
                << "block " << i;
        }
    }

    // The members are declared in dependency order: the registry is built on the backend's device,
    // and the renderer on its queue and on the registry.
    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    std::unique_ptr<ScriptedPipeline> pipeline;
    // Receives the probes' entries. The tests in this file never inspect it.
    std::vector<std::string> journal;
};

TEST_F(PostProcessUniformsTest, TonemapWritesItsCurveAndEachLuminanceLevelItsSource)
{
    // The blocks are: the curve, then the source size of each luminance level in turn. At 64 x 64,
    // level 16 reads from 64, level 4 from 16 and level 1 from 4. The last block's 1u marks the
    // level that turns log luminance back.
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
    // With false as the second argument only the curve is written. Its defaults show up as key
    // 1.0, white scale 11.0 and toe denominator 0.3, while the other words match the block above.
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
    // The gate comes first, then one size block for each of the three blurs, which repeats because
    // they share a size, and last the blend ratio.
    expectBlocks(blocksWrittenBy(bloom, 1919, 1079), {{0.5f, 0.52f}, blur, blur, blur, {0.3f}});
}

TEST_F(PostProcessUniformsTest, VignetteAndChromaticAberrationWriteTheirValues)
{
    auto* vignette = new VignetteRoutine(94);
    vignette->setIntensity(0.5f);
    expectBlocks(blocksWrittenBy(vignette, 32, 32), {{0.5f}});
    // Releases the vignette's frame so that the aberration routine is built into a fresh one.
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
    // Here projection and clipProjection are the same unflipped matrix, so on this view's far
    // plane (100) the light's depth comes out as 1.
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

// Flattens each KernelRecord into four consecutive words, record after record.
Block kernelWords(const std::vector<KernelRecord>& records)
{
    Block words;
    for (const KernelRecord& r : records)
        words.insert(words.end(), {r[0], r[1], r[2], r[3]});
    return words;
}

TEST_F(PostProcessUniformsTest, DepthOfFieldWritesRangesKernelsAndHalfSize)
{
    auto* dof = new DepthOfFieldRoutine(41, 5);
    dof->setNearRange(1.0f, 2.0f);
    dof->setFarRange(30.0f, 50.0f);
    dof->setMaxNearCoC(4.0f);
    dof->setMaxFarCoC(2.0f);
    // 1921 x 1081: a half size of 960 x 540.
    Block layers = kernelWords(depthOfFieldGatherKernel(5, 960, 540));
    layers.insert(layers.end(), {4.0f, 2.0f, 32u});
    Block fill = kernelWords(depthOfFieldFloodFillKernel(5, 960, 540));
    fill.push_back(8u);
    const Block composite = {960.0f, 540.0f, 1.0f / 960, 1.0f / 540};
    expectBlocks(blocksWrittenBy(dof, 1921, 1081, wideCamera()),
                 {{0.5f, 200.0f, 1.0f, 2.0f, 30.0f, 50.0f}, layers, fill, composite, composite});
}

TEST_F(PostProcessUniformsTest, DepthOfFieldStartsAtItsDefaults)
{
    const DepthOfFieldRoutine dof(41, 5);
    float first = 0, second = 0;
    dof.getNearRange(first, second);
    EXPECT_EQ(first, 3.0f);
    EXPECT_EQ(second, 5.0f);
    dof.getFarRange(first, second);
    EXPECT_EQ(first, 40.0f);
    EXPECT_EQ(second, 60.0f);
    EXPECT_EQ(dof.getMaxNearCoC(), 6.0f);
    EXPECT_EQ(dof.getMaxFarCoC(), 9.0f);
    EXPECT_EQ(dof.getBokehCorners(), 5u);
}

TEST_F(PostProcessUniformsTest, NewBokehCornersReachTheNextUpdateWithoutNewPasses)
{
    // Built with 0 corners, which this test calls circular.
    auto* dof = new DepthOfFieldRoutine(41, 0);
    const std::vector<std::vector<uint8_t>> circular = blocksWrittenBy(dof, 64, 64, wideCamera());
    // Counts every createGraphicsPass in the whole backend log, so equal counts before and after
    // the update mean the corner change made no pass.
    const auto passesMade = [&]
    {
        return std::count_if(backend.calls().begin(), backend.calls().end(),
                             [](const auto& call) { return call.op == "createGraphicsPass"; });
    };
    const auto before = passesMade();
    dof->setBokehCorners(6);
    EXPECT_EQ(dof->getBokehCorners(), 6u);
    const std::vector<std::vector<uint8_t>> hexagonal = blocksOfNextUpdate(wideCamera());
    EXPECT_EQ(passesMade(), before);
    ASSERT_EQ(hexagonal.size(), circular.size());
    // The half size of 64 x 64 is 32 x 32. Only 512 and 128 bytes are compared, which are 32 and 8
    // four-word records, so the words after the kernels are left unchecked.
    Block layers = kernelWords(depthOfFieldGatherKernel(6, 32, 32));
    Block fill = kernelWords(depthOfFieldFloodFillKernel(6, 32, 32));
    EXPECT_EQ(std::vector<uint8_t>(hexagonal[1].begin(), hexagonal[1].begin() + 512), bytesOf(layers));
    EXPECT_EQ(std::vector<uint8_t>(hexagonal[2].begin(), hexagonal[2].begin() + 128), bytesOf(fill));
    // Confirms that the kernel really changed between 0 and 6 corners, not only that it matches
    // the expected function.
    EXPECT_NE(hexagonal[1], circular[1]);
}

TEST_F(PostProcessUniformsTest, AntiAliasingWritesItsParametersAndTheRenderSize)
{
    auto* aa = new ConservativeMorphologicalAARoutine(94, false);
    const float weights[3] = {0.3f, 0.6f, 0.1f};
    aa->setParameters(weights, 0.1f, 0.5f);
    float readWeights[3], threshold, removal;
    aa->getParameters(readWeights, threshold, removal);
    EXPECT_EQ(readWeights[1], 0.6f);
    EXPECT_EQ(threshold, 0.1f);
    EXPECT_EQ(removal, 0.5f);
    // Each weight group, the threshold and the removal value is followed by a zero word. Then come
    // the inverse render size and the size itself as two u32 words.
    expectBlocks(blocksWrittenBy(aa, 1919, 1079),
                 {{0.3f, 0.6f, 0.1f, 0.0f, 0.1f, 0.0f, 0.5f, 0.0f, 1.0f / 1919, 1.0f / 1079, 1919u, 1079u}});
}

TEST_F(PostProcessUniformsTest, AmbientOcclusionWritesItsConstantsThenEachSlice)
{
    // -1 and 2 are the two quality levels whose block counts differ. Quality -1 writes the
    // constants and 2 slices, and quality 2 the constants and 4 slices.
    for (int32_t quality : {-1, 2})
    {
        auto* assao = new AdaptiveScreenSpaceAmbientOcclusionRoutine(41, false, quality);
        assao->ssaoParameters.effectRad = 0.75f;
        const FrameConstants view = wideCamera();
        const std::vector<std::vector<uint8_t>> written = blocksWrittenBy(assao, 1921, 1080, view);
        const AmbientOcclusionConstants constants =
            ambientOcclusionConstants(assao->ssaoParameters, quality, 1921, 1080, view);
        ASSERT_EQ(written.size(), quality == -1 ? 3u : 5u);
        // Compared byte for byte against ambientOcclusionConstants called with the same
        // parameters, quality, size and view. The routine's constant block must therefore match
        // that function exactly.
        EXPECT_EQ(0, std::memcmp(written[0].data(), &constants, sizeof(constants))) << "quality " << quality;
        for (uint32_t i = 0; i + 1 < written.size(); ++i)
        {
            const AmbientOcclusionSliceConstants slice = ambientOcclusionSliceConstants(i);
            // Written block i + 1 holds slice i. Only the first 88 bytes of each are compared.
            EXPECT_EQ(0, std::memcmp(written[i + 1].data(), &slice, 88)) << "slice " << i;
        }
        // Releases the frame so that the next quality level is built from scratch.
        renderer.releaseFrame();
    }
}

TEST(AmbientOcclusionConstants, FollowTheCameraAndTheParameters)
{
    const FrameConstants view = []
    {
        FrameConstants v = wideCamera();
        v.view[12] = 3.0f; // a view matrix with a translation and a z row to turn
        v.view[10] = 0.5f;
        return v;
    }();
    SsaoParameters p;
    p.effectRad = 0.5f;
    p.shadowMultiplier = 3.0f; // x 4.3 is clamped to 10
    p.fadeOutFrom = 50.0f;
    p.fadeOutTo = 300.0f;
    p.sharpness = 0.98f;
    for (int32_t quality : {-1, 0, 1, 2})
    {
        const AmbientOcclusionConstants c = ambientOcclusionConstants(p, quality, 1921, 1080, view);
        EXPECT_FLOAT_EQ(c.inverseSize[0], 1.0f / 1921);
        // Ambient occlusion rounds odd sizes up: 1921 gives a half width of 961, and 1080 gives
        // 540.
        EXPECT_FLOAT_EQ(c.inverseHalfSize[0], 1.0f / 961);
        EXPECT_FLOAT_EQ(c.inverseHalfSize[1], 1.0f / 540);
        // Depth 0 at the near plane, 1 at the far plane: view depth = x / (y - depth).
        EXPECT_NEAR(c.depthUnpack[0] / (c.depthUnpack[1] - 0.0f), 0.5f, 1e-5f);
        EXPECT_NEAR(c.depthUnpack[0] / (c.depthUnpack[1] - 1.0f), 200.0f, 0.05f);
        // Half-angle tangents: 2 across (90 degrees at aspect 2), 1 up (negated by the y flip).
        EXPECT_FLOAT_EQ(c.tanHalfFov[0], 2.0f);
        EXPECT_FLOAT_EQ(c.tanHalfFov[1], -1.0f);
        // 4 is twice the across tangent 2, and the y add 1 is the negated up tangent -1.
        EXPECT_FLOAT_EQ(c.uvToViewMul[0], 4.0f);
        EXPECT_FLOAT_EQ(c.uvToViewAdd[1], 1.0f);
        // 2/1080 is one pixel of the half-height target in UV.
        EXPECT_FLOAT_EQ(c.pixelToUv[1], 2.0f / 1080);
        EXPECT_FLOAT_EQ(c.quarterPixelToUv[0], 0.5f / 1921);
        // Quality -1 scales the 0.5 radius down to 0.4. Every other quality keeps 0.5.
        EXPECT_FLOAT_EQ(c.radius, quality == -1 ? 0.4f : 0.5f);
        EXPECT_FLOAT_EQ(c.shadowStrength, 10.0f);
        EXPECT_FLOAT_EQ(c.shadowPower, 1.5f);
        EXPECT_FLOAT_EQ(c.shadowClamp, 0.98f);
        // 250 is 300 - 50, and 1.2 is 300 / 250, so the fade reaches 0 at view depth 300.
        EXPECT_FLOAT_EQ(c.fadeOutMul, -1.0f / 250);
        EXPECT_FLOAT_EQ(c.fadeOutAdd, 1.2f);
        EXPECT_FLOAT_EQ(c.horizonAngleThreshold, 0.15f);
        // For qualities up to 0 this is 1 / (-0.9); for higher qualities it is 1 / (-0.6).
        EXPECT_FLOAT_EQ(c.nearLimitInverse, 1.0f / (0.6f * (quality <= 0 ? 1.5f : 1.0f) / -1.0f));
        EXPECT_EQ(c.depthPrecisionOffset, 0.9999f);
        EXPECT_FLOAT_EQ(c.negativeInverseRadius, -1.0f / c.radius);
        EXPECT_EQ(c.normalUnpackMul, 2.0f);
        EXPECT_EQ(c.normalUnpackAdd, -1.0f);
        // 0.02 equals 1 - 0.98, the sharpness that was set.
        EXPECT_NEAR(c.blurSoftness, 0.02f, 1e-6f);
        EXPECT_EQ(c.detailStrength, 0.5f);
        EXPECT_EQ(c.zero[0], 0.0f);
        // The translation at index 12 passes through unchanged, while indices 10 and 14 come out
        // negated.
        EXPECT_EQ(c.normalsWorldToView[12], 3.0f);
        EXPECT_EQ(c.normalsWorldToView[10], -0.5f);
        EXPECT_EQ(c.normalsWorldToView[14], -view.view[14]);
    }
}

TEST(AmbientOcclusionConstants, SlicesTurnAndScaleTheirPatternAndNameTheirPixel)
{
    for (uint32_t i = 0; i < 4; ++i)
    {
        const AmbientOcclusionSliceConstants s = ambientOcclusionSliceConstants(i);
        const int order[5] = {0, 1, 4, 3, 2};
        for (int k = 0; k < 5; ++k)
        {
            // Each slice turns through a quarter turn times its index, plus fifths of a quarter
            // turn taken in the order 0, 1, 4, 3, 2.
            const double angle = (i + order[k] / 5.0) * std::numbers::pi / 2;
            // For i = 0, k = 0: (-1.5 + -0.4) x 0.07 = -0.133, a scale of 0.867. rotationScale[0]
            // is then (0.867, 0, 0, -0.867).
            const double scale = 1.0 + ((i - 1.5) + (order[k] - 2) / 5.0) * 0.07;
            EXPECT_NEAR(s.rotationScale[k][0], scale * std::cos(angle), 1e-6);
            EXPECT_NEAR(s.rotationScale[k][1], -scale * std::sin(angle), 1e-6);
            EXPECT_NEAR(s.rotationScale[k][2], -scale * std::sin(angle), 1e-6);
            EXPECT_NEAR(s.rotationScale[k][3], -scale * std::cos(angle), 1e-6);
        }
        // The slice's pixel is (i & 1, i >> 1): slice 2 is (0, 1) and slice 3 is (1, 1).
        EXPECT_EQ(s.slice[0], i & 1);
        EXPECT_EQ(s.slice[1], i >> 1);
    }
}

// A graphics pass's size, attachment count (with their format), input count and, when it has one, its
// storage output's size; a graph texture's size with layers and mips in place of the counts.
struct PassShape
{
    // The storage size stays 0 x 0 for a pass with no storage output, so the defaulted == below
    // still compares every field.
    uint32_t width, height, attachments, format, inputs, storageWidth = 0, storageHeight = 0;
    bool operator==(const PassShape&) const = default;
};

// Lets gtest print mismatched shapes in a readable form.
std::ostream& operator<<(std::ostream& out, const PassShape& s)
{
    return out << s.width << " x " << s.height << " [" << s.attachments << " of " << s.format << ", "
               << s.inputs << " in, storage " << s.storageWidth << " x " << s.storageHeight << "]";
}

std::vector<PassShape> shapesOf(const std::vector<gfx::RenderGraphNode*>& nodes)
{
    std::vector<PassShape> shapes;
    for (const gfx::RenderGraphNode* node : nodes)
    {
        // For graph textures, layers take the attachments slot and mips take the inputs slot.
        if (node->type == gfx::NodeType::GraphTexture)
        {
            const auto* texture = static_cast<const gfx::GraphTexture*>(node);
            shapes.push_back(
                {texture->width, texture->height, texture->layers, texture->format, texture->mips});
            continue;
        }
        // Only the first attachment's format is recorded, so a second attachment's format is never
        // compared.
        PassShape shape{node->width, node->height, node->attachmentOutputCount, node->formats[0],
                        node->getInputCount()};
        // A storage size is recorded only for exactly one resource output. Nodes with none, or
        // with several, keep 0 x 0.
        if (node->getResourceOutputCount() == 1)
        {
            shape.storageWidth = node->resourceOutputs[0].image.width;
            shape.storageHeight = node->resourceOutputs[0].image.height;
        }
        shapes.push_back(shape);
    }
    return shapes;
}

TEST_F(PostProcessUniformsTest, DepthOfFieldHalvesAnOddSizeByTruncation)
{
    const uint32_t rg = gfx::PixelFormat::R8G8Unorm, colour = 41;
    // Each pass halves the previous one by truncation: 135 / 2 gives 67 and 67 / 2 gives 33. Then
    // come three half-size colour passes with 2, 3 and 2 inputs, and two full-size ones.
    EXPECT_EQ(shapesOf(nodesMadeBy(new DepthOfFieldRoutine(colour, 5), 1921, 1081)),
              (std::vector<PassShape>{{1921, 1081, 1, rg, 1},
                                      {960, 540, 1, rg, 1},
                                      {480, 270, 1, rg, 1},
                                      {240, 135, 1, rg, 1},
                                      {120, 67, 1, rg, 1},
                                      {60, 33, 1, rg, 1},
                                      {960, 540, 1, colour, 2},
                                      {960, 540, 2, colour, 3},
                                      {960, 540, 2, colour, 2},
                                      {1921, 1081, 1, colour, 3},
                                      {1921, 1081, 1, colour, 1}}));
}

TEST_F(PostProcessUniformsTest, AntiAliasingEdgesAtTruncatedHalfSizeStorageAtFullSize)
{
    const uint32_t depth = gfx::PixelFormat::Depth;
    // 1919 / 2 and 1079 / 2 truncate to 959 and 539, while the storage output stays at the full
    // 1919 x 1079.
    const PassShape detection{959, 539, 2, depth, 1, 1919, 1079};
    const PassShape refinement{959, 539, 1, depth, 1, 1919, 1079};
    const PassShape processing{959, 539, 1, depth, 2, 1919, 1079};
    // Four 8-bit channels: written in place, no copy pass.
    EXPECT_EQ(shapesOf(nodesMadeBy(new ConservativeMorphologicalAARoutine(3, false), 1919, 1079)),
              (std::vector<PassShape>{detection, refinement, refinement, processing}));
    renderer.releaseFrame();
    // With true and format 94 the same four passes are followed by one full-size pass with one
    // input.
    EXPECT_EQ(
        shapesOf(nodesMadeBy(new ConservativeMorphologicalAARoutine(94, true), 1919, 1079)),
        (std::vector<PassShape>{detection, refinement, refinement, processing, {1919, 1079, 1, 94, 1}}));
}

TEST_F(PostProcessUniformsTest, AmbientOcclusionPassesFollowTheQualityAndRoundOddSizesUp)
{
    const uint32_t depth = gfx::PixelFormat::R16Float, rg = gfx::PixelFormat::R8G8Unorm, colour = 41;
    // Quality 2 on 1921 x 1081: slices of 961 x 541, mips of 480 x 270, 240 x 135 and 120 x 67, a depth
    // texture per slice with 4 mips, the occlusion array of 4 layers, six blurs a slice, apply and copy.
    std::vector<PassShape> high = {
        {961, 541, 4, depth, 1}, {480, 270, 4, depth, 4}, {240, 135, 4, depth, 4}, {120, 67, 4, depth, 4}};
    for (int i = 0; i < 4; ++i)
        high.push_back({961, 541, 1, depth, 4});
    high.push_back({961, 541, 4, rg, 1});
    // Each slice gets one pass with two inputs followed by six blurs with one input each.
    for (int i = 0; i < 4; ++i)
    {
        high.push_back({961, 541, 1, rg, 2});
        for (int j = 0; j < 6; ++j)
            high.push_back({961, 541, 1, rg, 1});
    }
    high.push_back({1921, 1081, 1, colour, 1});
    high.push_back({1921, 1081, 1, colour, 1});
    EXPECT_EQ(
        shapesOf(nodesMadeBy(new AdaptiveScreenSpaceAmbientOcclusionRoutine(colour, true, 2), 1921, 1081)),
        high);
    renderer.releaseFrame();

    // Quality -1: two slices, no mips, one blur each, no copy without the secondary colour.
    EXPECT_EQ(
        shapesOf(nodesMadeBy(new AdaptiveScreenSpaceAmbientOcclusionRoutine(colour, false, -1), 1921, 1081)),
        (std::vector<PassShape>{{961, 541, 2, depth, 1},
                                {961, 541, 2, rg, 1},
                                {961, 541, 1, rg, 2},
                                {961, 541, 1, rg, 1},
                                {961, 541, 1, rg, 2},
                                {961, 541, 1, rg, 1},
                                {1921, 1081, 1, colour, 1}}));
}

// A gate whose lower edge is not below the upper one is repaired. The upper edge becomes the
// larger value, and the lower edge drops 0.001 below it: {0.7, 0.5} gives {0.699, 0.7}.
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
    // The routine is never built, so its gate is set and read directly.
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
    // The routines are used bare, never added to a pipeline, and are called straight through their
    // connection methods.
    Case cases[9];
    cases[0] = {std::make_unique<TonemapRoutine>(94, false, LuminanceSize{1, 1}),
                "[FATAL ERROR] Case not handled in tsRenderer/src/renderpipeline/TonemapRoutine:176",
                "[FATAL ERROR] Case not handled in tsRenderer/src/renderpipeline/TonemapRoutine:194"};
    cases[1] = {std::make_unique<BloomRoutine>(false, 41), "Case not handled in BloomRoutine (",
                "Case not handled in BloomRoutine ("};
    cases[2] = {std::make_unique<VignetteRoutine>(94), "Case not handled", "Case not handled"};
    cases[3] = {std::make_unique<ColorGradingRoutine>(94, false), "Case not handled", "Case not handled"};
    // These two write the fixed text, the others a line that names the routine.
    cases[4] = {std::make_unique<ChromaticAberrationRoutine>(94), "[FATAL ERROR] Case not handled!\n",
                "[FATAL ERROR] Case not handled!\n"};
    cases[5] = {std::make_unique<ScreenSpaceLightRaysRoutine>(41, 3), "[FATAL ERROR] Case not handled!\n",
                "[FATAL ERROR] Case not handled!\n"};
    cases[6] = {std::make_unique<DepthOfFieldRoutine>(41, 5), "Case not handled", "Case not handled"};
    cases[7] = {std::make_unique<ConservativeMorphologicalAARoutine>(94, false), "Case not handled",
                "Case not handled"};
    cases[8] = {std::make_unique<AdaptiveScreenSpaceAmbientOcclusionRoutine>(41, true, 2), "Case not handled",
                "Case not handled"};
    for (Case& c : cases)
    {
        testing::internal::CaptureStdout();
        // ShadowMap is an input semantic that none of these routines takes. Refusal means
        // returning false and printing the line.
        EXPECT_FALSE(c.routine->setInputConnection({ConnectionSemantic::ShadowMap, 0}, nullptr));
        std::string log = testing::internal::GetCapturedStdout();
        // The line is searched for anywhere in the output. For Tonemap the match therefore
        // includes the file and line it names.
        EXPECT_NE(log.find(c.inputRefusal), std::string::npos) << c.routine->getName() << ": " << log;
        testing::internal::CaptureStdout();
        // Depth is an output that none of these routines offers: the result is null plus the line.
        EXPECT_EQ(c.routine->getOutputConnection({ConnectionSemantic::Depth, 0}), nullptr);
        log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.outputRefusal), std::string::npos) << c.routine->getName() << ": " << log;
    }
}

} // namespace
