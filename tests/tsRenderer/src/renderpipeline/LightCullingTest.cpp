// The light culler's CPU side on the recording back end: the cluster grid it sizes from the render
// size, the lights the grid finds visible, and the bytes it uploads for them (header, records,
// spheres, shadow infos), with the buffers' room never overrun.

#include "Effect.h"
#include "LightManager.h"
#include "Renderer.h"
#include "ResourceRegistry.h"
#include "RoutineProbe.h"
#include "gfx/RenderGraph.h"
#include "Shader.h"
#include "renderpipeline/ClusteredLightCullerRoutine.h"
#include "renderpipeline/CommonRenderPipeline.h"
#include "scene/FrameConstants.h"
#include "scene/SceneMath.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

using pipelinetest::ScriptedPipeline;

// A camera at the origin looking down -z, 1000 x 600.
FrameConstants cameraAtOrigin()
{
    // Only the projection, clip projection, planes and camera position are set. The view matrix
    // keeps the type's default, which the lights test shifts by hand to move the camera. The
    // aspect of 1000 / 600 matches the render size the tests build with.
    FrameConstants view;
    view.projection = math::perspective(1.0f, 1000.0f / 600.0f, 0.1f, 100.0f);
    view.clipProjection = view.projection;
    view.nearPlane = 0.1f;
    view.farPlane = 100.0f;
    view.cameraPosition = {0, 0, 0, 1};
    return view;
}

// Gives the first directional light three maps and records what it was asked.
class CascadeProvider : public ShadowInfoProvider
{
  public:
    // Each call fills every requested entry. Only kind 1's first entry gets {0, 3}, which the
    // lights test reads back as three maps, so the sun's info can be told from the point light's.
    void fillShadowInfo(const ShadowInfoRequest& request) override
    {
        ++calls;
        for (int kind = 0; kind < 3; ++kind)
        {
            // asked keeps the counts of the latest call, so after a frame it holds what that frame
            // requested per kind.
            asked[kind] = request.counts[kind];
            for (uint64_t i = 0; i < request.counts[kind]; ++i)
                request.entries[kind][i] = kind == 1 && i == 0 ? ShadowInfo{0, 3} : ShadowInfo{0, 0};
        }
    }
    int calls = 0;
    uint64_t asked[3] = {};
};

// Each test builds one pipeline around a culler, makes lights, runs frames and reads back what the
// recording backend saw.
class LightCullingTest : public ::testing::Test
{
  protected:
    LightCullingTest() { renderer.init(); }
    // The frame is released and the renderer shut down before the registry collects destroyed
    // resources. After that, the members are destroyed in reverse declaration order, the backend
    // last.
    ~LightCullingTest() override
    {
        renderer.releaseFrame();
        renderer.shutdown();
        registry.collectDestroyed();
    }

    // Wraps a new culler in a one-routine scripted pipeline at the given size and builds a frame.
    // uniformLights and maxLights go straight to the culler; the overflow test shows that uniform
    // buffers cap the lights at 256 even when 2048 is asked.
    ClusteredLightCullerRoutine* build(uint32_t width, uint32_t height, bool uniformLights, uint64_t maxLights)
    {
        auto* culler = new ClusteredLightCullerRoutine(renderer.getLightManager(), &provider, uniformLights, maxLights);
        pipeline = std::make_unique<ScriptedPipeline>(width, height);
        pipeline->script = [culler](ScriptedPipeline& p) { p.addRoutine(culler); };
        RenderPipeline* pipelines[] = {pipeline.get()};
        // The captured text is discarded, not checked: capturing only keeps the culler's log out
        // of the test output.
        testing::internal::CaptureStdout(); // the recording registry has no culling effect
        renderer.buildFrame(pipelines, 1, 1, nullptr, 0, 1);
        testing::internal::GetCapturedStdout();
        return culler;
    }

    // kind is passed as a plain integer. The tests' own notes treat 0 as a point light, 1 as
    // directional and 2 as a spot light.
    Light* light(LightKind kind, bool shadow, float x, float y, float z, float intensity = 1.0f)
    {
        Light* created = renderer.getLightManager()->createLight(kind, shadow);
        created->setPosition(x, y, z);
        created->setIntensity(intensity);
        return created;
    }

