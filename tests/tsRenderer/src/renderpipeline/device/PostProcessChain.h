/*
 * Provides the building blocks of the post-processing device tests. PatternRoutine draws a
 * synthetic image from a uniform block, and FarDepthRoutine supplies a depth image of 1.
 * ChainPipeline hands itself to a test-written script, which adds and connects routines and
 * returns the one whose colour output becomes the pipeline's output. PostProcessChainTest opens
 * the device with the pattern effect, then builds such a pipeline, runs three frames and reads the
 * returned routine's image back, either as bytes or as half floats decoded to floats with a PNG
 * beside them; openWithPattern (or open) must come first.
 */
#pragma once

// What the post-processing device tests build their chains from: a pattern routine drawing a
// synthetic image (data/postProcessPattern.frag), a depth image cleared to the far plane, a pipeline
// whose chain the test writes, and a test base that runs such a chain and reads its last image back.

#include "RoutineDeviceTest.h"
#include "renderpipeline/FullscreenRoutine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace routinetest
{

// The two colour formats the chains draw in: 4 bytes per pixel, or 8 bytes per pixel as four half
// floats.
constexpr uint32_t kBytes = gfx::PixelFormat::R8G8B8A8Unorm;
constexpr uint32_t kHalfFloats = gfx::PixelFormat::R16G16B16A16Float;
constexpr RoutineConnection kColor{ConnectionSemantic::Color, 0};

// The pattern shader's block (data/postProcessPattern.frag).
struct Pattern
{
    enum Kind : uint32_t
    {
        Flat = 0,
        Ramp = 1,
        Spot = 2,
        Card = 3,
        Diagonal = 4
    };
    // The fields are four-byte values with no padding (32 bytes in all), and PatternRoutine sizes
    // its uniform buffer with sizeof(Pattern), so their order and types must stay as the shader's
    // block has them.
    float colour[4] = {0, 0, 0, 1};
    float spot[2] = {0, 0};
    float scale = 1.0f;
    uint32_t kind = Flat;
};

// Draws a pattern into a new image of its format.
class PatternRoutine : public FullscreenRoutine
{
  public:
    // Keeps its own copy of the pattern, which update writes into the uniform buffer on every
    // frame.
    PatternRoutine(uint32_t format, const Pattern& pattern) : format(format), pattern(pattern) {}

    void init(const RoutineInitContext& context) override
    {
        keepContext(context);
        common().createPass(pass, passDesc(context, &format, context.width, context.height, sizeof(Pattern)),
                            0, false);
    }
    void createPipelines(SharedDataMap&) override
    {
        // A failed lookup fails the test and returns before the pipeline is created.
        ASSERT_TRUE(findPassEffect(pass, "testPostProcessPattern"));
        // Binds the pass's dynamic uniform buffer at binding 1, the only binding left once
        // openWithPattern erases the effect's input image.
        const RoutineUniformBinding uniforms{1, pass.uniformBuffer, pass.uniformSize, 0,
                                             gfx::DescriptorType::UniformBufferDynamic};
        common().createPassPipelineEx(pass, &uniforms, 1, nullptr, 0);
    }
    void release() override { common().destroyPass(pass); }
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment*) override
    {
        // A source routine accepts no input, so any connection into it is logged and refused.
        logUnhandledConnection(connection);
        return false;
    }
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override
    {
        return giveColorOutput(connection, pass);
    }
    void update(const ViewList&) override { writeUniforms(pass, pattern); }
    void execute() override { common().recordPass(pass, true, nullptr); }
    const char* getName() const override { return "PatternRoutine"; }

  private:
    RoutinePass pass;
    uint32_t format;
    Pattern pattern;
};

// A depth image cleared to the far plane (1), nothing drawn into it.
class FarDepthRoutine : public RenderRoutine
{
  public:
    void init(const RoutineInitContext& context) override
    {
        gfx::GraphicsPassDesc desc{};
        desc.attachmentCount = 1;
        desc.formats[0] = gfx::PixelFormat::Depth;
        desc.width = context.width;
        desc.height = context.height;
        pass = gfx::createGraphicsPass(context.stage, desc, 0, nullptr, 0, nullptr);
        // The pass's one attachment starts from a constant whose first component is 1, and no draw
        // ever overwrites it.
        gfx::setInputAttachment(pass, 0, gfx::createConstantColor(context.graph, 1, 0, 0, 0));
    }
    void createPipelines(SharedDataMap&) override {}
    void release() override { pass = nullptr; }
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment*) override
    {
        logUnhandledConnection(connection);
        return false;
    }
    gfx::Attachment* getOutputConnection(const RoutineConnection&) override
    {
        return gfx::getOutputAttachment(pass, 0);
    }
    void update(const ViewList&) override {}
    void execute() override
    {
        // An empty recording is still executed, so the pass runs each frame and its output carries
        // the constant depth.
        gfx::CommandList* list = gfx::beginRecording(pass);
        gfx::endRecording(pass, list);
        gfx::executeRecording(pass, list);
    }
    const char* getName() const override { return "FarDepthRoutine"; }

  private:
    gfx::GraphicsPass* pass = nullptr;
};

// A pipeline whose chain the test writes; the routine the script returns feeds the output.
class ChainPipeline : public CommonRenderPipeline
{
  public:
    using CommonRenderPipeline::CommonRenderPipeline;
    using RenderPipelineBase::addRoutine;
    using RenderPipelineBase::connect;

