// The shadow maps on the device: a box standing on a plane under a sun, seen by a camera from which
// the box lies in the second of three cascades. That cascade's map, read back through a pass that
// samples it as the shading passes do, holds the box top's depth where the box stands and, where
// the box's shadow falls on the plane, a depth nearer the light than the plane's own: the plane
// there is in shadow, and elsewhere it is not. The sun's direction reaches the cascades through the
// light culler's shadow-info request.

#include "RoutineDeviceTest.h"
#include "LightManager.h"
#include "RenderProxy.h"
#include "SceneRenderObject.h"
#include "renderpipeline/ClusteredLightCullerRoutine.h"
#include "renderpipeline/FullscreenRoutine.h"
#include "renderpipeline/ShadowMapRoutine.h"
#include "scene/ClipSpaceCorrection.h"
#include "tools/scenebuilder/MeshGenerator.h"

#include <array>
#include <cmath>
#include <cstring>

namespace
{

// Registers the display environment with GoogleTest, which takes ownership of it; keeping the
// returned pointer in a namespace-scope constant makes the registration happen during static
// initialisation, before any test runs.
const auto* const displayEnvironment = ::testing::AddGlobalTestEnvironment(new routinetest::DisplayEnvironment);

using routinetest::RoutineDeviceTest;

// Each cascade's map is kMapSize texels square, so the view routine's side-by-side output is 768 x
// 256.
constexpr uint32_t kMapSize = 256;
// Kept as a named constant rather than a literal so that its address can be given to passDesc as
// the output format.
constexpr uint32_t kHalfFloats = gfx::PixelFormat::R16G16B16A16Float;

// The three cascades' maps side by side in one colour image (depth in red), sampled as the shading
// passes sample them.
class ShadowMapViewRoutine : public FullscreenRoutine
{
  public:
    void init(const RoutineInitContext& context) override
    {
        keepContext(context);
        // The output is three maps wide and one map high, in the half-float format, so the red
        // channel holds depth more finely than 8 bits could.
        common().createPass(pass, passDesc(context, &kHalfFloats, 3 * kMapSize, kMapSize, 0), 3, false);
    }
    void createPipelines(SharedDataMap&) override
    {
        // The test adds this effect before opening the package; the assertion stops pipeline
        // creation if it is missing.
        ASSERT_TRUE(findPassEffect(pass, "testShadowMapDepth"));
        gfx::Sampler* sampler = common().getPointClampSampler()->getSampler();
        // Input slots 1 to 3 hold the three cascades (see setInputConnection), each read with the
        // point, clamped sampler; index 0 is not one of the maps.
        const RoutineImageBinding images[3] = {{0, 0, {{inputImageView(pass, 1), sampler}}},
                                               {2, 0, {{inputImageView(pass, 2), sampler}}},
                                               {3, 0, {{inputImageView(pass, 3), sampler}}}};
        common().createPassPipelineEx(pass, nullptr, 0, images, 3);
    }
    void release() override { common().destroyPass(pass); }
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override
    {
        // Only shadow-map connections 0 to 2 are accepted, and cascade i goes to input slot 1 + i;
        // any other connection returns false.
        if (connection.semantic != ConnectionSemantic::ShadowMap || connection.index > 2)
            return false;
        gfx::setInputAttachment(pass.pass, 1 + connection.index, attachment);
        return true;
    }
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override
    {
        return giveColorOutput(connection, pass);
    }
    void update(const ViewList&) override {}
    void execute() override { common().recordPass(pass, true, nullptr); }
    const char* getName() const override { return "ShadowMapViewRoutine"; }

  private:
    RoutinePass pass;
};

class ShadowPipeline : public CommonRenderPipeline
{
  public:
    // 160 x 160, the same size as the window the test opens.
    ShadowPipeline() : CommonRenderPipeline(160, 160) {}
    ShadowMapRoutine* shadows = nullptr;
    ShadowMapViewRoutine* view = nullptr;

