// The lit routines on the device, in the high-end chain: light culling and shadow maps, then depth
// pre-pass, opaque, sky, transparent and translucent, each test a small scene of package meshes with
// the content effects, its picture read back (and saved) and held to what the routines must show:
// sun light and its shadow, point lights within their reach, the sky where nothing else is, the
// cut-outs of alpha-tested surfaces, blending and the blurred scene behind frosted glass.

#include "RoutineDeviceTest.h"
#include "LightListBuffer.h"
#include "LightManager.h"
#include "Material.h"
#include "RenderProxy.h"
#include "ResourcePool.h"
#include "SceneRenderObject.h"
#include "Texture.h"
#include "renderpipeline/ClusteredLightCullerRoutine.h"
#include "renderpipeline/OpaqueRoutine.h"
#include "renderpipeline/ShadowMapRoutine.h"
#include "renderpipeline/SkyRoutine.h"
#include "renderpipeline/TranslucentRoutine.h"
#include "renderpipeline/TransparentRoutine.h"
#include "renderpipeline/ZPrePassRoutine.h"
#include "scene/ClipSpaceCorrection.h"
#include "tools/scenebuilder/MeshGenerator.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace
{

const auto* const displayEnvironment = ::testing::AddGlobalTestEnvironment(new routinetest::DisplayEnvironment);

using routinetest::RoutineDeviceTest;

constexpr uint32_t kWidth = 192, kHeight = 128;
constexpr uint32_t kSceneColour = gfx::PixelFormat::R16G16B16A16Float;
constexpr RoutineConnection kDepth{ConnectionSemantic::Depth, 0};
constexpr RoutineConnection kColour{ConnectionSemantic::Color, 0};
constexpr float kAmbient = 0.2f; // common/lighting.glsl

// The high-end chain of the lit routines; the clear colour is magenta, which no routine draws.
class LitPipeline : public CommonRenderPipeline
{
  public:
    LitPipeline() : CommonRenderPipeline(kWidth, kHeight)
    {
        shadowMapCount = 4;
        lightDataFlags = 1;
    }
    ShadowMapRoutine* shadows = nullptr;
    TranslucentRoutine* translucent = nullptr;

  protected:
    void buildRoutines() override
    {
        const float sizes[6] = {512, 512, 512, 512, 512, 512};
        shadows = new ShadowMapRoutine(3, sizes);
        CascadeSplit splits[3];
        computeCascadeSplits(3, 0.5f, splits);
        const ShadowCascades::Size mapSizes[3] = {{512, 512}, {512, 512}, {512, 512}};
        shadows->getCascades().configure(3, splits, mapSizes);
        shadows->getCascades().maxShadowDistance = 60.0f;
        // The high-end pipeline's bias: constant, and per unit of slope.
        shadows->shadowParameters[0] = 0.0002f;
        shadows->shadowParameters[2] = 0.0005f;
        auto* culler = new ClusteredLightCullerRoutine(getRenderer()->getLightManager(), shadows, false, 2048);
        auto* zPrePass = new ZPrePassRoutine(gfx::PixelFormat::Depth);
        auto* opaque = new OpaqueRoutine(kSceneColour, false, false);
        auto* sky = new SkyRoutine(kSceneColour);
        auto* transparent = new TransparentRoutine(kSceneColour);
        translucent = new TranslucentRoutine(kSceneColour, {true, true, true});
        for (RenderRoutine* routine : std::initializer_list<RenderRoutine*>{culler, shadows, zPrePass, opaque, sky,
                                                                             transparent, translucent})
            addRoutine(routine);
        registerRenderSetConsumer(shadows, "SHADOWCASTER");
        registerRenderSetConsumer(zPrePass, "ZPREPASS");
        registerRenderSetConsumer(opaque, "OPAQUE");
        registerRenderSetConsumer(opaque, "FOLIAGE");
        registerRenderSetConsumer(transparent, "TRANSPARENT");
        registerRenderSetConsumer(translucent, "TRANSLUCENT");

        setInput(gfx::createConstantColor(getGraph(), 1, 0, 0, 0), zPrePass, ConnectionSemantic::Depth, 0);
        connect(zPrePass, ConnectionSemantic::Depth, opaque, ConnectionSemantic::Depth);
        setInput(gfx::createConstantColor(getGraph(), 1, 0, 1, 1), opaque, ConnectionSemantic::Color, 0);
        for (RenderRoutine* lit : std::initializer_list<RenderRoutine*>{opaque, transparent, translucent})
        {
            connect(culler, ConnectionSemantic::LightData, lit, ConnectionSemantic::LightData);
            // Four map slots over three cascades: the last cascade's map fills the fourth.
            for (uint32_t i = 0; i < 4; ++i)
                connect(shadows, ConnectionSemantic::ShadowMap, std::min(i, 2u), lit, ConnectionSemantic::ShadowMap, i);
        }
        RenderRoutine* previous = opaque;
        for (RenderRoutine* next : std::initializer_list<RenderRoutine*>{sky, transparent, translucent})
        {
            connect(previous, ConnectionSemantic::Depth, next, ConnectionSemantic::Depth);
            connect(previous, ConnectionSemantic::Color, next, ConnectionSemantic::Color);
            previous = next;
        }
        setOutputAttachment(translucent->getOutputConnection(kColour));
    }
};

// A shorter chain that ends with the sky.
class SkyEndedPipeline : public CommonRenderPipeline
{
  public:
    using CommonRenderPipeline::CommonRenderPipeline;
    SkyRoutine* sky = nullptr;
};

// The low-end chain: the culler with its lights in uniform buffers, one shadow map, opaque and sky.
class LowEndPipeline : public SkyEndedPipeline
{
  public:
    LowEndPipeline() : SkyEndedPipeline(kWidth, kHeight)
    {
        shadowMapCount = 1;
        lightDataFlags = 1;
    }

  protected:
    void buildRoutines() override
    {
        const float size[2] = {1024, 1024};
        auto* shadows = new ShadowMapRoutine(1, size);
        CascadeSplit split;
        computeCascadeSplits(1, 0.5f, &split);
        const ShadowCascades::Size mapSize{1024, 1024};
        shadows->getCascades().configure(1, &split, &mapSize);
        shadows->getCascades().maxShadowDistance = 20.0f;
        shadows->shadowParameters[0] = 0.002f;
        shadows->shadowParameters[2] = 0.0005f;
        auto* culler = new ClusteredLightCullerRoutine(getRenderer()->getLightManager(), shadows, true, 2048);
        auto* opaque = new OpaqueRoutine(kSceneColour, false, false);
        sky = new SkyRoutine(kSceneColour);
        for (RenderRoutine* routine : std::initializer_list<RenderRoutine*>{culler, shadows, opaque, sky})
            addRoutine(routine);
        registerRenderSetConsumer(shadows, "SHADOWCASTER");
        registerRenderSetConsumer(opaque, "OPAQUE");
        setInput(gfx::createConstantColor(getGraph(), 1, 0, 0, 0), opaque, ConnectionSemantic::Depth, 0);
        setInput(gfx::createConstantColor(getGraph(), 1, 0, 1, 1), opaque, ConnectionSemantic::Color, 0);
        connect(culler, ConnectionSemantic::LightData, opaque, ConnectionSemantic::LightData);
        connect(shadows, ConnectionSemantic::ShadowMap, 0, opaque, ConnectionSemantic::ShadowMap, 0);
        connect(opaque, ConnectionSemantic::Depth, sky, ConnectionSemantic::Depth);
        connect(opaque, ConnectionSemantic::Color, sky, ConnectionSemantic::Color);
        setOutputAttachment(sky->getOutputConnection(kColour));
    }
};

// The directional-light-only chain: the light list instead of the culler, shadow maps, opaque and sky.
class ListPipeline : public SkyEndedPipeline
{
  public:
    ListPipeline() : SkyEndedPipeline(kWidth, kHeight)
    {
        shadowMapCount = 4;
        lightDataFlags = 2;
    }

    // The light list goes with the routines, while the renderer's light manager is still there.
    void release() override
    {
        CommonRenderPipeline::release();
        lights.reset();
    }

  protected:
    void buildRoutines() override
    {
        const float sizes[6] = {512, 512, 512, 512, 512, 512};
        auto* shadows = new ShadowMapRoutine(3, sizes);
        CascadeSplit splits[3];
        computeCascadeSplits(3, 0.5f, splits);
        const ShadowCascades::Size mapSizes[3] = {{512, 512}, {512, 512}, {512, 512}};
        shadows->getCascades().configure(3, splits, mapSizes);
        shadows->getCascades().maxShadowDistance = 60.0f;
        shadows->shadowParameters[0] = 0.0002f;
        shadows->shadowParameters[2] = 0.0005f;
        lights = std::make_unique<LightListBuffer>(getRenderer()->getLightManager(), shadows, 256);
        lights->init(getRenderer()->getRegistry(), &getSharedData());
        auto* opaque = new OpaqueRoutine(kSceneColour, false, false);
        sky = new SkyRoutine(kSceneColour);
        for (RenderRoutine* routine : std::initializer_list<RenderRoutine*>{shadows, opaque, sky})
            addRoutine(routine);
        registerRenderSetConsumer(shadows, "SHADOWCASTER");
        registerRenderSetConsumer(opaque, "OPAQUE");
        setInput(gfx::createConstantColor(getGraph(), 1, 0, 0, 0), opaque, ConnectionSemantic::Depth, 0);
        setInput(gfx::createConstantColor(getGraph(), 1, 0, 1, 1), opaque, ConnectionSemantic::Color, 0);
        for (uint32_t i = 0; i < 4; ++i)
            connect(shadows, ConnectionSemantic::ShadowMap, std::min(i, 2u), opaque, ConnectionSemantic::ShadowMap, i);
        connect(opaque, ConnectionSemantic::Depth, sky, ConnectionSemantic::Depth);
        connect(opaque, ConnectionSemantic::Color, sky, ConnectionSemantic::Color);
        setOutputAttachment(sky->getOutputConnection(kColour));
    }

  private:
    std::unique_ptr<LightListBuffer> lights;
};

float halfToFloat(uint16_t half)
{
    const uint32_t exponent = (half >> 10) & 31, mantissa = half & 1023;
    const float value = exponent == 0 ? std::ldexp(float(mantissa), -24)
                                      : std::ldexp(float(mantissa | 1024), int(exponent) - 25);
    return (half & 0x8000) ? -value : value;
}

ts::PackageTexture texture(uint32_t size, const std::function<std::array<uint8_t, 4>(uint32_t, uint32_t)>& texel)
{
    ts::PackageTexture result;
    std::vector<uint8_t> pixels(size * size * 4);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            const std::array<uint8_t, 4> value = texel(x, y);
            std::copy(value.begin(), value.end(), pixels.begin() + (y * size + x) * 4);
        }
    result.levels.push_back(std::move(pixels));
    result.header.format = gfx::PixelFormat::R8G8B8A8Unorm;
    result.header.type = ts::TextureBlockHeader::Type2D;
    result.header.width = result.header.height = size;
    result.header.depth = 1;
    result.header.mipCount = 1;
    result.header.layerCount = 1;
    return result;
}