    // One frame's update; the updateBuffer writes it made, by buffer.
    std::vector<std::pair<gfx::Buffer*, std::vector<uint8_t>>> frame(const FrameConstants& view = cameraAtOrigin())
    {
        // The light manager is updated before the pipeline so the culler sees this frame's lights.
        // Calls recorded before `before` belong to earlier frames and are skipped.
        renderer.getLightManager()->update();
        const size_t before = backend.calls().size();
        pipeline->updateFrame(&view, 1);
        std::vector<std::pair<gfx::Buffer*, std::vector<uint8_t>>> writes;
        for (size_t i = before; i < backend.calls().size(); ++i)
        {
            // Recorded calls keep their object as an untyped handle; the casts recover the buffer
            // so its bytes can be read.
            auto* buffer = const_cast<gfx::Buffer*>(static_cast<const gfx::Buffer*>(backend.calls()[i].handle));
            // The header comes from the backend's current frame slice and is kept as a pointer, so
            // headerWord reads whatever the latest getFrameData slice holds.
            if (backend.calls()[i].op == "getFrameData")
                header = gfxtest::sliceBytes(buffer, backend.currentFrame());
            if (backend.calls()[i].op != "updateBuffer")
                continue;
            // Writes are read from slice 0, and the whole slice is copied, so each write's size is
            // the buffer's sliceSize: 256 x 48 bytes for the overflow test's record buffer.
            const uint8_t* bytes = gfxtest::sliceBytes(buffer, 0);
            writes.emplace_back(buffer, std::vector<uint8_t>(bytes, bytes + buffer->sliceSize));
        }
        return writes;
    }

    uint32_t headerWord(int i) const
    {
        uint32_t word;
        // memcpy reads the word without assuming the byte pointer is aligned for uint32_t. Word i
        // starts at byte 4 x i, so word 8 starts at byte 32.
        std::memcpy(&word, header + 4 * i, 4);
        return word;
    }

    // Members are built in declaration order: the registry takes the backend's device, and the
    // renderer takes its queue and the registry. Moving a member above the one it takes from would
    // hand it an unbuilt object.
    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    std::unique_ptr<ScriptedPipeline> pipeline;
    CascadeProvider provider;
    // Null until a frame has run a getFrameData call, so headerWord is only meaningful after
    // frame().
    const uint8_t* header = nullptr;
};

// One row of the grid table: the render size, the tile counts it must give, the work-group width
// and the dispatch group count.
struct GridCase
{
    uint32_t width, height, tilesX, tilesY, groupSize, groups;
};

// Names each instance in gtest output by its size and group width instead of raw bytes.
void PrintTo(const GridCase& c, std::ostream* out)
{
    *out << c.width << "x" << c.height << " in groups of " << c.groupSize;
}

class ClusterGridTable : public LightCullingTest, public ::testing::WithParamInterface<GridCase>
{
};

