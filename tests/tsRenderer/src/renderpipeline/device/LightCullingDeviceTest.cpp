// The light culler on the device: for a handful of point and spot lights (some casting shadows)
// the cluster lists read back match, tile by tile, a CPU reference of the same sphere-against-tile
// test, and every work-group size the runner's probe tries (1 to 128) writes the same lists. Both
// forms run: the lights in storage buffers and in uniform buffers.

#include "RoutineDeviceTest.h"

#ifndef CORVANE_ROUTINE_TEST_GL

#include "DescriptorSetAllocator.h"
#include "Effect.h"
#include "LightManager.h"
#include "ResourcePool.h"
#include "RoutinePass.h"
#include "Shader.h"
#include "support/clear_routine/ClearRoutine.h"
#include "renderpipeline/ClusteredLightCullerRoutine.h"
#include "scene/ClipSpaceCorrection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <set>

namespace
{

// Registered during static initialisation, so the display environment is set up before any test in
// this file runs.
const auto* const displayEnvironment = ::testing::AddGlobalTestEnvironment(new routinetest::DisplayEnvironment);

using routinetest::RoutineDeviceTest;

// Tiles are 32 pixels square, the same size referenceTile assumes.
constexpr uint32_t kWidth = 200, kHeight = 136; // 7 x 5 tiles, the last row and column cut short
constexpr uint32_t kTilesX = 7, kTilesY = 5;
// The whole grid of 35 records is copied by the shader and read back as one block.
constexpr uint64_t kClusterBytes = uint64_t(kTilesX) * kTilesY * ClusteredLightCullerRoutine::ClusterRecordSize;
// As parseClusters reads a record: word 0 counts unshadowed lights, word 1 counts shadowed lights,
// and light records start at word 4, at most 260 of them.
constexpr uint32_t kClusterCapacity = 260;

// Copies the cluster buffer (its LightData input) into a buffer the test reads back.
class ClusterCopyRoutine : public RenderRoutine
{
  public:
    // The pass reads one storage buffer, its LightData input. The copy target carries Storage
    // usage so the shader can write it and TransferSrc so readBuffer can copy it out.
    void init(const RoutineInitContext& context) override
    {
        renderer = context.renderer;
        const gfx::InputSlotDesc slot{gfx::SlotKind::StorageBuffer, gfx::ShaderStage::Compute,
                                      gfx::AccessKind::Read};
        pass = gfx::createComputePass(context.stage, 1, &slot, 0, nullptr);
        copy = context.pool
                   ->createBuffer(kClusterBytes, gfx::BufferUsage::Storage | gfx::BufferUsage::TransferSrc)
                   ->getBuffer();
    }
    // ASSERT_NE returns from this function on failure, leaving no pipeline or set, which release
    // tolerates.
    void createPipelines(SharedDataMap&) override
    {
        effect = renderer->getRegistry()->findEffect("testCopyBuffer").get();
        ASSERT_NE(effect, nullptr);
        gfx::DescriptorSetLayout* layout = renderer->getRegistry()
                                               ->getAllocator()
                                               .getLayoutPool(effect->getDescriptorSetLayoutId(0))
                                               ->getLayout();
        pipeline = gfx::createComputePipeline(pass, effect->getShader(gfx::ShaderStage::Compute)->getModule(),
                                              &layout, 1, 0, 0, 0);
        effect->allocateDescriptorSets(0, &set, 1);
        // Reads the buffer and offset that setInputConnection attached to slot 0, so the
        // connection has to be made before pipelines are created.
        const gfx::AttachmentDesc source = gfx::getAttachmentDesc(pass, 0);
        // Binding 0 is the culler's cluster buffer at its attachment offset; binding 1 is the
        // copy, starting at 0.
        const RoutineUniformBinding bindings[2] = {
            {0, source.buffer.buffer, kClusterBytes, source.buffer.offset, gfx::DescriptorType::StorageBufferDynamic},
            {1, copy, kClusterBytes, 0, gfx::DescriptorType::StorageBufferDynamic}};
        writeRoutineBindings(renderer->getRegistry()->getDevice(), set, bindings, 2, nullptr, 0);
    }
    void release() override
    {
        // Both handles are reset to null, so calling release a second time does nothing.
        if (pipeline)
            gfx::destroyComputePipeline(pass, pipeline);
        if (set)
            effect->freeDescriptorSets(0, &set, 1);
        pipeline = nullptr;
        set = nullptr;
    }
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override
    {
        // Anything other than LightData is refused, without logging.
        if (connection.semantic != ConnectionSemantic::LightData)
            return false;
        gfx::setInputAttachment(pass, 0, attachment);
        return true;
    }
    gfx::Attachment* getOutputConnection(const RoutineConnection&) override { return nullptr; }
    void update(const ViewList&) override {}
    void execute() override
    {
        gfx::CommandList* list = gfx::beginComputeRecording(pass);
        const uint32_t offsets[2] = {0, 0};
        // One invocation per 4-byte word, 64 per group, rounded up: ceil(n / 64) is (n + 63) / 64.
        // There are two zero dynamic offsets, one for each dynamic binding.
        gfx::recordDispatch(pipeline, list, uint32_t((kClusterBytes / 4 + 63) / 64), 1, 1, 1, &set, 2, offsets);
        gfx::executeComputeRecording(pass, list);
    }
    const char* getName() const override { return "ClusterCopyRoutine"; }

