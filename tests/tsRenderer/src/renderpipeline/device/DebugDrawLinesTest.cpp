// The debug draw's primitives, drawn far to near by a routine of the "DEBUGDRAW" render set with the
// effect "simplePrimitiveUnlit", appear where the camera puts them: a solid box covers its projected
// centre, a wireframe sphere draws lines around its projected centre and not at it, and nothing of
// either colour lies outside their projected bounds.

#include "DebugDraw.h"
#include "RenderCommon.h"
#include "RenderProxy.h"
#include "RoutineDeviceTest.h"
#include "renderpipeline/GraphicsPipelineCache.h"
#include "renderpipeline/RoutineBindingSet.h"
#include "renderpipeline/SortedRenderSetProcessor.h"
#include "scene/ClipSpaceCorrection.h"

#include <cmath>

namespace
{

using routinetest::RoutineDeviceTest;

constexpr uint32_t kWidth = 192, kHeight = 128;
const uint32_t kFormat = gfx::PixelFormat::R8G8B8A8Unorm;

// Draws the debug-draw set into a cleared colour target with the technique block at set 0.
class MarkerRoutine : public RenderRoutine, public RenderSetConsumer
{
  public:
    // Keeps the renderer and builds a one-output pass cleared to opaque black. Culling is off so
    // faces of either winding draw, and depth is off so later draws simply overwrite earlier ones.
    // The technique block is fetched last because createPipelines dereferences it without a check.
    void init(const RoutineInitContext& context) override
    {
        renderer = context.renderer;
        bindingSet.registry = renderer->getRegistry();
        const gfx::GraphicsPassDesc desc{1, {kFormat}, context.width, context.height};
        pass = gfx::createGraphicsPass(context.stage, desc, 0, nullptr, 0, nullptr);
        // The constant colour (0, 0, 0, 1) is the background that the test counts as black.
        gfx::setInputAttachment(pass, 0, gfx::createConstantColor(context.graph, 0, 0, 0, 1));
        cache.pass = pass;
        BlendState blend{};
        blend.colorWriteMask = gfx::ColorWrite::All;
        bindingSet.state = RoutinePassState::fullscreenDefaults(context.width, context.height, 1, &blend);
        // With culling off, the box's faces draw whichever way they wind.
        bindingSet.state.raster.cullMode = gfx::CullMode::None;
        bindingSet.state.depthStencil.depthTestEnable = false;
        bindingSet.state.depthStencil.depthWriteEnable = false;
        // This entry must be present in the shared data, because createPipelines reads its buffer
        // unconditionally.
        technique =
            static_cast<SharedTechniqueData*>(context.sharedData->at(sinkSharedCommonTechniqueData()));
    }
    void createPipelines(SharedDataMap&) override
    {
        // Binds the technique's uniform buffer at binding 0 of set 0 as a dynamic uniform buffer,
        // so it relies on init having set technique.
        bindingSet.uniformBindings = {RoutineUniformBinding{0, technique->buffer->buffer,
                                                            technique->buffer->size, 0,
                                                            gfx::DescriptorType::UniformBufferDynamic}};
    }
    void release() override
    {
        bindingSet.release();
        cache.release();
    }
    // The routine takes no inputs, so every offered connection is logged and refused.
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment*) override
    {
        logUnhandledConnection(connection);
        return false;
    }
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override
    {
        // The colour attachment is read both as the pipeline's output and by the test's read-back.
        if (connection.semantic == ConnectionSemantic::Color)
            return gfx::getOutputAttachment(pass, 0);
        logUnhandledConnection(connection);
        return nullptr;
    }
    void update(const ViewList& views) override
    {
        // Only the first view is used, so the list must hold at least one.
        const FrameConstants& view = *views.views[0];
        const float position[3] = {view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z};
        for (int i = 0; i < 3; ++i)
        {
            camera[i] = position[i];
            // Picks elements 2, 6 and 10 of the view matrix. With an identity rotation element 10
            // is 1, so forward becomes (0, 0, -1).
            forward[i] = -view.view.m[i * 4 + 2]; // the view's -z row, in world space
        }
        // Object descriptor sets are refreshed here, before execute draws with them.
        processor.updateObjectDescriptorSets(renderer->getRegistry());
    }
    void execute() override
    {
        RoutineBindingSet* sets[] = {&bindingSet};
        // The processor receives the camera position and direction that update stored, and uses
        // them for its ordering.
        processor.execute(DrawContext{sets, 1, &cache, pass, 0}, camera, forward);
    }
    const char* getName() const override { return "MarkerRoutine"; }
    void onRenderSetsRemoved(uint64_t count, RenderSet* const* sets) override
    {
        // The processor learns of render sets only through these two callbacks, which fire for the
        // "DEBUGDRAW" sets this routine is registered for.
        processor.removeRenderSets(count, sets, renderer->getRegistry());
    }
    void onRenderSetsAdded(uint64_t count, RenderSet* const* sets) override
    {
        processor.addRenderSets(count, sets, renderer->getRegistry());
    }