TEST_P(ClusterGridTable, TilesCoverTheImageAndOneInvocationServesEachCluster)
{
    const GridCase& c = GetParam();
    ClusteredLightCullerRoutine* culler = build(c.width, c.height, false, 2048);
    // The table fits tiles 32 pixels wide, rounded up: 1000 / 32 gives 32 and 600 / 32 gives 19.
    // Groups are the cluster count over the group width, rounded up, so 608 clusters need 10
    // groups of 64, 5 of 128, or 608 of 1.
    culler->setWorkGroupSize(c.groupSize, 1, 1);
    EXPECT_EQ(culler->getClusterCountX(), c.tilesX);
    EXPECT_EQ(culler->getClusterCountY(), c.tilesY);
    EXPECT_EQ(culler->getDispatchGroupCount(), c.groups);
    gfx::Attachment* clusters = culler->getOutputConnection({ConnectionSemantic::LightData, 0});
    ASSERT_NE(clusters, nullptr);
    // The cluster buffer holds 1056 bytes per tile, so 608 x 1056 bytes for 1000 x 600.
    EXPECT_EQ(clusters->producer->resourceOutputs[0].size, uint64_t(c.tilesX) * c.tilesY * 1056);
    frame();
    // Words 8 to 15 of the header hold the grid after the eight count words; for 1000 x 600 they
    // read 32, 19, 1, 0, 1, 32, 608, 0.
    const uint32_t grid[8] = {c.tilesX, c.tilesY, 1, 0, 1, c.tilesX, c.tilesX * c.tilesY, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(headerWord(8 + i), grid[i]) << "header word " << 8 + i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ClusterGridTable,
                         ::testing::Values(GridCase{1000, 600, 32, 19, 64, 10}, GridCase{1000, 600, 32, 19, 1, 608},
                                           GridCase{1000, 600, 32, 19, 128, 5}, GridCase{1024, 576, 32, 18, 64, 9},
                                           GridCase{1, 1, 1, 1, 64, 1}));

TEST_F(LightCullingTest, NoVisibleLightUploadsOneZeroRecordAndSphereAndNoShadowInfo)
{
    build(1000, 600, false, 2048);
    // At z = 10 the light sits behind a camera looking down -z, so no light is visible.
    light(0, false, 0, 0, 10); // behind the camera
    const auto writes = frame();
    // Even with nothing visible, two buffers are written, each starting with zeroes, and no shadow
    // info is written. The inner loop stops at 48 bytes or the buffer's end, whichever comes
    // first.
    ASSERT_EQ(writes.size(), 2u) << "records and spheres, no shadow infos";
    for (const auto& [buffer, bytes] : writes)
        for (size_t i = 0; i < 48 && i < bytes.size(); ++i)
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(headerWord(i), 0u);
}

// Directional lights are listed whatever the frustum; point lights only when their sphere reaches
// into it; the header counts kinds 0, 2, 1 and the records follow kinds 0, 1, 2, those with shadow
// after those without; spheres are in view space.
TEST_F(LightCullingTest, VisibleLightsAreSortedIntoRecordsSpheresAndShadowInfos)
{
    build(1000, 600, false, 2048);
    // Of the seven lights, five reach the records: the point at z = -10, the unshadowed
    // directional light, the spot at z = -50, the shadowed point at z = -5 and the shadowed sun.
    Light* sun = light(1, true, 0, 0, 0);
    sun->setDirection(0.0f, -1.0f, 0.0f);
    light(1, false, 0, 100, 0);
    light(0, false, 1, 2, -10, 3.0f);
    light(0, false, 0, 0, 10, 3.0f); // behind the camera
    light(2, false, 0, 0, -50, 2.0f);
    light(0, true, 0, 0, -5, 1.0f);
    light(0, true, 500, 0, -5, 1.0f); // far off to the side: no shadow info asked for it
    FrameConstants view = cameraAtOrigin();
    // A y translation of -1 in the view places the camera one unit up, so the point at y = 2 lands
    // at y = 1 in view space.
    view.view.m[13] = -1.0f; // the camera one unit up
    const auto writes = frame(view);

    // The provider is asked for one shadowed kind-0 light and one kind-1 light; the point at x =
    // 500 is not counted.
    EXPECT_EQ(provider.asked[0], 1u);
    EXPECT_EQ(provider.asked[1], 1u);
    EXPECT_EQ(provider.asked[2], 0u);
    // Words 0 to 2 count unshadowed lights of kinds 0, 2 and 1, and words 4 to 6 count the
    // shadowed ones in the same order; words 3 and 7 stay zero here.
    const uint32_t counts[8] = {1, 1, 1, 0, 1, 0, 1, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(headerWord(i), counts[i]) << "header word " << i;

    // The three writes come in order: records, spheres, shadow infos.
    ASSERT_EQ(writes.size(), 3u);
    std::vector<LightRecord> records(5);
    std::memcpy(records.data(), writes[0].second.data(), 5 * sizeof(LightRecord));
    EXPECT_EQ(records[0].position[2], -10.0f) << "visible point first";
    EXPECT_EQ(records[0].position[3], 3.0f) << "then its intensity";
    EXPECT_EQ(records[1].position[1], 100.0f) << "then the directional light";
    EXPECT_EQ(records[2].position[2], -50.0f) << "then the spot light";
    EXPECT_EQ(records[3].position[2], -5.0f) << "shadowed point";
    // The sun was aimed along -y, and its record holds +1 in y.
    EXPECT_EQ(records[4].direction[1], 1.0f) << "shadowed sun, its direction negated";

    // Only the point and spot lights get spheres, three here. The point's radius of 3 matches its
    // intensity of 3.
    LightSphere spheres[3];
    std::memcpy(spheres, writes[1].second.data(), sizeof(spheres));
    EXPECT_EQ(spheres[0].centre[1], 1.0f) << "view space: the camera is one unit up";
    EXPECT_EQ(spheres[0].radius, 3.0f);
    EXPECT_EQ(spheres[1].centre[2], -50.0f);
    EXPECT_EQ(spheres[2].centre[2], -5.0f);

    // Infos follow the shadowed records' order, point then sun. The sun's 3 is the value
    // CascadeProvider wrote for kind 1's first entry.
    ShadowInfo infos[2];
    ASSERT_GE(writes[2].second.size(), sizeof(infos));
    std::memcpy(infos, writes[2].second.data(), sizeof(infos));
    EXPECT_EQ(infos[0].shadowMapCount, 0u) << "the point light owns no map";
    EXPECT_EQ(infos[1].shadowMapCount, 3u) << "the sun owns the cascades";
}

// Lights past the record room, and shadowed lights past the shadow-info room, are left out with a
// Warning (once, while the count stays), never written past their buffer.
TEST_F(LightCullingTest, LightsPastTheBuffersRoomAreLeftOutWithAWarning)
{
    ClusteredLightCullerRoutine* culler = build(1000, 600, true, 2048);
    EXPECT_EQ(culler->getMaxLights(), 256u) << "uniform buffers hold 256 lights";
    for (int i = 0; i < 300; ++i)
        light(0, false, 0, 0, -10.0f - 0.01f * i);
    for (int i = 0; i < 10; ++i)
        light(1, true, 0, 0, 0);
    testing::internal::CaptureStdout();
    auto writes = frame();
    // The second frame, with the same lights, lets the test check that the warning is not
    // repeated.
    writes = frame();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(headerWord(0), 256u);
    EXPECT_EQ(headerWord(6), 0u) << "no room left for the shadowed lights";
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].second.size(), 256u * 48) << "the record buffer, filled to its end";
    const std::string warning = "[WARNING] ClusteredLightCullerRoutine: 54 visible lights left out";
    EXPECT_NE(log.find(warning), std::string::npos) << log;
    EXPECT_EQ(log.find(warning), log.rfind(warning)) << "said once";
}