    gfx::Buffer* copy = nullptr;

  private:
    Renderer* renderer = nullptr;
    gfx::ComputePass* pass = nullptr;
    gfx::ComputePipeline* pipeline = nullptr;
    ts::Effect* effect = nullptr;
    gfx::DescriptorSet* set = nullptr;
};

class CullingPipeline : public CommonRenderPipeline
{
  public:
    // uniformLights chooses whether the culler keeps its lights in uniform buffers or in storage
    // buffers.
    CullingPipeline(bool uniformLights) : CommonRenderPipeline(kWidth, kHeight), uniformLights(uniformLights) {}
    ClusteredLightCullerRoutine* culler = nullptr;
    ClusterCopyRoutine* copy = nullptr;

  protected:
    void buildRoutines() override
    {
        culler = new ClusteredLightCullerRoutine(getRenderer()->getLightManager(), nullptr, uniformLights, 2048);
        copy = new ClusterCopyRoutine;
        // The clear routine supplies the pipeline's colour output; the culler's output goes only
        // to the copy.
        auto* clear = new ClearRoutine;
        addRoutine(culler);
        addRoutine(copy);
        addRoutine(clear);
        connect(culler, ConnectionSemantic::LightData, copy, ConnectionSemantic::LightData);
        setOutputAttachment(clear->getOutputConnection(RoutineConnection{ConnectionSemantic::Color, 0}));
    }

  private:
    bool uniformLights;
};

// The camera at (0, 1, 2) looking down -z.
FrameConstants cameraView()
{
    FrameConstants view;
    view.projection = math::perspective(1.1f, float(kWidth) / float(kHeight), 0.5f, 60.0f);
    view.clipProjection = math::multiply(ts::clipSpaceCorrection(), view.projection);
    // Translations of -1 in y and -2 in z put the camera at (0, 1, 2).
    view.view.m[13] = -1.0f;
    view.view.m[14] = -2.0f;
    view.cameraPosition = {0.0f, 1.0f, 2.0f, 1.0f};
    view.nearPlane = 0.5f;
    view.farPlane = 60.0f;
    return view;
}

struct ReferenceLight
{
    double centre[3]; // view space
    double radius;
    // Index of the light in the culler's record order, the same numbering the clusters list.
    uint32_t record;
};

// The lights a tile's cluster must list by the same test the shader runs, in double precision;
// lights that touch a plane of the tile within a hair go to `unsure` and are not compared.
void referenceTile(const FrameConstants& view, uint32_t tx, uint32_t ty, const std::vector<ReferenceLight>& lights,
                   std::set<uint32_t>& inside, std::set<uint32_t>& unsure)
{
    // Tile bounds in NDC. For tx = 6: low = 192/200·2 − 1 = 0.92 and high = min(224, 200)/200·2 −
    // 1 = 1, which trims the last column.
    const double lowX = double(tx * 32) / kWidth * 2 - 1, lowY = double(ty * 32) / kHeight * 2 - 1;
    const double highX = double(std::min(tx * 32 + 32, kWidth)) / kWidth * 2 - 1;
    const double highY = double(std::min(ty * 32 + 32, kHeight)) / kHeight * 2 - 1;
    // Row r of the column-major clip matrix, so x, y and w below are linear functions of a
    // view-space point.
    const auto row = [&](int r) { return std::array<double, 4>{view.clipProjection.m[r], view.clipProjection.m[4 + r],
                                                                view.clipProjection.m[8 + r], view.clipProjection.m[12 + r]}; };
    const std::array<double, 4> x = row(0), y = row(1), w = row(3);
    std::array<std::array<double, 4>, 4> planes;
    for (int c = 0; c < 4; ++c)
    {
        // Each plane is positive inside the tile. For example, x − lowX·w ≥ 0 means x/w ≥ lowX
        // when w > 0.
        planes[0][c] = x[c] - lowX * w[c];
        planes[1][c] = highX * w[c] - x[c];
        planes[2][c] = y[c] - lowY * w[c];
        planes[3][c] = highY * w[c] - y[c];
    }
    for (const ReferenceLight& light : lights)
    {
        const double* c = light.centre;
        // View space looks down -z, so depth is −c[2]. The sphere must reach past the near plane
        // and begin before the far plane.
        std::vector<double> margins = {-c[2] + light.radius - view.nearPlane, view.farPlane - (-c[2] - light.radius)};
        for (const auto& p : planes)
        {
            const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            // The centre's signed distance to the normalised plane plus the radius. This is
            // positive unless the sphere lies wholly outside that plane.
            margins.push_back((p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3]) / length + light.radius);
        }
        // The smallest margin decides: the light is inside only if every margin is positive, and
        // within 1e-3 of zero it goes to unsure instead.
        const double margin = *std::min_element(margins.begin(), margins.end());
        if (std::abs(margin) < 1e-3)
            unsure.insert(light.record);
        else if (margin > 0)
            inside.insert(light.record);
    }
}

