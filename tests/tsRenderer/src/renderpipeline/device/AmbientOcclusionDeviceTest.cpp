// The ambient occlusion on the device over a traced scene (depth and packed normals) and a flat grey
// colour image: a wall facing the camera darkens nothing, not even beside a post far nearer, the
// inside corner where a floor meets the wall darkens, at every quality level; with a secondary colour
// only that is darkened, then added.

#include "PostProcessChain.h"
#include "renderpipeline/AdaptiveScreenSpaceAmbientOcclusionRoutine.h"
#include "scene/ClipSpaceCorrection.h"
#include "scene/SceneMath.h"

#include <numbers>

namespace
{

const auto* const displayEnvironment =
    ::testing::AddGlobalTestEnvironment(new routinetest::DisplayEnvironment);

using namespace routinetest;

constexpr uint32_t kSize = 64;
constexpr float kNear = 0.1f, kFar = 100.0f;
constexpr float kGrey = 0.5f;

// The scene shader's block (data/occlusionScene.frag).
struct SceneBlock
{
    float tanHalfFov[2] = {1.0f, 1.0f};
    float nearFar[2] = {kNear, kFar};
    float wallDistance = 4.0f;
    float floorHeight = -2.0f;
    uint32_t withFloor = 0;
    float postDistance = 0.0f;
};

enum class Scene
{
    Wall,
    Corner,            // the floor meets the wall
    PostBeforeTheWall, // a post 3 nearer than the wall, beyond the effect radius
};

// Draws the traced scene: packed normals (Auxiliary) and depth (Depth).
class OcclusionSceneRoutine : public FullscreenRoutine
{
  public:
    explicit OcclusionSceneRoutine(Scene scene)
    {
        block.withFloor = scene == Scene::Corner ? 1 : 0;
        block.postDistance = scene == Scene::PostBeforeTheWall ? block.wallDistance - 3.0f : 0.0f;
    }

    void init(const RoutineInitContext& context) override
    {
        keepContext(context);
        const uint32_t formats[2] = {gfx::PixelFormat::R8G8B8A8Unorm, gfx::PixelFormat::Depth};
        RoutinePassDesc desc = passDesc(context, formats, context.width, context.height, sizeof(SceneBlock));
        desc.formatCount = 2;
        const BlendState off{false, 1, 1, 0, 1, 1, 0, 15};
        const BlendState states[2] = {off, off};
        common().createPassEx(pass, desc, 0, 2, states);
        pass.state.blend.attachmentCount = 1; // the depth attachment does not blend
        pass.state.depthStencil.depthTestEnable = true;
        pass.state.depthStencil.depthWriteEnable = true;
        pass.state.depthStencil.depthCompareOp = gfx::CompareOp::Always;
    }
    void createPipelines(SharedDataMap&) override
    {
        ASSERT_TRUE(findPassEffect(pass, "testOcclusionScene"));
        const RoutineUniformBinding uniforms{1, pass.uniformBuffer, pass.uniformSize, 0,
                                             gfx::DescriptorType::UniformBufferDynamic};
        common().createPassPipelineEx(pass, &uniforms, 1, nullptr, 0);
    }
    void release() override { common().destroyPass(pass); }
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment*) override
    {
        logUnhandledConnection(connection);
        return false;
    }
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override
    {
        return gfx::getOutputAttachment(pass.pass, connection.semantic == ConnectionSemantic::Depth ? 1 : 0);
    }
    void update(const ViewList&) override { writeUniforms(pass, block); }
    void execute() override { common().recordPass(pass, true, nullptr); }
    const char* getName() const override { return "OcclusionSceneRoutine"; }

  private:
    RoutinePass pass;
    SceneBlock block;
};

class AmbientOcclusionDeviceTest : public PostProcessChainTest
{
  protected:
    void SetUp() override
    {
        PostProcessChainTest::SetUp();
        ts::content::EffectDesc scene =
            ts::content::fullscreenEffect("testOcclusionScene", "test/occlusionScene.frag.spv", true);
        scene.bindings.erase(scene.bindings.begin()); // no input image
        openWithPattern(kSize, kSize, {scene});
    }