  private:
    Renderer* renderer = nullptr;
    gfx::GraphicsPass* pass = nullptr;
    SharedTechniqueData* technique = nullptr;
    RoutineBindingSet bindingSet;
    GraphicsPipelineCache cache;
    SortedRenderSetProcessor processor{128};
    // Written in update and read in execute, so update must run first in each frame.
    float camera[3] = {};
    float forward[3] = {};
};

class MarkerPipeline : public CommonRenderPipeline
{
  public:
    using CommonRenderPipeline::CommonRenderPipeline;
    // Public so the test can read back the routine's colour output.
    MarkerRoutine* markers = nullptr;

  protected:
    void buildRoutines() override
    {
        markers = new MarkerRoutine;
        addRoutine(markers);
        // Only render sets named "DEBUGDRAW" reach this routine's processor.
        registerRenderSetConsumer(markers, "DEBUGDRAW");
        setOutputAttachment(markers->getOutputConnection(RoutineConnection{ConnectionSemantic::Color, 0}));
    }
};

// A camera at (0, 0, 6) looking down -z.
FrameConstants cameraView()
{
    FrameConstants view;
    // The test's pixelsPerUnit treats the first argument, 1.0, as the vertical field of view in
    // radians, with aspect 192 / 128 = 1.5.
    view.projection = math::perspective(1.0f, float(kWidth) / float(kHeight), 0.1f, 100.0f);
    // project() uses this corrected matrix, so its pixel positions line up with the image that is
    // read back.
    view.clipProjection = math::multiply(ts::clipSpaceCorrection(), view.projection);
    // The translation -6 in z puts the camera at z = 6, in agreement with cameraPosition.
    view.view.m[14] = -6.0f;
    view.cameraPosition = {0.0f, 0.0f, 6.0f, 1.0f};
    view.nearPlane = 0.1f;
    view.farPlane = 100.0f;
    return view;
}

// Where a world point lands in the image, in pixels.
std::array<float, 2> project(const FrameConstants& view, const float point[3])
{
    // Matrices are column-major, so clip = M · (p, 1) takes row r from elements r, 4+r, 8+r and
    // 12+r.
    const Mat4 m = math::multiply(view.clipProjection, view.view);
    float clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = m.m[r] * point[0] + m.m[4 + r] * point[1] + m.m[8 + r] * point[2] + m.m[12 + r];
    // Perspective divide, then NDC [-1, 1] to pixels. For boxAt, f = 1/tan(0.5) ≈ 1.830, x_ndc =
    // -2·1.830/1.5/6 ≈ -0.407 and pixel x ≈ 0.297·192 ≈ 57; sphereAt lands at about 135.
    return {(clip[0] / clip[3] * 0.5f + 0.5f) * kWidth, (clip[1] / clip[3] * 0.5f + 0.5f) * kHeight};
}

using DebugDrawLinesTest = RoutineDeviceTest;