struct Cluster
{
    uint32_t unshadowed = 0;
    uint32_t shadowed = 0;
    std::vector<uint32_t> lights;
};

std::vector<Cluster> parseClusters(const std::vector<uint8_t>& bytes)
{
    std::vector<Cluster> clusters(kTilesX * kTilesY);
    for (size_t i = 0; i < clusters.size(); ++i)
    {
        uint32_t words[264];
        std::memcpy(words, bytes.data() + i * ClusteredLightCullerRoutine::ClusterRecordSize, sizeof(words));
        clusters[i].unshadowed = words[0];
        clusters[i].shadowed = words[1];
        // Clamped to the capacity, so corrupt counts cannot read past the 264 words copied.
        const uint32_t count = std::min(words[0] + words[1], kClusterCapacity);
        clusters[i].lights.assign(words + 4, words + 4 + count);
    }
    return clusters;
}

class LightCullingDeviceTest : public RoutineDeviceTest
{
  protected:
    void openWithCopy()
    {
        std::vector<ts::content::EffectDesc> effects = ts::content::routineEffects();
        ts::content::EffectDesc copyEffect;
        copyEffect.name = "testCopyBuffer";
        copyEffect.computeShader = "test/copyBuffer.comp.spv";
        copyEffect.bindings = {{0, 0, ts::content::kDynamicStorage, ts::content::kCompute},
                               {0, 1, ts::content::kDynamicStorage, ts::content::kCompute}};
        effects.push_back(copyEffect);
        open(kWidth, kHeight, effects);
    }

    // Six point lights, three spot lights and three shadow-casting point lights at places drawn
    // from a fixed seed, in front of the camera and around it.
    void placeLights()
    {
        // The fixed seed makes every run place the same lights.
        std::mt19937 random(17);
        std::uniform_real_distribution<float> across(-9.0f, 9.0f), up(-5.0f, 7.0f), along(-35.0f, 1.0f),
            radius(1.0f, 7.0f);
        LightManager* manager = renderer->getLightManager();
        // Kinds 0 and 2 are the lights with spheres; the last three cast shadows.
        const std::pair<LightKind, bool> kinds[12] = {{0, false}, {0, false}, {0, false}, {0, false},
                                                      {0, false}, {0, false}, {2, false}, {2, false},
                                                      {2, false}, {0, true},  {0, true},  {0, true}};
        for (const auto& [kind, shadow] : kinds)
        {
            Light* light = manager->createLight(kind, shadow);
            light->setPosition(across(random), up(random), along(random));
            // The intensity doubles as the sphere radius that referenceLights uses.
            light->setIntensity(radius(random));
        }
        manager->createLight(1, false); // a sun: listed, but no sphere of its own
    }