    // The grey image with the scene's occlusion at that quality, read back as the red channel.
    // With a secondary colour, the grey is that and the colour it is added onto is `base`.
    std::vector<float> occlude(Scene scene, int32_t quality, const std::string& picture,
                               bool secondary = false, float base = 0.0f, float detailStrength = 0.5f)
    {
        auto* occlusion = new AdaptiveScreenSpaceAmbientOcclusionRoutine(kHalfFloats, secondary, quality);
        occlusion->ssaoParameters.effectRad = 2.0f;
        occlusion->ssaoParameters.detailAOShadowStrength = detailStrength;
        const auto chain = [=](ChainPipeline& p) -> RenderRoutine*
        {
            Pattern grey;
            grey.colour[0] = grey.colour[1] = grey.colour[2] = kGrey;
            auto* traced = new OcclusionSceneRoutine(scene);
            auto* colour = new PatternRoutine(kHalfFloats, grey);
            p.addRoutine(traced);
            p.addRoutine(colour);
            p.addRoutine(occlusion);
            p.connect(traced, ConnectionSemantic::Depth, 0, occlusion, ConnectionSemantic::Depth, 0);
            p.connect(traced, ConnectionSemantic::Auxiliary, 0, occlusion, ConnectionSemantic::Auxiliary, 0);
            if (!secondary)
            {
                p.connect(colour, ConnectionSemantic::Color, 0, occlusion, ConnectionSemantic::Color, 0);
                return occlusion;
            }
            Pattern flat;
            flat.colour[0] = flat.colour[1] = flat.colour[2] = base;
            auto* baseColour = new PatternRoutine(kHalfFloats, flat);
            p.addRoutine(baseColour);
            p.connect(colour, ConnectionSemantic::Color, 0, occlusion, ConnectionSemantic::SecondaryColor, 0);
            p.connect(baseColour, ConnectionSemantic::Color, 0, occlusion, ConnectionSemantic::Color, 0);
            return occlusion;
        };
        FrameConstants view;
        view.projection = math::perspective(std::numbers::pi_v<float> / 2, 1.0f, kNear, kFar);
        view.clipProjection = math::multiply(ts::clipSpaceCorrection(), view.projection);
        view.nearPlane = kNear;
        view.farPlane = kFar;
        const std::vector<float> values = runHalfFloats(kSize, kSize, chain, picture, view);
        std::vector<float> red(kSize * kSize);
        for (size_t i = 0; i < red.size(); ++i)
            red[i] = values[i * 4];
        return red;
    }

    // Every pixel keeps the grey.
    void expectNothingDarkenedAtAnyQuality(Scene scene, const std::string& picture)
    {
        for (int32_t quality : {-1, 0, 1, 2})
        {
            const std::vector<float> red =
                occlude(scene, quality, picture + "_q" + std::to_string(quality + 1));
            for (uint32_t i = 0; i < red.size(); ++i)
                ASSERT_NEAR(red[i], kGrey, 0.005f)
                    << "quality " << quality << ", pixel " << i % kSize << ", " << i / kSize;
        }
    }

    // The mean of the rows [first, last] over the middle half of the columns.
    static double meanOfRows(const std::vector<float>& red, uint32_t first, uint32_t last)
    {
        double sum = 0;
        int count = 0;
        for (uint32_t y = first; y <= last; ++y)
            for (uint32_t x = kSize / 4; x < 3 * kSize / 4; ++x, ++count)
                sum += red[y * kSize + x];
        return sum / count;
    }
};

TEST_F(AmbientOcclusionDeviceTest, FlatWallIsNotDarkenedAtAnyQuality)
{
    expectNothingDarkenedAtAnyQuality(Scene::Wall, "occlusion_wall");
}

// A dark halo around everything in front of a wall would show the depth step, not the wall's occlusion.
TEST_F(AmbientOcclusionDeviceTest, WallBesideAPostFarNearerIsNotDarkenedAtAnyQuality)
{
    expectNothingDarkenedAtAnyQuality(Scene::PostBeforeTheWall, "occlusion_post");
}

TEST_F(AmbientOcclusionDeviceTest, InsideCornerIsDarkenedAtEveryQuality)
{
    // The floor meets the wall 2 below the camera 4 ahead: at 3/4 of the height (row 48 of 64).
    for (int32_t quality : {-1, 0, 1, 2})
    {
        const std::vector<float> red =
            occlude(Scene::Corner, quality, "occlusion_corner_q" + std::to_string(quality + 1));
        const double corner = meanOfRows(red, 44, 50);
        const double openWall = meanOfRows(red, 4, 12);
        EXPECT_NEAR(openWall, kGrey, 0.01) << "quality " << quality;
        EXPECT_LT(corner, 0.9 * openWall) << "quality " << quality;
        for (float value : red)
            ASSERT_LE(value, kGrey + 0.005f) << "quality " << quality; // occlusion only ever darkens
    }
}

TEST_F(AmbientOcclusionDeviceTest, WithTheSecondaryColourOnlyThatIsOccludedThenAddedOntoTheColour)
{
    const float base = 0.2f;
    const std::vector<float> red = occlude(Scene::Corner, 2, "occlusion_corner_secondary", true, base);
    // The open wall shows colour plus the whole secondary colour, the corner less of the latter, and
    // the colour itself is never darkened.
    EXPECT_NEAR(meanOfRows(red, 4, 12), base + kGrey, 0.01);
    EXPECT_LT(meanOfRows(red, 44, 50), base + 0.9 * kGrey);
    for (float value : red)
        ASSERT_GE(value, base - 0.005f);
}

TEST_F(AmbientOcclusionDeviceTest, DetailShadowStrengthDarkensTheCornerAndLeavesTheWall)
{
    const std::vector<float> without =
        occlude(Scene::Corner, 2, "occlusion_corner_no_detail", false, 0.0f, 0.0f);
    const std::vector<float> with =
        occlude(Scene::Corner, 2, "occlusion_corner_full_detail", false, 0.0f, 1.0f);
    EXPECT_LT(meanOfRows(with, 44, 50), meanOfRows(without, 44, 50) - 0.005);
    EXPECT_NEAR(meanOfRows(with, 4, 12), kGrey, 0.01);
    for (float value : with)
        ASSERT_LE(value, kGrey + 0.005f);
}

} // namespace