TEST_F(LightCullingTest, ShadowedLightsPastTheShadowInfoRoomAreLeftOut)
{
    build(1000, 600, false, 2048);
    for (int i = 0; i < 10; ++i)
        light(1, true, 0, 0, 0);
    testing::internal::CaptureStdout();
    const auto writes = frame();
    const std::string log = testing::internal::GetCapturedStdout();
    // Without uniform buffers, eight shadowed suns fit: ten are made, eight are counted in word 6
    // and two are named in the warning.
    EXPECT_EQ(headerWord(6), 8u);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_NE(log.find("2 visible lights left out"), std::string::npos) << log;
}

TEST_F(LightCullingTest, OnlyTheClusterBufferIsAnOutputAndNothingIsAnInput)
{
    ClusteredLightCullerRoutine* culler = build(64, 64, false, 2048);
    testing::internal::CaptureStdout();
    // Asking for colour or offering depth both fall to the unhandled case, which logs. The grid
    // has no entries because no frame has run.
    EXPECT_EQ(culler->getOutputConnection({ConnectionSemantic::Color, 0}), nullptr);
    EXPECT_FALSE(culler->setInputConnection({ConnectionSemantic::Depth, 0}, nullptr));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Case not handled"), std::string::npos);
    EXPECT_EQ(culler->getLightClusterGrid()->getEntries(0).size(), 0u);
}