    // The visible lights in record order with their view-space spheres, from the culler's grid.
    std::vector<ReferenceLight> referenceLights(ClusteredLightCullerRoutine& culler, const FrameConstants& view,
                                                uint32_t& shadowedBase)
    {
        // Walks unshadowed then shadowed lights, kinds 0 to 2 in each, following the culler's
        // record order. shadowedBase is set to the first shadowed record.
        std::vector<ReferenceLight> lights;
        uint32_t record = 0;
        for (int shadowed = 0; shadowed < 2; ++shadowed)
        {
            if (shadowed)
                shadowedBase = record;
            for (LightKind kind = 0; kind < 3; ++kind)
            {
                Light* const* list = nullptr;
                uint64_t count = 0;
                if (shadowed)
                    culler.getLightClusterGrid()->getVisibleShadowedLights(kind, list, count);
                else
                    culler.getLightClusterGrid()->getVisibleLights(kind, list, count);
                // record still advances for skipped kind-1 lights, so later indices match the
                // records the culler wrote.
                for (uint64_t i = 0; i < count; ++i, ++record)
                {
                    if (kind == 1)
                        continue;
                    ReferenceLight light{};
                    // World position to view space with the column-major view matrix, in double
                    // precision.
                    for (int r = 0; r < 3; ++r)
                        light.centre[r] = double(view.view.m[r]) * list[i]->position[0] +
                                          double(view.view.m[4 + r]) * list[i]->position[1] +
                                          double(view.view.m[8 + r]) * list[i]->position[2] + view.view.m[12 + r];
                    light.radius = list[i]->intensity;
                    light.record = record;
                    lights.push_back(light);
                }
            }
        }
        return lights;
    }

    void checkEverySize(bool uniformLights)
    {
        openWithCopy();
        CullingPipeline pipeline(uniformLights);
        build(pipeline);
        placeLights();
        const FrameConstants view = cameraView();
        // The first read-back is kept as the baseline that every later work-group size must
        // reproduce byte for byte.
        runFrames(2, view);
        std::vector<uint8_t> first = device.readBuffer(pipeline.copy->copy, 0, kClusterBytes);
        const std::vector<Cluster> clusters = parseClusters(first);

        uint32_t shadowedBase = 0;
        const std::vector<ReferenceLight> lights = referenceLights(*pipeline.culler, view, shadowedBase);
        // At least 8 of the 12 lights with spheres must be visible for the comparison to mean
        // much.
        ASSERT_GE(lights.size(), 8u) << "most lights are in view";
        uint64_t listed = 0, emptyTiles = 0;
        for (uint32_t ty = 0; ty < kTilesY; ++ty)
            for (uint32_t tx = 0; tx < kTilesX; ++tx)
            {
                std::set<uint32_t> inside, unsure;
                referenceTile(view, tx, ty, lights, inside, unsure);
                const Cluster& cluster = clusters[ty * kTilesX + tx];
                std::set<uint32_t> written(cluster.lights.begin(), cluster.lights.end());
                // The set drops duplicates, so a smaller size means some light was listed twice.
                EXPECT_EQ(written.size(), cluster.lights.size()) << "no light twice in tile " << tx << ", " << ty;
                // The first `unshadowed` entries must be records below shadowedBase, and the
                // remaining entries records at or above it.
                for (uint32_t i = 0; i < cluster.lights.size(); ++i)
                    EXPECT_EQ(cluster.lights[i] >= shadowedBase, i >= cluster.unshadowed)
                        << "lights without shadow first, tile " << tx << ", " << ty;
                // Unsure lights are dropped only from the written list, because referenceTile
                // never puts them in inside.
                for (uint32_t skip : unsure)
                    written.erase(skip);
                EXPECT_EQ(written, inside) << "tile " << tx << ", " << ty;
                listed += inside.size();
                emptyTiles += inside.empty() ? 1 : 0;
            }
        // More listings than tiles and at least one empty tile together show the culling does real
        // work.
        EXPECT_GT(listed, kTilesX * kTilesY) << "the lights reach into the tiles";
        EXPECT_GT(emptyTiles, 0u) << "and not into every tile";

        // The whole buffer is compared, bytes beyond the counts included, after one frame at each
        // size.
        for (uint32_t size : {1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u})
        {
            pipeline.culler->setWorkGroupSize(size, 1, 1);
            runFrames(1, view);
            EXPECT_EQ(device.readBuffer(pipeline.copy->copy, 0, kClusterBytes), first) << "work-group size " << size;
        }
        renderer->releaseFrame();
    }
};

TEST_F(LightCullingDeviceTest, ClusterListsMatchTheCpuTilesAtEveryWorkGroupSize)
{
    // Lights kept in storage buffers.
    checkEverySize(false);
}

TEST_F(LightCullingDeviceTest, UniformLightBuffersGiveTheSameListsAtEveryWorkGroupSize)
{
    // The same checks with the lights in uniform buffers.
    checkEverySize(true);
}

} // namespace

#endif
