// Two full-screen routines over the render common: one writes a gradient scaled by its per-frame
// uniform block, the next samples it and exchanges red and green. The read-back frame holds the
// gradient's values, each within one step of the exact one.

#include "Effect.h"
#include "RenderCommon.h"
#include "RoutineDeviceTest.h"
#include "gfx/Gfx.h"

#include <cmath>
#include <cstring>

namespace
{

const auto* const displayEnvironment = ::testing::AddGlobalTestEnvironment(new routinetest::DisplayEnvironment);

using routinetest::RoutineDeviceTest;
using namespace ts::content;

const uint32_t kFormat = gfx::PixelFormat::R8G8B8A8Unorm;

// The two routines' shared part: one full-screen pass whose colour is the routine's output.
class FullscreenTestRoutine : public RenderRoutine
{
  public:
    FullscreenTestRoutine(uint32_t inputs, uint64_t uniformSize)
        : inputCount(inputs), uniformSize(uniformSize)
    {
    }

    void init(const RoutineInitContext& context) override
    {
        renderer = context.renderer;
        renderer->getRenderCommon()->createPass(pass,
                                                RoutinePassDesc{context.stage, &kFormat, 1, context.width,
                                                                context.height, context.pool, uniformSize},
                                                inputCount, false);
    }
    void release() override { renderer->getRenderCommon()->destroyPass(pass); }
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override
    {
        if (connection.semantic == ConnectionSemantic::Color && inputCount > 0)
        {
            gfx::setInputAttachment(pass.pass, 1, attachment);
            return true;
        }
        logUnhandledConnection(connection);
        return false;
    }
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override
    {
        if (connection.semantic == ConnectionSemantic::Color)
            return gfx::getOutputAttachment(pass.pass, 0);
        logUnhandledConnection(connection);
        return nullptr;
    }
    void execute() override { renderer->getRenderCommon()->recordPass(pass, true, nullptr); }

  protected:
    Renderer* renderer = nullptr;
    RoutinePass pass;
    uint32_t inputCount;
    uint64_t uniformSize;
};

// Writes (u x scale.x, v x scale.y, scale.z, 1); the scale reaches the GPU at every update.
class GradientRoutine : public FullscreenTestRoutine
{
  public:
    GradientRoutine() : FullscreenTestRoutine(0, sizeof(scale)) {}

    void createPipelines(SharedDataMap&) override
    {
        pass.effect = renderer->getRegistry()->findEffect("testGradient").get();
        const RoutineUniformBinding uniforms{1, pass.uniformBuffer, pass.uniformSize, 0,
                                             gfx::DescriptorType::UniformBufferDynamic};
        renderer->getRenderCommon()->createPassPipelineEx(pass, &uniforms, 1, nullptr, 0);
    }
    void update(const ViewList&) override
    {
        std::memcpy(gfx::getFrameData(renderer->getRegistry()->getDevice(), pass.uniformBuffer), scale,
                    sizeof(scale));
    }
    const char* getName() const override { return "GradientRoutine"; }

    float scale[4] = {1.0f, 1.0f, 0.25f, 0.0f};
};

// Samples its input (point sampling) and exchanges red and green.
class SwapRoutine : public FullscreenTestRoutine
{
  public:
    SwapRoutine() : FullscreenTestRoutine(1, 0) {}

    void createPipelines(SharedDataMap&) override
    {
        RenderCommon* common = renderer->getRenderCommon();
        common->createPassPipeline(pass, "testSwapRedGreen", common->getPointClampSampler());
    }
    void update(const ViewList&) override {}
    const char* getName() const override { return "SwapRoutine"; }
};

class TwoPassPipeline : public CommonRenderPipeline
{
  public:
    using CommonRenderPipeline::CommonRenderPipeline;
    GradientRoutine* gradient = nullptr;
    SwapRoutine* swap = nullptr;

  protected:
    void buildRoutines() override
    {
        gradient = new GradientRoutine;
        swap = new SwapRoutine;
        addRoutine(gradient);
        addRoutine(swap);
        connect(gradient, ConnectionSemantic::Color, swap, ConnectionSemantic::Color);
        setOutputAttachment(swap->getOutputConnection(RoutineConnection{ConnectionSemantic::Color, 0}));
    }
};

std::vector<EffectDesc> twoPassEffects()
{
    EffectDesc gradient = fullscreenEffect("testGradient", "test/gradient.frag.spv", true);
    gradient.bindings.erase(gradient.bindings.begin()); // no input image
    return {gradient, fullscreenEffect("testSwapRedGreen", "test/swapRedGreen.frag.spv", false)};
}

using FullscreenPassesTest = RoutineDeviceTest;

TEST_F(FullscreenPassesTest, SecondPassReadsTheGradientTheFirstWrote)
{
    constexpr uint32_t width = 64, height = 48;
    open(width, height, twoPassEffects());
    TwoPassPipeline pipeline(width, height);
    build(pipeline);
    pipeline.gradient->scale[2] = 0.5f; // reaches the GPU with the next update
    runFrames(3, FrameConstants{});

    const std::vector<uint8_t> pixels =
        readBack(pipeline.swap->getOutputConnection(RoutineConnection{ConnectionSemantic::Color, 0}),
                 "fullscreen_passes");
    int worst = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            // Texture coordinates at the pixel's centre, 0 at the left and top edges.
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            const double expected[4] = {v * 255.0, u * 255.0, 0.5 * 255.0, 255.0};
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, static_cast<int>(std::ceil(
                                            std::abs(pixels[(y * width + x) * 4 + c] - expected[c]))));
        }
    EXPECT_LE(worst, 1);
    renderer->releaseFrame();
}

} // namespace