Mat4 placed(float x, float y, float z, float sx, float sy, float sz, float turnX = 0.0f)
{
    Mat4 m;
    const float c = std::cos(turnX), s = std::sin(turnX);
    m.m[0] = sx;
    m.m[5] = sy * c, m.m[6] = sy * s;
    m.m[9] = -sz * s, m.m[10] = sz * c;
    m.m[12] = x, m.m[13] = y, m.m[14] = z;
    return m;
}

// A camera at `eye` looking at `target` (no roll), 1.0 rad vertical field of view.
FrameConstants lookAt(std::array<float, 3> eye, std::array<float, 3> target)
{
    float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& v : f)
        v /= fl;
    // Right = forward x up (world y); straight down uses -z as up.
    float up[3] = {0, 1, 0};
    if (std::abs(f[1]) > 0.99f)
        up[1] = 0, up[2] = -1;
    float r[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
    const float rl = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    for (float& v : r)
        v /= rl;
    const float u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
    Mat4 world;
    for (int i = 0; i < 3; ++i)
    {
        world.m[i] = r[i];
        world.m[4 + i] = u[i];
        world.m[8 + i] = -f[i];
        world.m[12 + i] = eye[i];
    }
    FrameConstants view;
    view.view = math::inverse(world);
    view.projection = math::perspective(1.0f, float(kWidth) / float(kHeight), 0.1f, 100.0f);
    view.clipProjection = math::multiply(ts::clipSpaceCorrection(), view.projection);
    view.cameraPosition = {eye[0], eye[1], eye[2], 1.0f};
    view.nearPlane = 0.1f;
    view.farPlane = 100.0f;
    return view;
}