// The culler alone in a pipeline that has the technique block its set 0 binds.
class CullerPipeline : public CommonRenderPipeline
{
  public:
    explicit CullerPipeline(ClusteredLightCullerRoutine* culler) : CommonRenderPipeline(1000, 600), culler(culler) {}

  protected:
    void buildRoutines() override { addRoutine(culler); }

  private:
    ClusteredLightCullerRoutine* culler;
};

// A new size makes a new pipeline at once; the one it replaces is destroyed only once the frames in
// flight that may still run it are done. The same size again changes nothing.
TEST_F(LightCullingTest, ANewWorkGroupSizeRemakesThePipelineAndReleasesTheOldOneLater)
{
    // With this effect in the registry, building makes a compute pipeline, unlike the build
    // helper, whose registry has none.
    ts::ResourceRef<ts::Effect> effect = registry.createEffect("ClusteredLightCullingCompute");
    const uint32_t code[] = {0x07230203u};
    ts::ResourceRef<ts::Shader> shader = registry.createShader(code, sizeof(code));
    effect->setShader(gfx::ShaderStage::Compute, shader.get(), "main");
    const gfx::DescriptorBinding set0[] = {{3, 32, 1, 0, 1}, {6, 32, 1, 1, 1}, {6, 32, 1, 2, 1}, {6, 32, 1, 3, 3}};
    const gfx::DescriptorBinding* bindings[] = {set0};
    const uint64_t counts[] = {4};
    effect->setDescriptorSetLayouts(1, counts, bindings);

    // The culler gets no shadow provider here, and this test makes no lights.
    auto* culler = new ClusteredLightCullerRoutine(renderer.getLightManager(), nullptr, false, 2048);
    CullerPipeline cullerPipeline(culler);
    RenderPipeline* pipelines[] = {&cullerPipeline};
    renderer.buildFrame(pipelines, 1, 1, nullptr, 0, 1);
    EXPECT_EQ(backend.countCalls("createComputePipeline"), 1u);

    backend.clearCalls();
    // 64 is the size the culler already has after building, so no pipeline is made; 16 makes one
    // at once.
    culler->setWorkGroupSize(64, 1, 1);
    EXPECT_EQ(backend.countCalls("createComputePipeline"), 0u) << "the size it has";
    culler->setWorkGroupSize(16, 1, 1);
    EXPECT_EQ(backend.countCalls("createComputePipeline"), 1u);
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::ComputePipeline), 2u) << "the old one kept for now";
    // Each pipeline places the tiles by the render size, its constants 4 and 5.
    gfx::Attachment* clusters = culler->getOutputConnection({ConnectionSemantic::LightData, 0});
    ASSERT_NE(clusters, nullptr);
    // Both the old and the new pipeline carry the render size, 1000 and 600, as their constants.
    for (const gfx::ComputePipeline* made :
         static_cast<gfxtest::RecordingComputePass*>(clusters->producer)->pipelines)
        EXPECT_EQ(made->constants, (std::vector<uint32_t>{1000, 600}));
    const FrameConstants view = cameraAtOrigin();
    // After four stepped frames the old pipeline is still alive; after two more it is destroyed,
    // leaving one live.
    for (uint64_t frame = 0; frame < 4; ++frame)
    {
        backend.stepFrame();
        cullerPipeline.updateFrame(&view, 1);
    }
    EXPECT_EQ(backend.countCalls("destroyComputePipeline"), 0u) << "frames in flight may still run it";
    for (uint64_t frame = 0; frame < 2; ++frame)
    {
        backend.stepFrame();
        cullerPipeline.updateFrame(&view, 1);
    }
    EXPECT_EQ(backend.countCalls("destroyComputePipeline"), 1u);
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::ComputePipeline), 1u);
    // 608 clusters divided by 16 gives exactly 38 groups.
    EXPECT_EQ(culler->getDispatchGroupCount(), 38u) << "608 clusters in groups of 16";
    // Releasing the frame also destroys the remaining pipeline.
    renderer.releaseFrame();
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::ComputePipeline), 0u);
}

} // namespace