    std::function<RenderRoutine*(ChainPipeline&)> script;

  protected:
    // The script must return a routine it has added, since its colour output becomes the
    // pipeline's output; an unset script makes the std::function call throw.
    void buildRoutines() override { setOutputAttachment(script(*this)->getOutputConnection(kColor)); }
};

// A pattern feeding one routine.
inline std::function<RenderRoutine*(ChainPipeline&)> patternInto(uint32_t format, const Pattern& pattern,
                                                                 RenderRoutine* routine)
{
    // Captures format, pattern and the routine pointer by copy, so the caller's pattern may go out
    // of scope before the pipeline is built.
    return [=](ChainPipeline& p)
    {
        auto* source = new PatternRoutine(format, pattern);
        p.addRoutine(source);
        p.addRoutine(routine);
        p.connect(source, ConnectionSemantic::Color, routine, ConnectionSemantic::Color);
        return routine;
    };
}

inline float halfToFloat(uint16_t half)
{
    // Worked example: 0x3C00 has sign 0, exponent 15 and mantissa 0, so the value is 1024 ·
    // 2^(15−25) = 1.0. Exponent 0 gives the subnormals, mantissa · 2^−24, and exponent 31 gives
    // infinity or NaN.
    const uint32_t sign = (half >> 15) & 1, exponent = (half >> 10) & 31, mantissa = half & 1023;
    float value = exponent == 0    ? std::ldexp(float(mantissa), -24)
                  : exponent == 31 ? (mantissa ? NAN : INFINITY)
                                   : std::ldexp(float(mantissa | 1024), int(exponent) - 25);
    return sign ? -value : value;
}

class PostProcessChainTest : public RoutineDeviceTest
{
  protected:
    // Every routine effect, the pattern's and the given further ones.
    void openWithPattern(uint32_t width, uint32_t height, std::vector<ts::content::EffectDesc> extra = {})
    {
        std::vector<ts::content::EffectDesc> effects = ts::content::routineEffects();
        ts::content::EffectDesc pattern =
            ts::content::fullscreenEffect("testPostProcessPattern", "test/postProcessPattern.frag.spv", true);
        // Assumes the effect lists its input image first; the pattern reads no image.
        pattern.bindings.erase(pattern.bindings.begin()); // no input image
        effects.push_back(pattern);
        effects.insert(effects.end(), extra.begin(), extra.end());
        open(width, height, effects);
    }

    // Builds the chain, runs three frames and reads the last routine's image.
    std::vector<uint8_t> run(uint32_t width, uint32_t height,
                             std::function<RenderRoutine*(ChainPipeline&)> script, const std::string& picture,
                             const FrameConstants& view = FrameConstants{})
    {
        ChainPipeline pipeline(width, height);
        RenderRoutine* last = nullptr;
        // Records the routine the script returns, so that its output can be read after the build;
        // last refers to a local that outlives the build.
        pipeline.script = [&](ChainPipeline& p) { return last = script(p); };
        build(pipeline);
        runFrames(3, view);
        // The read-back happens before releaseFrame, while the frame's attachments are still held.
        std::vector<uint8_t> pixels = readBack(last->getOutputConnection(kColor), picture);
        renderer->releaseFrame();
        return pixels;
    }

    // The same for a half-float image, as floats; the picture shows them clamped to 0..1.
    std::vector<float> runHalfFloats(uint32_t width, uint32_t height,
                                     std::function<RenderRoutine*(ChainPipeline&)> script,
                                     const std::string& picture,
                                     const FrameConstants& view = FrameConstants{})
    {
        ChainPipeline pipeline(width, height);
        RenderRoutine* last = nullptr;
        pipeline.script = [&](ChainPipeline& p) { return last = script(p); };
        build(pipeline);
        runFrames(3, view);
        const gfx::Attachment* attachment = last->getOutputConnection(kColor);
        const gfx::AttachmentImage image =
            gfx::getAttachmentImage(attachment->producer, attachment->outputIndex);
        const std::vector<uint8_t> bytes =
            routinetest::readColorAttachment(device, image.view, width, height, 8);
        renderer->releaseFrame();

        // Each pair of bytes is one half float, so the result holds width · height · 4 values.
        std::vector<float> values(bytes.size() / 2);
        std::vector<uint8_t> shown(values.size());
        for (size_t i = 0; i < values.size(); ++i)
        {
            uint16_t half;
            // Copies the two bytes in host byte order, which avoids an unaligned uint16_t read.
            std::memcpy(&half, &bytes[i * 2], 2);
            values[i] = halfToFloat(half);
            // Alpha is shown opaque, while colour is clamped and rounded, so 2.5 shows as 255 and
            // 0.5 as lround(127.5) = 128.
            shown[i] = i % 4 == 3 ? 255 : uint8_t(std::lround(std::clamp(values[i], 0.0f, 1.0f) * 255));
        }
        const std::string folder = routinetest::pictureFolder();
        // The result is ignored, so a folder that already exists does no harm.
        mkdir(folder.c_str(), 0755);
        EXPECT_TRUE(testsupport::writePng(folder + "/" + picture + ".png", width, height, shown));
        return values;
    }
};

} // namespace routinetest