TEST_F(DebugDrawLinesTest, BoxesAndLinesAppearWhereTheCameraPutsThem)
{
    open(kWidth, kHeight, ts::content::routineEffects());
    MarkerPipeline pipeline(kWidth, kHeight);
    build(pipeline);
    renderer->setupDebugDraw();
    DebugDraw& draw = *renderer->getDebugDraw();
    const float boxAt[3] = {-2.0f, 0.5f, 0.0f}, sphereAt[3] = {2.0f, -0.5f, 0.0f};
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    // Final argument false draws this primitive solid; the sphere below passes true.
    DebugDrawPrimitive* box = draw.addPrimitive(boxAt, 1.2f, red, false);
    box->item->setMesh(ts::ResourceRef<ts::Mesh>(draw.getMesh(0))); // the solid box
    draw.addPrimitive(sphereAt, 1.5f, green, true);                 // wireframe sphere lines

    const FrameConstants view = cameraView();
    runFrames(4, view);
    const std::vector<uint8_t> pixels =
        readBack(pipeline.markers->getOutputConnection(RoutineConnection{ConnectionSemantic::Color, 0}),
                 "debug_draw_markers");

    const auto colourAt = [&](int x, int y) { return routinetest::pixelAt(pixels, kWidth, x, y); };
    const std::vector<uint8_t> redPixel{255, 0, 0, 255}, greenPixel{0, 255, 0, 255}, black{0, 0, 0, 255};
    const std::array<float, 2> boxCentre = project(view, boxAt), sphereCentre = project(view, sphereAt);
    // The box is solid, so its projected centre must be red. Truncating to int picks the pixel
    // that contains the point.
    EXPECT_EQ(colourAt(int(boxCentre[0]), int(boxCentre[1])), redPixel);

    // Every coloured pixel lies within its primitive's projected bounds: the radius seen at the
    // camera's distance, a fifth more for the perspective off the axis, and two pixels.
    const float pixelsPerUnit = kHeight / (2.0f * std::tan(0.5f) * 6.0f);
    // Box radius ≈ 1.2·0.87·19.5·1.2 + 2 ≈ 26.5 px; sphere radius ≈ 1.5·19.5·1.2 + 2 ≈ 37.2 px.
    const float boxRadius = 1.2f * 0.87f * pixelsPerUnit * 1.2f + 2,
                sphereRadius = 1.5f * pixelsPerUnit * 1.2f + 2;
    int reds = 0, greens = 0, strayReds = 0, strayGreens = 0, others = 0, gapsInsideSphere = 0,
        insideSphere = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const std::vector<uint8_t> c = colourAt(x, y);
            const auto distance = [&](const std::array<float, 2>& centre)
            { return std::hypot(x + 0.5f - centre[0], y + 0.5f - centre[1]); };
            // The inner disc covers 0.8 of the sphere's projected radius, about 23 px; its pixels
            // and the black ones among them are tallied.
            if (distance(sphereCentre) < 1.5f * pixelsPerUnit * 0.8f)
                ++insideSphere, gapsInsideSphere += c == black ? 1 : 0;
            // Colours are compared exactly. Any blended or mixed pixel falls into others, which
            // must stay zero.
            if (c == redPixel)
                ++reds, strayReds += distance(boxCentre) > boxRadius ? 1 : 0;
            else if (c == greenPixel)
                ++greens, strayGreens += distance(sphereCentre) > sphereRadius ? 1 : 0;
            else if (c != black)
                ++others;
        }
    EXPECT_GT(reds, 50);
    EXPECT_EQ(strayReds, 0);
    EXPECT_EQ(strayGreens, 0);
    EXPECT_EQ(others, 0);
    // Lines, not a filled disc: the background shows between them.
    EXPECT_GT(greens, 100);
    // A filled disc would leave no black pixels here, so more than a tenth must be background.
    EXPECT_GT(gapsInsideSphere, insideSphere / 10);
    // Ends the frame that runFrames left open.
    renderer->releaseFrame();
}

} // namespace
