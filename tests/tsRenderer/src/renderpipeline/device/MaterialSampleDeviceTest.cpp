// The material read as the lit surfaces read it, through an anisotropic sampler, on quads whose texture
// coordinates run wild (as a triangle's helper pixels do near the camera plane). Unbounded, the
// software device's elliptical filter averages such a quad over a box millions of texels long (with
// a compressed texture that held one tile for minutes); bounded, a wild quad reads the image's middle
// and every sane quad the image where it is.

#include "Effect.h"
#include "RenderCommon.h"
#include "ResourceRegistry.h"
#include "RoutineDeviceTest.h"
#include "gfx/Gfx.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

const auto* const displayEnvironment =
    ::testing::AddGlobalTestEnvironment(new routinetest::DisplayEnvironment);

using routinetest::RoutineDeviceTest;
using namespace ts::content;

const uint32_t kFormat = gfx::PixelFormat::R8G8B8A8Unorm;
constexpr uint32_t kWidth = 64, kHeight = 48;

// One full-screen pass: (u, v, 0.25, 1) without an input, or the input read by the effect given.
class MaterialPassRoutine : public RenderRoutine
{
  public:
    explicit MaterialPassRoutine(const char* effectName) : effectName(effectName) {}

    void init(const RoutineInitContext& context) override
    {
        renderer = context.renderer;
        const bool reads = std::string(effectName) != "testGradient";
        renderer->getRenderCommon()->createPass(pass,
                                                RoutinePassDesc{context.stage, &kFormat, 1, context.width,
                                                                context.height, context.pool,
                                                                reads ? 0u : 16u},
                                                reads ? 1 : 0, false);
    }
    void createPipelines(SharedDataMap&) override
    {
        RenderCommon* common = renderer->getRenderCommon();
        if (std::string(effectName) == "testGradient")
        {
            pass.effect = renderer->getRegistry()->findEffect(effectName).get();
            const RoutineUniformBinding uniforms{1, pass.uniformBuffer, pass.uniformSize, 0,
                                                 gfx::DescriptorType::UniformBufferDynamic};
            common->createPassPipelineEx(pass, &uniforms, 1, nullptr, 0);
            return;
        }
        // As the high-end chain's material samplers (trilinear, anisotropy 16), clamped at the edges.
        gfx::SamplerDesc desc{};
        desc.minFilter = desc.magFilter = gfx::Filter::Linear;
        desc.mipmapMode = gfx::MipmapMode::Linear;
        desc.addressModeU = desc.addressModeV = desc.addressModeW = gfx::AddressMode::ClampToEdge;
        desc.anisotropyEnable = true;
        desc.maxAnisotropy = 16.0f;
        desc.maxLod = 16.0f;
        desc.compareOp = gfx::CompareOp::Always;
        sampler = renderer->getRegistry()->createSampler(desc);
        common->createPassPipeline(pass, effectName, sampler.get());
    }
    void release() override { renderer->getRenderCommon()->destroyPass(pass); }
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override
    {
        if (connection.semantic != ConnectionSemantic::Color)
            return false;
        gfx::setInputAttachment(pass.pass, 1, attachment);
        return true;
    }
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override
    {
        return connection.semantic == ConnectionSemantic::Color ? gfx::getOutputAttachment(pass.pass, 0)
                                                                : nullptr;
    }
    void update(const ViewList&) override
    {
        if (pass.uniformBuffer)
        {
            const float scale[4] = {1.0f, 1.0f, 0.25f, 0.0f};
            std::memcpy(gfx::getFrameData(renderer->getRegistry()->getDevice(), pass.uniformBuffer), scale,
                        sizeof(scale));
        }
    }
    void execute() override { renderer->getRenderCommon()->recordPass(pass, true, nullptr); }
    const char* getName() const override { return "MaterialPassRoutine"; }

  private:
    const char* effectName;
    Renderer* renderer = nullptr;
    RoutinePass pass;
    ts::ResourceRef<ts::Sampler> sampler;
};

class WildQuadsPipeline : public CommonRenderPipeline
{
  public:
    using CommonRenderPipeline::CommonRenderPipeline;
    MaterialPassRoutine* reader = nullptr;

  protected:
    void buildRoutines() override
    {
        auto* gradient = new MaterialPassRoutine("testGradient");
        reader = new MaterialPassRoutine("testWildMaterialQuads");
        addRoutine(gradient);
        addRoutine(reader);
        connect(gradient, ConnectionSemantic::Color, reader, ConnectionSemantic::Color);
        setOutputAttachment(reader->getOutputConnection(RoutineConnection{ConnectionSemantic::Color, 0}));
    }
};

using MaterialSampleDeviceTest = RoutineDeviceTest;

TEST_F(MaterialSampleDeviceTest, WildQuadsReadTheMiddleAndTheFrameEnds)
{
    EffectDesc gradient = fullscreenEffect("testGradient", "test/gradient.frag.spv", true);
    gradient.bindings.erase(gradient.bindings.begin()); // no input image
    open(kWidth, kHeight,
         {gradient, fullscreenEffect("testWildMaterialQuads", "test/wildMaterialQuads.frag.spv", false)});
    WildQuadsPipeline pipeline(kWidth, kHeight);
    build(pipeline);
    runFrames(2, FrameConstants{});

    const std::vector<uint8_t> pixels =
        readBack(pipeline.reader->getOutputConnection(RoutineConnection{ConnectionSemantic::Color, 0}),
                 "wild_material_quads");
    int worstSane = 0, worstWild = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            // The gradient where the pixel reads it: its own place, or the middle for a wild quad.
            const bool wild = x >= 32;
            const double u = wild ? 0.5 : (x + 0.5) / kWidth, v = wild ? 0.5 : (y + 0.5) / kHeight;
            const double expected[3] = {u * 255.0, v * 255.0, 0.25 * 255.0};
            for (int c = 0; c < 3; ++c)
            {
                const int off =
                    static_cast<int>(std::ceil(std::abs(pixels[(y * kWidth + x) * 4 + c] - expected[c])));
                (wild ? worstWild : worstSane) = std::max(wild ? worstWild : worstSane, off);
            }
        }
    // The filter averages a texel or two around the place, within a few steps of the gradient there.
    EXPECT_LE(worstSane, 3);
    EXPECT_LE(worstWild, 2);
    renderer->releaseFrame();
}

} // namespace
