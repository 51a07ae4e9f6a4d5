// The material read as the lit surfaces read it, through an anisotropic sampler, on quads whose texture
// coordinates run wild (as a triangle's helper pixels do near the camera plane). Unbounded, the
// software device's elliptical filter averages such a quad over a box millions of texels long (with
// a compressed texture that held one tile for minutes); bounded, a wild quad reads the texture's
// coarsest level and every sane quad the texture where it is.

#include "Effect.h"
#include "RenderCommon.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "RoutineDeviceTest.h"
#include "Texture.h"
#include "gfx/Gfx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

const auto* const displayEnvironment =
    ::testing::AddGlobalTestEnvironment(new routinetest::DisplayEnvironment);

using routinetest::RoutineDeviceTest;
using namespace ts::content;

const uint32_t kFormat = gfx::PixelFormat::R8G8B8A8Unorm;
constexpr uint32_t kWidth = 64, kHeight = 48;
// The material's coarsest level, one texel of a colour found nowhere in its finer levels.
constexpr uint8_t kCoarsest[4] = {200, 40, 120, 255};

// The material: as large as the picture, its first level the gradient (u, v, 0.25) of the pixels'
// places, then every level down to one texel; the levels between are mid grey.
ts::PackageTexture materialTexture()
{
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t w = kWidth, h = kHeight;; w = std::max(w / 2, 1u), h = std::max(h / 2, 1u))
    {
        std::vector<uint8_t> level(w * h * 4, 128);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                uint8_t* texel = &level[(y * w + x) * 4];
                if (levels.empty())
                {
                    texel[0] = static_cast<uint8_t>(std::lround((x + 0.5) / w * 255.0));
                    texel[1] = static_cast<uint8_t>(std::lround((y + 0.5) / h * 255.0));
                    texel[2] = 64;
                }
                else if (w == 1 && h == 1)
                    std::copy(kCoarsest, kCoarsest + 4, texel);
                texel[3] = 255;
            }
        levels.push_back(std::move(level));
        if (w == 1 && h == 1)
            return routinetest::rgbaTexture(kWidth, kHeight, std::move(levels));
    }
}

// One full-screen pass reading the package's "material" through the effect "testWildMaterialQuads".
class MaterialPassRoutine : public RenderRoutine
{
  public:
    void init(const RoutineInitContext& context) override
    {
        renderer = context.renderer;
        RoutinePassDesc desc{context.stage, &kFormat, 1, context.width, context.height, context.pool, 0};
        renderer->getRenderCommon()->createPass(pass, desc, 0, false);
    }
    void createPipelines(SharedDataMap&) override
    {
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
        material = renderer->getRegistry()->findTexture("material");
        pass.effect = renderer->getRegistry()->findEffect("testWildMaterialQuads").get();
        const RoutineImage view{material->createImageView()->getView(), sampler->getSampler()};
        const RoutineImageBinding image{0, 0, {view}};
        renderer->getRenderCommon()->createPassPipelineEx(pass, nullptr, 0, &image, 1);
    }
    void release() override { renderer->getRenderCommon()->destroyPass(pass); }
    bool setInputConnection(const RoutineConnection&, gfx::Attachment*) override { return false; }
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override
    {
        return connection.semantic == ConnectionSemantic::Color ? gfx::getOutputAttachment(pass.pass, 0)
                                                                : nullptr;
    }
    void update(const ViewList&) override {}
    void execute() override { renderer->getRenderCommon()->recordPass(pass, true, nullptr); }
    const char* getName() const override { return "MaterialPassRoutine"; }

  private:
    Renderer* renderer = nullptr;
    RoutinePass pass;
    ts::ResourceRef<ts::Sampler> sampler;
    ts::ResourceRef<ts::Texture> material;
};

class WildQuadsPipeline : public CommonRenderPipeline
{
  public:
    using CommonRenderPipeline::CommonRenderPipeline;
    MaterialPassRoutine* reader = nullptr;

  protected:
    void buildRoutines() override
    {
        reader = new MaterialPassRoutine;
        addRoutine(reader);
        setOutputAttachment(reader->getOutputConnection(RoutineConnection{ConnectionSemantic::Color, 0}));
    }
};

using MaterialSampleDeviceTest = RoutineDeviceTest;

TEST_F(MaterialSampleDeviceTest, WildQuadsReadTheCoarsestLevelAndTheFrameEnds)
{
    const EffectDesc reader =
        fullscreenEffect("testWildMaterialQuads", "test/wildMaterialQuads.frag.spv", false);
    open(kWidth, kHeight, {reader}, {{"material", materialTexture()}});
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
            // The first level's gradient where the pixel reads it, or the coarsest level for a wild quad.
            const bool wild = x >= 32;
            const double sane[3] = {(x + 0.5) / kWidth * 255.0, (y + 0.5) / kHeight * 255.0, 64.0};
            for (int c = 0; c < 3; ++c)
            {
                const double expected = wild ? kCoarsest[c] : sane[c];
                const int off =
                    static_cast<int>(std::ceil(std::abs(pixels[(y * kWidth + x) * 4 + c] - expected)));
                (wild ? worstWild : worstSane) = std::max(wild ? worstWild : worstSane, off);
            }
        }
    // A sane quad reads the first level at its texel, within a few steps; a wild one the one texel.
    EXPECT_LE(worstSane, 3);
    EXPECT_LE(worstWild, 2);
    renderer->releaseFrame();
}

} // namespace