// The pixel a world point lands on.
std::array<int, 2> pixelOf(const FrameConstants& view, std::array<float, 3> p)
{
    const Mat4 m = math::multiply(view.clipProjection, view.view);
    float clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = m.m[r] * p[0] + m.m[4 + r] * p[1] + m.m[8 + r] * p[2] + m.m[12 + r];
    return {int((clip[0] / clip[3] * 0.5f + 0.5f) * kWidth), int((clip[1] / clip[3] * 0.5f + 0.5f) * kHeight)};
}

struct Colour
{
    float r, g, b;
    float luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
};

class LitRoutinesDeviceTest : public RoutineDeviceTest
{
  protected:
    // The scene's resources and the pipeline (the high-end chain unless `chain` is given) built.
    void openScene(SkyEndedPipeline* chain = nullptr)
    {
        const auto opaque = [](std::array<uint8_t, 4> c) { return [c](uint32_t, uint32_t) { return c; }; };
        open(kWidth, kHeight, ts::content::routineEffects(),
             {{"white", texture(4, opaque({255, 255, 255, 255}))},
              {"blue", texture(4, opaque({40, 60, 255, 255}))},
              {"cutout", texture(16, [](uint32_t x, uint32_t) -> std::array<uint8_t, 4>
                                 { return x < 8 ? std::array<uint8_t, 4>{40, 255, 40, 255}
                                                : std::array<uint8_t, 4>{255, 40, 40, 0}; })},
              {"halfAlpha", texture(16, [](uint32_t x, uint32_t) -> std::array<uint8_t, 4>
                                    { return {255, 40, 40, uint8_t(x < 8 ? 255 : 128)}; })},
              {"stripes", texture(16, [](uint32_t x, uint32_t) -> std::array<uint8_t, 4>
                                  { return x % 4 < 2 ? std::array<uint8_t, 4>{255, 255, 255, 255}
                                                     : std::array<uint8_t, 4>{0, 0, 0, 255}; })},
              {"clearGlass", texture(4, opaque({255, 255, 255, 0}))}},
             [](ts::AssetPackage& package)
             {
                 package.vertexLayouts.push_back(ts::PackageVertexLayout{ts::content::sceneVertexLayout()});
                 const uint32_t layout = static_cast<uint32_t>(package.vertexLayouts.size() - 1);
                 package.meshes.push_back(ts::content::makePlane(layout, 1.0f));
                 package.meshes.push_back(ts::content::makeBox(layout));
             });
        plane = registry->getMesh(loader->getMeshIds()[0]);
        box = registry->getMesh(loader->getMeshIds()[1]);
        gfx::SamplerDesc nearest{};
        nearest.addressModeU = nearest.addressModeV = nearest.addressModeW = gfx::AddressMode::ClampToEdge;
        nearest.compareOp = gfx::CompareOp::Always;
        sampler = registry->createSampler(nearest);
        ts::ResourceRef<ts::Material> sky = registry->createMaterial("sky_material");
        sky->setEffect(registry->findEffect("sky").get());
        materials.push_back(sky);
        if (chain)
        {
            build(*chain);
            finalColour = chain->sky->getOutputConnection(kColour);
            return;
        }
        build(pipeline);
        finalColour = pipeline.translucent->getOutputConnection(kColour);
    }