  protected:
    void buildRoutines() override
    {
        // Every size is kMapSize, the same scale mapDepth uses to turn map coordinates into
        // texels.
        const float sizes[6] = {kMapSize, kMapSize, kMapSize, kMapSize, kMapSize, kMapSize};
        shadows = new ShadowMapRoutine(3, sizes);
        CascadeSplit splits[3];
        computeCascadeSplits(3, 0.5f, splits);
        const ShadowCascades::Size mapSizes[3] = {{kMapSize, kMapSize}, {kMapSize, kMapSize}, {kMapSize, kMapSize}};
        // Three cascades with the computed splits and kMapSize maps; the test expects the box,
        // 11.85 units along the camera's axis, to fall inside the second split.
        shadows->getCascades().configure(3, splits, mapSizes);
        shadows->getCascades().maxShadowDistance = 40.0f;
        // The culler is given the shadow routine so that its shadow-info request can pass the
        // sun's direction on; it is added ahead of the routine it feeds.
        auto* culler = new ClusteredLightCullerRoutine(getRenderer()->getLightManager(), shadows, false, 2048);
        addRoutine(culler);
        addRoutine(shadows);
        // Only materials in the SHADOWCASTER render set are drawn into the maps; the test's
        // material sets exactly that id.
        registerRenderSetConsumer(shadows, "SHADOWCASTER");
        view = new ShadowMapViewRoutine;
        addRoutine(view);
        for (uint32_t i = 0; i < 3; ++i)
            connect(shadows, ConnectionSemantic::ShadowMap, i, view, ConnectionSemantic::ShadowMap, i);
        // The view routine's colour output is the pipeline's result, which build attaches to the
        // read-back target.
        setOutputAttachment(view->getOutputConnection(RoutineConnection{ConnectionSemantic::Color, 0}));
    }
};

// Decodes a half float from its exponent and mantissa; the sign bit is not read. Example: 0x3B33
// has exponent 14 and mantissa 819, giving (819 + 1024) x 2^(14 - 25) = 1843 / 2048 ≈ 0.8999. An
// exponent of 0 takes the subnormal branch, mantissa x 2^-24.
float halfToFloat(uint16_t half)
{
    const uint32_t exponent = (half >> 10) & 31, mantissa = half & 1023;
    return exponent == 0 ? std::ldexp(float(mantissa), -24) : std::ldexp(float(mantissa | 1024), int(exponent) - 25);
}

// Builds a column-major transform in the layout inMap reads: the scales sit on the diagonal and
// the translation in elements 12 to 14, while the other elements keep Mat4's default.
Mat4 placed(float x, float y, float z, float sx, float sy, float sz)
{
    Mat4 m;
    m.m[0] = sx, m.m[5] = sy, m.m[10] = sz;
    m.m[12] = x, m.m[13] = y, m.m[14] = z;
    return m;
}

// Where a world point lands in a map: texture x, y and depth.
std::array<float, 3> inMap(const Mat4& shadowMatrix, const float p[3])
{
    float out[4];
    // Multiplies the column-major matrix by (p, 1) and then divides by w, which gives map x, y and
    // depth.
    for (int r = 0; r < 4; ++r)
        out[r] = shadowMatrix.m[r] * p[0] + shadowMatrix.m[4 + r] * p[1] + shadowMatrix.m[8 + r] * p[2] +
                 shadowMatrix.m[12 + r];
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

using ShadowMapDeviceTest = RoutineDeviceTest;

TEST_F(ShadowMapDeviceTest, BoxOverPlaneCastsItsShadowIntoTheCascadeThatCoversIt)
{
    uint32_t planeMesh = 0, boxMesh = 0;
    // The standard routine effects, among them shadowCaster, plus a fullscreen effect that reads
    // the maps.
    std::vector<ts::content::EffectDesc> effects = ts::content::routineEffects();
    ts::content::EffectDesc mapView =
        ts::content::fullscreenEffect("testShadowMapDepth", "test/shadowMapDepth.frag.spv", false);
    // Two more fragment image bindings, so that the effect can take all three maps the view
    // routine binds.
    mapView.bindings.push_back({0, 2, ts::content::kImage, ts::content::kFragment});
    mapView.bindings.push_back({0, 3, ts::content::kImage, ts::content::kFragment});
    effects.push_back(mapView);
    open(160, 160, effects, {},
         [](ts::AssetPackage& package)
         {
             package.vertexLayouts.push_back(ts::PackageVertexLayout{{52, 52, 51}});
             const uint32_t layout = static_cast<uint32_t>(package.vertexLayouts.size() - 1);
             package.meshes.push_back(ts::content::makePlane(layout, 1.0f));
             package.meshes.push_back(ts::content::makeBox(layout));
         });
    // The ids come back in the order the meshes were added, plane first and box second, and the
    // test relies on that order.
    const std::vector<uint32_t> meshIds = loader->getMeshIds();
    ASSERT_EQ(meshIds.size(), 2u);
    planeMesh = meshIds[0], boxMesh = meshIds[1];

    ShadowPipeline pipeline;
    build(pipeline);

    Light* sun = renderer->getLightManager()->createLight(1, true);
    // This direction is not normalised: its length is sqrt(0.3² + 1 + 0.2²) = sqrt(1.13) ≈ 1.063,
    // and the checks below divide by that length.
    const float sunDirection[3] = {0.3f, -1.0f, 0.2f};
    sun->setDirection(sunDirection[0], sunDirection[1], sunDirection[2]);

    ts::ResourceRef<ts::Material> caster = registry->createMaterial();
    caster->setEffect(registry->findEffect("shadowCaster").get());
    // This id makes the shadow routine, which is registered as the SHADOWCASTER consumer, draw
    // both proxies.
    caster->renderSetId = ts::ResourceRegistry::getRenderSetId("SHADOWCASTER");
    SceneRenderObject* object = renderer->createSceneRenderObject(2, false, false);
    // The plane is 30 x 30 at height 0 and z -10. The box is scaled by 2 and raised by 1, and the
    // test takes its top to be at y 2.
    const Mat4 transforms[2] = {placed(0, 0, -10, 30, 1, 30), placed(0, 1, -10, 2, 2, 2)};
    for (int i = 0; i < 2; ++i)
    {
        RenderProxy& proxy = object->getProxies()[i];
        proxy.setMesh(registry->getMesh(i == 0 ? planeMesh : boxMesh));
        proxy.setMaterials({caster});
        proxy.setTransform(transforms[i].m);
        proxy.setVisible(true);
    }

    // The camera at (0, 4, 2), looking down -z and a little down.
    FrameConstants view;
    const float pitch = -0.3f;
    Mat4 world;
    // A rotation about x by the pitch, column-major: the forward axis -z becomes (0, sin(-0.3),
    // -cos(-0.3)) ≈ (0, -0.296, -0.955), which points slightly down.
    world.m[5] = std::cos(pitch), world.m[6] = std::sin(pitch);
    world.m[9] = -std::sin(pitch), world.m[10] = std::cos(pitch);
    world.m[13] = 4.0f, world.m[14] = 2.0f;
    view.view = math::inverse(world);
    view.projection = math::perspective(1.0f, 1.0f, 0.5f, 100.0f);
    // The correction maps depth to 0..1 and flips y, as the clip-space correction test checks.
    view.clipProjection = math::multiply(ts::clipSpaceCorrection(), view.projection);
    view.cameraPosition = {0, 4, 2, 1};
    view.nearPlane = 0.5f;
    view.farPlane = 100.0f;
    runFrames(3, view);

    ShadowCascades& cascades = pipeline.shadows->getCascades();
    const float length = std::sqrt(0.09f + 1.0f + 0.04f);
    // The y component of the normalised direction: -1 / 1.063 ≈ -0.941.
    EXPECT_NEAR(cascades.lightDirection[1], -1.0f / length, 1e-5f) << "the sun's direction, from the light culler";
    // The box is 11.85 units beyond the near plane along the camera's axis: the second cascade's range.
    EXPECT_LT(cascades.splitDistances[1].nearDistance, 11.85f);
    EXPECT_GT(cascades.splitDistances[1].farDistance, 11.85f);

    const gfx::Attachment* output = pipeline.view->getOutputConnection({ConnectionSemantic::Color, 0});
    const gfx::AttachmentImage image = gfx::getAttachmentImage(output->producer, output->outputIndex);
    // Eight bytes per pixel (RGBA16F), three maps wide. The depth is the red half float, the first
    // two bytes of each pixel, read in host byte order.
    const std::vector<uint8_t> bytes = routinetest::readColorAttachment(device, image.view, 3 * kMapSize, kMapSize, 8);
    std::vector<float> depths(3 * kMapSize * kMapSize);
    // A grey PNG for inspection only; every byte starts at 255, so alpha stays opaque.
    std::vector<uint8_t> picture(depths.size() * 4, 255);
    for (size_t p = 0; p < depths.size(); ++p)
    {
        uint16_t half;
        std::memcpy(&half, &bytes[p * 8], 2);
        depths[p] = halfToFloat(half);
        // Stretched for the eye: the scene's depths sit in a narrow band.
        const float shade = std::clamp((depths[p] - 0.8f) * 5.0f, 0.0f, 1.0f);
        picture[p * 4] = picture[p * 4 + 1] = picture[p * 4 + 2] = static_cast<uint8_t>(shade * 255);
    }
    const std::string folder = routinetest::pictureFolder();
    mkdir(folder.c_str(), 0755);
    EXPECT_TRUE(testsupport::writePng(folder + "/shadow_cascades.png", 3 * kMapSize, kMapSize, picture));

    // Maps map coordinates to a texel of one cascade in the side-by-side image: row y times 768,
    // plus cascade x 256, plus x. Clamping to 255 keeps a coordinate of exactly 1 from landing in
    // the next map.
    const auto mapDepth = [&](uint32_t cascade, const std::array<float, 3>& at)
    {
        const uint32_t x = std::min(uint32_t(at[0] * kMapSize), kMapSize - 1);
        const uint32_t y = std::min(uint32_t(at[1] * kMapSize), kMapSize - 1);
        return depths[y * 3 * kMapSize + cascade * kMapSize + x];
    };
    // Index 1 is the second cascade, the one the box lies in.
    const Mat4& shadowMatrix = cascades.shadowMatrices[1];
    const float boxTop[3] = {0.0f, 2.0f, -10.0f};
    // The unit sun direction drops 1 / length in y per unit, so 2 x length ≈ 2.126 units along it
    // take the box top from y 2 down to the plane; the shadow point then comes to (0.6, 0, -9.6).
    const float toGround = 2.0f / (1.0f / length);
    const float shadowOnGround[3] = {boxTop[0] + sunDirection[0] / length * toGround, 0.0f,
                                     boxTop[2] + sunDirection[2] / length * toGround};
    // A plane point six units along x from the box's centre, which the test takes as lit.
    const float litGround[3] = {6.0f, 0.0f, -10.0f};
    const std::array<float, 3> top = inMap(shadowMatrix, boxTop), shade = inMap(shadowMatrix, shadowOnGround),
                               lit = inMap(shadowMatrix, litGround);
    // Every point must land inside the map; otherwise mapDepth would clamp to an edge texel and
    // the depth checks would look at the wrong place.
    for (const auto& at : {top, shade, lit})
    {
        ASSERT_GT(at[0], 0.0f);
        ASSERT_LT(at[0], 1.0f);
        ASSERT_GT(at[1], 0.0f);
        ASSERT_LT(at[1], 1.0f);
    }
    // Half floats near 0.9 hold depth to about 0.0005; the box stands 2 units above the plane,
    // about 0.015 of the cascade's depth range.
    EXPECT_NEAR(mapDepth(1, top), top[2], 0.002f) << "the box top is what the light sees first";
    EXPECT_NEAR(mapDepth(1, shade), top[2], 0.002f) << "the box hides the plane along the light";
    // The 0.005 margin is larger than the 0.002 tolerance and the roughly 0.0005 precision of half
    // floats.
    EXPECT_LT(mapDepth(1, shade), shade[2] - 0.005f) << "so the plane there is in shadow";
    EXPECT_NEAR(mapDepth(1, lit), lit[2], 0.002f) << "and beside the box it is lit";
    // Called before TearDown, which shuts down and resets the renderer.
    renderer->releaseFrame();
}

} // namespace