    // A material of the effect in the render set, its albedo (set 2) the texture when given.
    ts::ResourceRef<ts::Material> material(const char* effect, const char* set, const char* textureName = nullptr)
    {
        ts::ResourceRef<ts::Material> made = registry->createMaterial();
        made->setEffect(registry->findEffect(effect).get());
        EXPECT_NE(made->getEffect(), nullptr) << effect;
        made->renderSetId = ts::ResourceRegistry::getRenderSetId(set);
        if (textureName)
        {
            gfx::ImageView* view = registry->findTexture(textureName)->createImageView()->getView();
            gfx::Sampler* gfxSampler = sampler->getSampler();
            gfx::DescriptorWrite write{};
            write.samplers = &gfxSampler;
            write.imageViews = &view;
            write.count = 1;
            made->updateDescriptorSet(2, &write, 1);
        }
        materials.push_back(made);
        return made;
    }

    struct Item
    {
        ts::ResourceRef<ts::Mesh> mesh;
        Mat4 transform;
        std::vector<ts::ResourceRef<ts::Material>> materials;
    };

    void addObjects(const std::vector<Item>& items)
    {
        SceneRenderObject* object = renderer->createSceneRenderObject(items.size(), false, false);
        for (size_t i = 0; i < items.size(); ++i)
        {
            RenderProxy& proxy = object->getProxies()[i];
            proxy.setMesh(items[i].mesh);
            proxy.setMaterials(items[i].materials);
            proxy.setTransform(items[i].transform.m);
            proxy.setVisible(true);
        }
    }

    // A white lit solid that casts shadows.
    std::vector<ts::ResourceRef<ts::Material>> solid(const char* textureName = "white")
    {
        return {material("litOpaque", "OPAQUE", textureName), material("shadowCaster", "SHADOWCASTER"),
                material("zPrePass", "ZPREPASS")};
    }

    // Runs the frames and reads the final colour back (also saved as <name>.png, clamped to 8 bits).
    void render(const FrameConstants& view, const std::string& name)
    {
        runFrames(3, view);
        const gfx::AttachmentImage image = gfx::getAttachmentImage(finalColour->producer, finalColour->outputIndex);
        const std::vector<uint8_t> bytes = routinetest::readColorAttachment(device, image.view, kWidth, kHeight, 8);
        pixels.assign(kWidth * kHeight, Colour{});
        std::vector<uint8_t> picture(kWidth * kHeight * 4, 255);
        for (size_t p = 0; p < pixels.size(); ++p)
        {
            uint16_t halves[3];
            std::memcpy(halves, &bytes[p * 8], 6);
            pixels[p] = Colour{halfToFloat(halves[0]), halfToFloat(halves[1]), halfToFloat(halves[2])};
            const float values[3] = {pixels[p].r, pixels[p].g, pixels[p].b};
            for (int c = 0; c < 3; ++c)
                picture[p * 4 + c] = uint8_t(std::clamp(values[c], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        const std::string folder = routinetest::pictureFolder();
        mkdir(folder.c_str(), 0755);
        EXPECT_TRUE(testsupport::writePng(folder + "/" + name + ".png", kWidth, kHeight, picture));
    }

    Colour at(int x, int y) const { return pixels[size_t(y) * kWidth + size_t(x)]; }
    Colour at(const FrameConstants& view, std::array<float, 3> p) const
    {
        const std::array<int, 2> pixel = pixelOf(view, p);
        EXPECT_TRUE(pixel[0] >= 0 && pixel[0] < int(kWidth) && pixel[1] >= 0 && pixel[1] < int(kHeight));
        return at(std::clamp(pixel[0], 0, int(kWidth) - 1), std::clamp(pixel[1], 0, int(kHeight) - 1));
    }
    static bool isMagenta(const Colour& c) { return c.r > 0.9f && c.g < 0.1f && c.b > 0.9f; }

    void TearDown() override
    {
        if (renderer)
            renderer->releaseFrame();
        materials.clear();
        plane.reset();
        box.reset();
        sampler.reset();
        RoutineDeviceTest::TearDown();
    }

    LitPipeline pipeline;
    ListPipeline listPipeline;
    LowEndPipeline lowEndPipeline;
    gfx::Attachment* finalColour = nullptr;
    ts::ResourceRef<ts::Mesh> plane;
    ts::ResourceRef<ts::Mesh> box;
    ts::ResourceRef<ts::Sampler> sampler;
    std::vector<ts::ResourceRef<ts::Material>> materials;
    std::vector<Colour> pixels;
};

// The box's face towards the sun is brighter than the one away from it, and the box's shadow on the
// plane (where the light's ray from the box top meets the ground) is as dark as the ambient alone,
// while the plane beside it is lit.
TEST_F(LitRoutinesDeviceTest, SunLightsTheBoxAndItsShadowDarkensThePlane)
{
    openScene();
    addObjects({{plane, placed(0, 0, 0, 20, 1, 20), solid()}, {box, placed(0, 1, 0, 2, 2, 2), solid()}});
    const float sun[3] = {0.7f, -1.0f, -0.5f};
    Light* light = renderer->getLightManager()->createLight(1, true);
    light->setDirection(sun[0], sun[1], sun[2]);
    light->setColor(1, 1, 1);
    const FrameConstants view = lookAt({5, 3, 5}, {0, 0.5f, 0});
    render(view, "lit_sun_box_shadow");

    const float length = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    const Colour towardsSun = at(view, {0, 1, 1.001f}), awayFromSun = at(view, {1.001f, 1, 0});
    EXPECT_NEAR(towardsSun.luminance(), kAmbient + 0.5f / length, 0.02f) << "the +z face, lit at a slant";
    EXPECT_NEAR(awayFromSun.luminance(), kAmbient, 0.01f) << "the +x face, turned from the sun";
    // The box top's centre, carried along the light to the ground.
    const std::array<float, 3> shadow = {2.0f * sun[0], 0.0f, 2.0f * sun[2]};
    const std::array<float, 3> beside = {3.5f, 0.0f, -2.8f};
    EXPECT_NEAR(at(view, shadow).luminance(), kAmbient, 0.01f) << "in the box's shadow";
    EXPECT_NEAR(at(view, beside).luminance(), kAmbient + 1.0f / length, 0.02f) << "beside the shadow, in the sun";
    EXPECT_NEAR(at(view, {-2.0f, 0.0f, 3.0f}).luminance(), kAmbient + 1.0f / length, 0.02f) << "the sunlit plane";
}

// The directional-light-only chain lights and shadows the same scene with the same effect, through the
// light list.
TEST_F(LitRoutinesDeviceTest, LightListLightsTheBoxAndItsShadowDarkensThePlane)
{
    openScene(&listPipeline);
    const std::vector<ts::ResourceRef<ts::Material>> listed = {material("litOpaque", "OPAQUE", "white"),
                                                               material("shadowCaster", "SHADOWCASTER")};
    addObjects({{plane, placed(0, 0, 0, 20, 1, 20), listed}, {box, placed(0, 1, 0, 2, 2, 2), listed}});
    const float sun[3] = {0.7f, -1.0f, -0.5f};
    Light* light = renderer->getLightManager()->createLight(1, true);
    light->setDirection(sun[0], sun[1], sun[2]);
    light->setColor(1, 1, 1);
    const FrameConstants view = lookAt({5, 3, 5}, {0, 0.5f, 0});
    render(view, "lit_light_list_box_shadow");

    const float length = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    EXPECT_NEAR(at(view, {0, 1, 1.001f}).luminance(), kAmbient + 0.5f / length, 0.02f) << "the +z face";
    EXPECT_NEAR(at(view, {1.001f, 1, 0}).luminance(), kAmbient, 0.01f) << "the +x face";
    EXPECT_NEAR(at(view, {2.0f * sun[0], 0.0f, 2.0f * sun[2]}).luminance(), kAmbient, 0.01f) << "in the shadow";
    EXPECT_NEAR(at(view, {3.5f, 0.0f, -2.8f}).luminance(), kAmbient + 1.0f / length, 0.02f) << "beside it";
}

// The low-end chain (256 lights, one shadow map) lights and shadows the same scene with the same effect,
// and its point light reaches the box through the clusters.
TEST_F(LitRoutinesDeviceTest, LowEndChainLightsTheBoxAndItsShadowDarkensThePlane)
{
    openScene(&lowEndPipeline);
    const std::vector<ts::ResourceRef<ts::Material>> lowEnd = {material("litOpaque", "OPAQUE", "white"),
                                                               material("shadowCaster", "SHADOWCASTER")};
    addObjects({{plane, placed(0, 0, 0, 20, 1, 20), lowEnd}, {box, placed(0, 1, 0, 2, 2, 2), lowEnd}});
    const float sun[3] = {0.7f, -1.0f, -0.5f};
    Light* light = renderer->getLightManager()->createLight(1, true);
    light->setDirection(sun[0], sun[1], sun[2]);
    light->setColor(1, 1, 1);
    Light* lamp = renderer->getLightManager()->createLight(0, false);
    lamp->setPosition(1.8f, 1.0f, 0.0f);
    lamp->setIntensity(1.2f);
    lamp->setColor(1.0f, 0.5f, 0.0f);
    const FrameConstants view = lookAt({5, 3, 5}, {0, 0.5f, 0});
    render(view, "lit_low_end_box_shadow");

    const float length = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    EXPECT_NEAR(at(view, {0, 1, 1.001f}).luminance(), kAmbient + 0.5f / length, 0.02f) << "the +z face";
    const Colour away = at(view, {1.001f, 1, 0});
    EXPECT_GT(away.r, away.b + 0.05f) << "the +x face, away from the sun, in the lamp's orange light";
    EXPECT_NEAR(at(view, {2.0f * sun[0], 0.0f, 2.0f * sun[2]}).luminance(), kAmbient, 0.01f) << "in the shadow";
    EXPECT_NEAR(at(view, {3.5f, 0.0f, -2.8f}).luminance(), kAmbient + 1.0f / length, 0.02f) << "beside it";
}

// Seen from above, a plane lit by two point lights only: every pixel farther than a light's reach
// from both lights shows the ambient alone, and every pixel well inside a reach is brighter. The
// shaders read the records from their uniform block while all fit in its 256, from the storage
// buffer past that: with 300 lights made first (in view, too short to reach the plane) the two
// lamps' records lie past the uniform block's end.
class PointLightRecords : public LitRoutinesDeviceTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(PointLightRecords, LightOnlyThePixelsInTheirReach)
{
    openScene();
    addObjects({{plane, placed(0, 0, 0, 30, 1, 30), solid()}});
    for (int i = 0; i < GetParam(); ++i)
    {
        Light* unlit = renderer->getLightManager()->createLight(0, false);
        unlit->setPosition(-4.0f + 0.4f * float(i % 20), 0.5f, -3.0f + 0.4f * float(i / 20));
        unlit->setIntensity(0.01f);
        unlit->setColor(1.0f, 0.0f, 1.0f);
    }
    const std::array<std::array<float, 3>, 2> lights = {{{-2.5f, 0.5f, 0.0f}, {2.0f, 0.5f, 1.0f}}};
    const float reach = 2.0f;
    for (const auto& p : lights)
    {
        Light* light = renderer->getLightManager()->createLight(0, false);
        light->setPosition(p[0], p[1], p[2]);
        light->setIntensity(reach);
        light->setColor(1.0f, 0.8f, 0.5f);
    }
    const FrameConstants view = lookAt({0, 8, 0}, {0, 0, 0});
    render(view, "lit_point_lights_" + std::to_string(GetParam()));

    const Mat4 inverse = math::inverse(math::multiply(view.clipProjection, view.view));
    int outside = 0, inside = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            // The ground point under the pixel's centre: the ray through it meets y = 0.
            const float clip[2] = {(x + 0.5f) / kWidth * 2 - 1, (y + 0.5f) / kHeight * 2 - 1};
            float ends[2][3];
            for (int e = 0; e < 2; ++e)
            {
                float w = 0;
                for (int r = 0; r < 4; ++r)
                {
                    const float v = inverse.m[r] * clip[0] + inverse.m[4 + r] * clip[1] + inverse.m[8 + r] * float(e) +
                                    inverse.m[12 + r];
                    if (r < 3)
                        ends[e][r] = v;
                    else
                        w = v;
                }
                for (float& v : ends[e])
                    v /= w;
            }
            const float t = ends[0][1] / (ends[0][1] - ends[1][1]);
            float ground[3];
            for (int i = 0; i < 3; ++i)
                ground[i] = ends[0][i] + t * (ends[1][i] - ends[0][i]);
            float nearest = 1e9f;
            for (const auto& p : lights)
                nearest = std::min(nearest, std::hypot(ground[0] - p[0], ground[1] - p[1], ground[2] - p[2]));
            const float value = at(int(x), int(y)).luminance();
            if (nearest > reach * 1.02f)
            {
                ++outside;
                ASSERT_NEAR(value, kAmbient, 0.005f) << "pixel " << x << ", " << y << " is out of reach";
            }
            else if (nearest < reach * 0.7f)
            {
                ++inside;
                ASSERT_GT(value, kAmbient + 0.01f) << "pixel " << x << ", " << y << " is well within reach";
            }
        }
    EXPECT_GT(outside, 1000);
    EXPECT_GT(inside, 300);
}

INSTANTIATE_TEST_SUITE_P(LitRoutinesDevice, PointLightRecords, ::testing::Values(0, 300),
                         [](const ::testing::TestParamInfo<int>& param)
                         { return param.param == 0 ? "TwoLights" : "PastTheUniformBlock"; });

// A box in the empty sky: no pixel keeps the clear colour; the sky is blue overhead and the box
// is the box's own colour.
TEST_F(LitRoutinesDeviceTest, SkyFillsEveryPixelNoGeometryCovers)
{
    openScene();
    addObjects({{box, placed(0, 0, 0, 2, 2, 2), solid()}});
    const FrameConstants view = lookAt({0, 0, 6}, {0, 0, 0});
    render(view, "lit_sky");
    int magenta = 0;
    for (const Colour& c : pixels)
        magenta += isMagenta(c) ? 1 : 0;
    EXPECT_EQ(magenta, 0);
    const Colour top = at(int(kWidth / 2), 0), boxFront = at(view, {0, 0, 1.001f});
    EXPECT_GT(top.b, top.r + 0.05f) << "blue above the horizon";
    EXPECT_NEAR(boxFront.r, kAmbient, 0.01f);
    EXPECT_NEAR(boxFront.b, kAmbient, 0.01f) << "the box, not the sky";
}

// A quad whose texture is opaque on its left half and fully transparent on its right, drawn through
// the depth pre-pass ("zPrePassFoliage") and the opaque pass ("FOLIAGE"): the left half is the quad
// everywhere, the right half the sky everywhere, which the sky draws only where no depth was written.
TEST_F(LitRoutinesDeviceTest, AlphaTestedQuadCutsOutItsTransparentTexelsInBothPasses)
{
    openScene();
    addObjects({{plane, placed(0, 0, 0, 4, 1, 4, 1.5707964f),
                 {material("litFoliage", "FOLIAGE", "cutout"), material("zPrePassFoliage", "ZPREPASS", "cutout")}}});
    const FrameConstants view = lookAt({0, 0, 5}, {0, 0, 0});
    render(view, "lit_alpha_tested_quad");
    int quad = 0, cut = 0;
    for (float x = -1.9f; x < 1.95f; x += 0.1f)
        for (float y = -1.9f; y < 1.95f; y += 0.1f)
        {
            if (std::abs(x) < 0.1f)
                continue; // the edge between the halves
            const Colour c = at(view, {x, y, 0});
            ASSERT_FALSE(isMagenta(c)) << x << ", " << y;
            if (x < 0)
            {
                ++quad;
                ASSERT_GT(c.g, 2 * c.r) << "no hole at " << x << ", " << y;
            }
            else
            {
                ++cut;
                ASSERT_GT(c.b, c.g) << "the sky through the cut-out at " << x << ", " << y;
            }
        }
    EXPECT_GT(quad, 500);
    EXPECT_GT(cut, 500);
}

// A quad opaque red on its left half and half-transparent on its right, in front of a blue wall:
// lit by the ambient alone, its right half is the source-alpha blend of its left half and the wall.
TEST_F(LitRoutinesDeviceTest, TransparentQuadBlendsOverTheOpaqueImage)
{
    openScene();
    addObjects({{plane, placed(0, 0, -1, 8, 1, 8, 1.5707964f), solid("blue")},
                {plane, placed(0, 0, 0, 3, 1, 3, 1.5707964f),
                 {material("litTransparent", "TRANSPARENT", "halfAlpha")}}});
    const FrameConstants view = lookAt({0, 0, 5}, {0, 0, 0});
    render(view, "lit_transparent_quad");
    const Colour wall = at(view, {-3.0f, 0.0f, -1.0f}), opaque = at(view, {-0.8f, 0.0f, 0.0f}),
                 blended = at(view, {0.8f, 0.0f, 0.0f});
    const float alpha = 128.0f / 255.0f;
    EXPECT_NEAR(blended.r, alpha * opaque.r + (1 - alpha) * wall.r, 0.004f);
    EXPECT_NEAR(blended.g, alpha * opaque.g + (1 - alpha) * wall.g, 0.004f);
    EXPECT_NEAR(blended.b, alpha * opaque.b + (1 - alpha) * wall.b, 0.004f);
    EXPECT_GT(opaque.r, 3 * opaque.b) << "red where the quad is opaque";
}

// Frosted glass in front of a striped wall shows the wall blurred: the same mean brightness, a small
// fraction of the stripes' contrast.
TEST_F(LitRoutinesDeviceTest, TranslucentQuadShowsTheBlurredSceneBehindIt)
{
    openScene();
    // The wall fills the view: the blur's wide reach at the coarsest level finds only stripes.
    addObjects({{plane, placed(0, 0, -1, 16, 1, 16, 1.5707964f), solid("stripes")},
                {plane, placed(0, 0, 0, 2, 1, 2, 1.5707964f),
                 {material("translucentFrosted", "TRANSLUCENT", "clearGlass")}}});
    const FrameConstants view = lookAt({0, 0, 5}, {0, 0, 0});
    render(view, "lit_translucent_quad");
    const auto rowStatistics = [&](float fromX, float toX, float y, float z)
    {
        const std::array<int, 2> a = pixelOf(view, {fromX, y, z}), b = pixelOf(view, {toX, y, z});
        double sum = 0, squares = 0;
        int n = 0;
        for (int x = a[0]; x <= b[0]; ++x)
        {
            const double v = at(x, a[1]).luminance();
            sum += v, squares += v * v, ++n;
        }
        const double mean = sum / n;
        return std::array<double, 2>{mean, std::sqrt(std::max(0.0, squares / n - mean * mean))};
    };
    const std::array<double, 2> glass = rowStatistics(-0.6f, 0.6f, 0.0f, 0.0f);
    const std::array<double, 2> wall = rowStatistics(-3.5f, 3.5f, 1.5f, -1.0f);
    EXPECT_GT(wall[1], 0.05) << "the stripes' contrast";
    EXPECT_LT(glass[1], wall[1] * 0.25) << "blurred behind the glass";
    EXPECT_NEAR(glass[0], wall[0], wall[0] * 0.25) << "the same light on average";
}

} // namespace
