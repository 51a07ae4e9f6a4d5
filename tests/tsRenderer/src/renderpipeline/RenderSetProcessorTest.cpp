// The render-set processors on the recording back end: which binding set an effect takes, one
// pipeline per effect and topology, the effect a routine draws in place of a material's, far-to-near
// order, and indirect sets that keep their recording until their elements change.

#include "Effect.h"
#include "Frustum.h"
#include "Material.h"
#include "Mesh.h"
#include "ObjectUniformBuffers.h"
#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "Shader.h"
#include "renderpipeline/BatchedRenderSetProcessor.h"
#include "renderpipeline/CommonTechniqueData.h"
#include "renderpipeline/GraphicsPipelineCache.h"
#include "renderpipeline/OpaqueRoutine.h"
#include "renderpipeline/RoutineBindingSet.h"
#include "renderpipeline/ShadowCasterProcessor.h"
#include "renderpipeline/SortedRenderSetProcessor.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <array>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>

namespace
{

constexpr uint32_t kVisibleInView0 = 0x40000001u;

class ProcessorTest : public ::testing::Test
{
  public:
    ProcessorTest()
    {
        graph = gfx::createRenderGraph(backend.queue(), 1);
        gfx::setRenderGraph(backend.queue(), graph);
        const gfx::GraphicsPassDesc desc{1, {gfx::PixelFormat::R8G8B8A8Unorm}, 16, 16};
        pass = gfx::createGraphicsPass(gfx::createStage(graph), desc, 0, nullptr, 0, nullptr);
        EXPECT_TRUE(gfx::compileRenderGraph(graph));
        const uint32_t code[] = {0x07230203, 0x00010000};
        shader = registry.createShader(code, sizeof(code));
        ObjectUniformBuffers::createRecordBuffer(&registry, ObjectUniformBuffers::ObjectRecordSize, 16,
                                                 items);
        ObjectUniformBuffers::createRecordBuffer(&registry, ObjectUniformBuffers::ViewRecordSize, 16, views);
        viewList[0] = &views;
        meshPool = registry.createResourcePool();
        bindingSet.registry = &registry;
        bindingSet.state = RoutinePassState::fullscreenDefaults(16, 16, 1, &blend);
        bindingSet.uniformBindings.push_back(RoutineUniformBinding{0, items.buffer, 64, 0, 3});
        cache.pass = pass;
    }
    ~ProcessorTest() override
    {
        bindingSet.release();
        cache.release();
        gfx::setRenderGraph(backend.queue(), nullptr);
        gfx::destroyRenderGraph(backend.queue(), graph);
        for (UniformRecordBuffer* buffer : {&items, &views})
        {
            buffer->pool->release();
            registry.destroyResourcePool(buffer->pool);
        }
        materials.clear();
        meshes.clear();
        effects.clear();
        shader.reset();
        registry.collectDestroyed();
        meshPool->release();
        registry.destroyResourcePool(meshPool);
    }

    // An effect with setZeroBindings uniform buffers at set 0 and the object set at set 1 (and a texture
    // of the material's at set 2 when withMaterialSet), named when a name is given, its fragment shader
    // the one given or the shared one.
    ts::Effect* effect(uint32_t setZeroBindings, bool withMaterialSet = false, const std::string& name = "",
                       ts::Shader* fragment = nullptr)
    {
        ts::ResourceRef<ts::Effect> made =
            name.empty() ? registry.createEffect() : registry.createEffect(name);
        made->setShader(gfx::ShaderStage::Vertex, shader.get(), nullptr);
        made->setShader(gfx::ShaderStage::Fragment, fragment ? fragment : shader.get(), nullptr);
        const uint32_t layout[] = {gfx::PixelFormat::R32G32B32Float};
        made->setVertexLayout(layout, 1);
        std::vector<gfx::DescriptorBinding> set0;
        for (uint32_t b = 0; b < setZeroBindings; ++b)
            set0.push_back({gfx::DescriptorType::UniformBufferDynamic, gfx::ShaderStage::Vertex, 1, b, 0});
        const gfx::DescriptorBinding set1[] = {
            {gfx::DescriptorType::UniformBufferDynamic, gfx::ShaderStage::Vertex, 1, 0, 0},
            {gfx::DescriptorType::UniformBufferDynamic, gfx::ShaderStage::Vertex, 1, 1, 0}};
        const gfx::DescriptorBinding set2[] = {
            {gfx::DescriptorType::CombinedImageSampler, gfx::ShaderStage::Fragment, 1, 0, 0}};
        const gfx::DescriptorBinding* sets[] = {set0.data(), set1, set2};
        const uint64_t counts[] = {set0.size(), 2, 1};
        made->setDescriptorSetLayouts(withMaterialSet ? 3 : 2, counts, sets);
        effects.push_back(made);
        return made.get();
    }

    ts::Mesh* mesh(uint32_t topology)
    {
        ts::ResourceRef<ts::Mesh> made = registry.createMesh();
        const uint32_t format = gfx::PixelFormat::R32G32B32Float;
        made->create(meshPool, &format, 1, ts::MeshBufferDesc{gfx::PixelFormat::R32Uint, 3, 3, 1, 1});
        made->setTopology(topology);
        meshes.push_back(made);
        return made.get();
    }

    ts::Material* material(ts::Effect* withEffect)
    {
        ts::ResourceRef<ts::Material> made = registry.createMaterial();
        made->setEffect(withEffect);
        materials.push_back(made);
        return made.get();
    }

    // A set of the owner, with capacity for eight elements.
    RenderSet& renderSet(uint32_t owner, uint32_t flags = 0)
    {
        sets.push_back(std::make_unique<RenderSet>(1, owner, 8, &items, viewList, flags));
        return *sets.back();
    }

    // An element at (0, 0, z) with its own visibility word.
    uint64_t add(RenderSet& set, ts::Mesh* withMesh, ts::Material* withMaterial, float z, uint32_t visibility)
    {
        bounds.push_back({0.0f, 0.0f, z, 1.0f});
        words.push_back(visibility);
        const auto index = static_cast<uint32_t>(words.size() - 1);
        return set.add(withMesh, withMaterial, bounds.back().data(), identity, &words.back(), &unchanged,
                       index, index);
    }

    void makeAllocated()
    {
        if (!meshPoolAllocated)
            meshPool->allocate();
        meshPoolAllocated = true;
    }

    DrawContext context() { return DrawContext{bindingSets, 1, &cache, pass, 0}; }

    // A batched processor drawing one set into the pass: the set added and its object sets made, and a
    // frame begun; the frame ended and the set removed at the end of the scope.
    struct OneSetFrame
    {
        OneSetFrame(ProcessorTest& test, RenderSet& set) : test(test), list{&set}
        {
            processor.setPass(test.pass);
            processor.addRenderSets(1, list, &test.registry);
            processor.updateObjectDescriptorSets(&test.registry);
            test.backend.beginFrame();
        }
        ~OneSetFrame()
        {
            test.backend.endFrame();
            processor.removeRenderSets(1, list, &test.registry);
        }
        ProcessorTest& test;
        RenderSet* list[1];
        BatchedRenderSetProcessor processor{16, true};
    };

    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    gfx::RenderGraph* graph = nullptr;
    gfx::GraphicsPass* pass = nullptr;
    ts::ResourceRef<ts::Shader> shader;
    std::vector<ts::ResourceRef<ts::Effect>> effects;
    std::vector<ts::ResourceRef<ts::Mesh>> meshes;
    std::vector<ts::ResourceRef<ts::Material>> materials;
    ts::ResourcePool* meshPool = nullptr;
    bool meshPoolAllocated = false;
    UniformRecordBuffer items, views;
    UniformRecordBuffer* viewList[1] = {};
    std::vector<std::unique_ptr<RenderSet>> sets;
    std::deque<std::array<float, 4>> bounds;
    std::deque<uint32_t> words;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const uint32_t unchanged = 0;
    BlendState blend{};
    RoutineBindingSet bindingSet;
    RoutineBindingSet* bindingSets[1] = {&bindingSet};
    GraphicsPipelineCache cache;
};

TEST_F(ProcessorTest, AnEffectTakesTheBindingSetItsSetZeroBindingCountCallsFor)
{
    RoutineBindingSet light, full, technique;
    RoutineBindingSet* three[] = {&light, &full, &technique};
    struct Case
    {
        uint32_t bindings;
        uint32_t base;
        RoutineBindingSet* expected;
    };
    for (const Case& c : {Case{1, 0, &technique}, Case{3, 0, &light}, Case{4, 0, &light}, Case{2, 0, &full},
                          Case{5, 0, &full}, Case{3, 2, &technique}, Case{5, 2, &light}, Case{6, 2, &light},
                          Case{1, 2, &full}})
    {
        SCOPED_TRACE(testing::Message() << c.bindings << " bindings over a base of " << c.base);
        const DrawContext withThree{three, 3, &cache, pass, c.base};
        EXPECT_EQ(&chooseBindingSet(withThree, effect(c.bindings)), c.expected);
        const DrawContext withOne{bindingSets, 1, &cache, pass, c.base};
        EXPECT_EQ(&chooseBindingSet(withOne, effect(c.bindings)), &bindingSet);
    }
}

TEST_F(ProcessorTest, OnePipelinePerEffectAndTopologyAndOneObjectSetPerEffect)
{
    ts::Effect* shared = effect(1);
    ts::Effect* other = effect(1);
    ts::Mesh* triangles = mesh(gfx::Topology::TriangleList);
    ts::Mesh* lines = mesh(gfx::Topology::LineList);
    makeAllocated();
    RenderSet& set = renderSet(7);
    add(set, triangles, material(shared), 0, kVisibleInView0);
    add(set, lines, material(shared), 0, kVisibleInView0);
    add(set, triangles, material(shared), 0, kVisibleInView0);
    add(set, triangles, material(other), 0, kVisibleInView0);

    OneSetFrame frame(*this, set);
    frame.processor.execute(context());

    const auto& executed = static_cast<gfxtest::RecordingGraphicsPass*>(pass)->executed;
    ASSERT_EQ(executed.size(), 4u);
    EXPECT_EQ(cache.pipelines.size(), 3u);
    EXPECT_EQ(bindingSet.effectBindings.size(), 2u);
    std::set<const void*> pipelines;
    std::map<const void*, std::set<gfx::DescriptorSet*>> objectSetsByEffect;
    for (const gfxtest::RecordedCommand& draw : executed)
    {
        pipelines.insert(draw.pipeline);
        ASSERT_EQ(draw.sets.size(), 2u); // the routine's set 0, the object set
        objectSetsByEffect[static_cast<const gfx::GraphicsPipeline*>(draw.pipeline)->setLayouts[0].layout]
            .insert(draw.sets[1]);
    }
    EXPECT_EQ(pipelines.size(), 3u);
    // The triangles and the lines of the shared effect bind one object set.
    size_t objectSets = 0;
    for (const auto& [layout, setsOfEffect] : objectSetsByEffect)
        objectSets += setsOfEffect.size();
    EXPECT_EQ(objectSets, 2u);
}

// The opaque routine draws a surface's separate-ambient variant in its place: the variant's pipeline and
// set 0, the material's object set.
TEST_F(ProcessorTest, ADrawnEffectStandsInForTheMaterialsWithItsOwnPipeline)
{
    const uint32_t code[] = {0x07230203, 0x00010000, 1};
    ts::ResourceRef<ts::Shader> variantShader = registry.createShader(code, sizeof(code));
    ts::Effect* surface = effect(1);
    ts::Effect* variant = effect(1, false, "", variantShader.get());
    ts::Mesh* triangles = mesh(gfx::Topology::TriangleList);
    makeAllocated();
    RenderSet& set = renderSet(7);
    add(set, triangles, material(surface), 0, kVisibleInView0);

    OneSetFrame frame(*this, set);
    DrawContext standIn = context();
    standIn.drawnEffect = [&](ts::Effect* drawn) { return drawn == surface ? variant : drawn; };
    frame.processor.execute(standIn);

    const auto& executed = static_cast<gfxtest::RecordingGraphicsPass*>(pass)->executed;
    ASSERT_EQ(executed.size(), 1u);
    const auto* pipeline = static_cast<const gfx::GraphicsPipeline*>(executed[0].pipeline);
    EXPECT_EQ(pipeline->shaders.fragment, variantShader->getModule());
    EXPECT_EQ(bindingSet.effectBindings.count(variant), 1u);
    EXPECT_EQ(bindingSet.effectBindings.count(surface), 0u);
    ASSERT_EQ(executed[0].sets.size(), 2u); // set 0, the object set
}

// A surface's variant is the effect named "<surface>SeparateAmbient" when it binds as the surface does;
// one that does not is refused with an Error line, and the surface is drawn as it is.
TEST_F(ProcessorTest, TheSeparateAmbientVariantIsFoundByNameWhenItBindsAsTheSurfaceDoes)
{
    ts::Effect* surface = effect(3, true, "litStone");
    ts::Effect* variant = effect(3, true, "litStoneSeparateAmbient");
    ts::Effect* alone = effect(3, true, "litGlass");
    ts::Effect* unlike = effect(3, true, "litBrick");
    effect(4, true, "litBrickSeparateAmbient");
    testing::internal::CaptureStdout();
    EXPECT_EQ(findSeparateAmbientVariant(registry, *surface).get(), variant);
    EXPECT_EQ(findSeparateAmbientVariant(registry, *alone).get(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(findSeparateAmbientVariant(registry, *unlike).get(), nullptr);
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_NE(lines.find("[ERROR] OpaqueRoutine: the effect \"litBrickSeparateAmbient\" does not bind as "
                         "\"litBrick\" does"),
              std::string::npos)
        << lines;
}

// The opaque routine with both extra targets draws each surface with the variant of its own name,
// found on its first draw: a surface made after the scene let another go (which an allocator may place
// at the same address) is drawn with its own variant, never with the one found for the other.
TEST_F(ProcessorTest, TheOpaqueRoutineDrawsASurfaceMadeAfterAnotherWentWithItsOwnVariant)
{
    Renderer renderer{backend.queue(), &registry};
    renderer.init();
    gfx::RenderGraph* opaqueGraph = gfx::createRenderGraph(backend.queue(), 1);
    gfx::setRenderGraph(backend.queue(), opaqueGraph);
    SharedDataMap sharedData;
    CommonTechniqueData technique;
    technique.create(&registry, sharedData);
    OpaqueRoutine opaque(gfx::PixelFormat::R8G8B8A8Unorm, true, true);
    RoutineInitContext init;
    init.renderer = &renderer;
    init.sharedData = &sharedData;
    init.pool = meshPool;
    init.graph = opaqueGraph;
    init.stage = gfx::createStage(opaqueGraph);
    init.width = init.height = 16;
    opaque.init(init);
    ts::Mesh* triangles = mesh(gfx::Topology::TriangleList);
    makeAllocated();
    opaque.createPipelines(sharedData);
    ASSERT_TRUE(gfx::compileRenderGraph(opaqueGraph));

    // A surface named "litStone" and its variant with a fragment shader of its own, drawn in a frame;
    // the fragment shader the draw's pipeline took.
    const auto drawStone = [&](uint32_t variantWord, ts::ResourceRef<ts::Shader>& variantShader)
    {
        const uint32_t code[] = {0x07230203, 0x00010000, variantWord};
        variantShader = registry.createShader(code, sizeof(code));
        ts::Effect* stone = effect(1, false, "litStone");
        effect(1, false, "litStoneSeparateAmbient", variantShader.get());
        RenderSet& set = renderSet(7);
        add(set, triangles, material(stone), 0, kVisibleInView0);
        RenderSet* list[] = {&set};
        opaque.onRenderSetsAdded(1, list);
        opaque.update(ViewList{});
        backend.beginFrame();
        opaque.execute();
        const auto& executed = static_cast<gfxtest::RecordingGraphicsPass*>(
                                   opaque.getOutputConnection({ConnectionSemantic::Color, 0})->producer)
                                   ->executed;
        EXPECT_EQ(executed.size(), 1u);
        const auto* pipeline =
            executed.empty() ? nullptr : static_cast<const gfx::GraphicsPipeline*>(executed[0].pipeline);
        const void* fragment = pipeline ? pipeline->shaders.fragment : nullptr;
        backend.endFrame();
        opaque.onRenderSetsRemoved(1, list);
        return std::make_pair(stone, fragment);
    };

    ts::ResourceRef<ts::Shader> firstVariant, secondVariant;
    const auto [dropped, firstDrawn] = drawStone(1, firstVariant);
    EXPECT_EQ(firstDrawn, firstVariant->getModule());
    // Every reference the scene held goes and the registry collects. The routine still holds the
    // surface it found a variant for, so no later effect can be made at its address.
    materials.clear();
    effects.clear();
    registry.collectDestroyed();
    EXPECT_EQ(registry.findEffect("litStone").get(), dropped);

    const auto [made, secondDrawn] = drawStone(2, secondVariant);
    EXPECT_NE(made, dropped);
    EXPECT_EQ(secondDrawn, secondVariant->getModule());

    opaque.release();
    technique.release();
    gfx::setRenderGraph(backend.queue(), graph);
    gfx::destroyRenderGraph(backend.queue(), opaqueGraph);
    renderer.shutdown();
}

TEST_F(ProcessorTest, SortedDrawsGoFarToNearWithWhatIsBehindTheCameraLast)
{
    ts::Effect* unlit = effect(1);
    ts::Mesh* sphere = mesh(gfx::Topology::TriangleList);
    makeAllocated();
    RenderSet& set = renderSet(3);
    // The camera at the origin looks down -z: depth is -z; z = 2 lies behind it.
    const float zs[] = {-5.0f, 2.0f, -20.0f, -1.0f, -9.0f};
    for (float z : zs)
        add(set, sphere, material(unlit), z, kVisibleInView0);
    add(set, sphere, material(unlit), -50.0f, 0x40000002u); // visible in view 1 only

    SortedRenderSetProcessor processor(8);
    RenderSet* list[] = {&set};
    processor.addRenderSets(1, list, &registry);
    processor.updateObjectDescriptorSets(&registry);
    backend.beginFrame();
    const float camera[3] = {0, 0, 0}, forward[3] = {0, 0, -1};
    processor.execute(context(), camera, forward);

    const auto& executed = static_cast<gfxtest::RecordingGraphicsPass*>(pass)->executed;
    ASSERT_EQ(executed.size(), 5u);
    // Each draw's item offset names its element; elements were added in the order of zs.
    std::vector<uint32_t> order;
    for (const gfxtest::RecordedCommand& draw : executed)
        order.push_back(draw.dynamicOffsets[1] / items.stride);
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 4, 0, 3, 1}));
    backend.endFrame();
    processor.removeRenderSets(1, list, &registry);
}

// The user interface draws what is visible whatever the view bits say.
TEST_F(ProcessorTest, VisibleInEveryViewTakesTheVisibleBitAlone)
{
    ts::Effect* unlit = effect(1);
    ts::Mesh* quad = mesh(gfx::Topology::TriangleList);
    makeAllocated();
    RenderSet& set = renderSet(1);
    add(set, quad, material(unlit), 0.0f, 0x40000000u); // visible, in no view
    add(set, quad, material(unlit), 0.0f, 0x00000001u); // in view 0, not visible
    add(set, quad, material(unlit), 0.0f, 0x40000002u); // visible, in view 1 only

    for (bool everyView : {false, true})
    {
        SCOPED_TRACE(everyView);
        BatchedRenderSetProcessor processor(8, false);
        processor.setPass(pass);
        processor.setDrawVisibleInEveryView(everyView);
        RenderSet* list[] = {&set};
        processor.addRenderSets(1, list, &registry);
        processor.updateObjectDescriptorSets(&registry);
        backend.beginFrame();
        processor.execute(context());
        auto& executed = static_cast<gfxtest::RecordingGraphicsPass*>(pass)->executed;
        std::vector<uint32_t> drawn;
        for (const gfxtest::RecordedCommand& draw : executed)
            drawn.push_back(draw.dynamicOffsets[1] / items.stride);
        EXPECT_EQ(drawn, everyView ? (std::vector<uint32_t>{0, 2}) : (std::vector<uint32_t>{}));
        executed.clear();
        backend.endFrame();
        processor.removeRenderSets(1, list, &registry);
    }
}

TEST_F(ProcessorTest, AnIndirectSetKeepsItsRecordingUntilItsElementsChange)
{
    ts::Effect* lit = effect(1);
    ts::Mesh* removed = mesh(gfx::Topology::TriangleList);
    ts::Mesh* kept = mesh(gfx::Topology::TriangleList);
    ts::Mesh* added = mesh(gfx::Topology::TriangleList);
    makeAllocated();
    RenderSet& set = renderSet(1, BatchedRenderSetProcessor::IndirectFlag);
    const uint64_t a = add(set, removed, material(lit), 0, 0);
    add(set, kept, material(lit), 0, 0);

    BatchedRenderSetProcessor processor(16, true);
    processor.setPass(pass);
    RenderSet* list[] = {&set};
    processor.addRenderSets(1, list, &registry);
    const auto& executed = static_cast<gfxtest::RecordingGraphicsPass*>(pass)->executed;
    const auto frame = [&]
    {
        processor.updateObjectDescriptorSets(&registry);
        backend.beginFrame();
        processor.execute(context());
    };

    // Every element invisible: the recording stays, with instance counts of 0.
    frame();
    ASSERT_EQ(executed.size(), 2u);
    EXPECT_EQ(executed[0].type, gfxtest::CommandType::IndirectDraw);
    const uint32_t* counts = gfx::getIndirectInstanceCounts(backend.device(), executed[0].indirectBuffer);
    const uint64_t stride = gfx::getIndirectDrawStride();
    EXPECT_EQ(counts[0], 0u);
    EXPECT_EQ(counts[stride], 0u);
    backend.endFrame();
    frame();
    EXPECT_EQ(backend.countCalls("freeRecording"), 0u);
    EXPECT_EQ(counts[0], 0u);
    backend.endFrame();

    // An element replaced by one of another mesh: recorded again, never drawing the removed one.
    set.remove(a);
    words.push_back(kVisibleInView0);
    bounds.push_back({0, 0, 0, 1});
    set.add(added, material(lit), bounds.back().data(), identity, &words.back(), &unchanged, 0, 0);
    frame();
    ASSERT_EQ(executed.size(), 2u);
    std::set<gfx::Buffer*> drawn;
    for (const gfxtest::RecordedCommand& draw : executed)
        drawn.insert(draw.vertexBuffer);
    EXPECT_EQ(drawn, (std::set<gfx::Buffer*>{kept->getVertexBuffer()->getBuffer(),
                                             added->getVertexBuffer()->getBuffer()}));
    backend.endFrame();
    // The replaced recording is freed once no frame in flight can run it.
    for (int i = 0; i < 6; ++i)
    {
        frame();
        backend.endFrame();
    }
    EXPECT_EQ(backend.countCalls("freeRecording"), 1u);
    processor.removeRenderSets(1, list, &registry);
}

// Both processors that record an indirect set once for all frames, behind one face for the test.
struct BatchedUnderTest
{
    explicit BatchedUnderTest(gfx::GraphicsPass* pass) { processor.setPass(pass); }
    void frame(ts::ResourceRegistry& registry, const DrawContext& context)
    {
        processor.updateObjectDescriptorSets(&registry);
        processor.execute(context);
    }
    BatchedRenderSetProcessor processor{16, true};
};

struct ShadowCastersUnderTest
{
    explicit ShadowCastersUnderTest(gfx::GraphicsPass* pass) { processor.setCascadePasses({pass}); }
    void frame(ts::ResourceRegistry& registry, const DrawContext& context)
    {
        processor.updateObjectDescriptorSets(&registry);
        processor.writeLightSpaceRecords(0, Mat4{});
        Frustum everything;
        everything.extract(Mat4{});
        processor.execute(context, 0, everything);
    }
    ShadowCasterProcessor processor{16, true};
};

// A removed indirect set's recording, and the indirect buffer it draws from, wait for the frames in
// flight like a replaced recording; what still waits when the processor goes is freed with it.
template <class UnderTest> void expectRemovalWaitsForTheFramesInFlight(ProcessorTest& test, RenderSet& set)
{
    SCOPED_TRACE(typeid(UnderTest).name());
    test.backend.clearCalls();
    RenderSet* list[] = {&set};
    {
        UnderTest processor(test.pass);
        processor.processor.addRenderSets(1, list, &test.registry);
        const auto frame = [&]
        {
            test.backend.beginFrame();
            processor.frame(test.registry, test.context());
            test.backend.endFrame();
        };
        frame();
        ASSERT_EQ(static_cast<gfxtest::RecordingGraphicsPass*>(test.pass)->executed.size(), 1u);

        // Freed once more than the delay's frames have been counted since the removal.
        processor.processor.removeRenderSets(1, list, &test.registry);
        for (uint64_t i = 0; i <= BatchedRenderSetProcessor::RecordingReleaseDelay; ++i)
            frame();
        EXPECT_EQ(test.backend.countCalls("freeRecording"), 0u);
        EXPECT_EQ(test.backend.countCalls("destroyIndirectDrawBuffer"), 0u);
        frame();
        EXPECT_EQ(test.backend.countCalls("freeRecording"), 1u);
        EXPECT_EQ(test.backend.countCalls("destroyIndirectDrawBuffer"), 1u);

        // Removed again, then the processor goes at once: nothing is left behind.
        processor.processor.addRenderSets(1, list, &test.registry);
        frame();
        processor.processor.removeRenderSets(1, list, &test.registry);
        frame();
        EXPECT_EQ(test.backend.countCalls("freeRecording"), 1u);
    }
    EXPECT_EQ(test.backend.countCalls("freeRecording"), 2u);
    EXPECT_EQ(test.backend.countCalls("destroyIndirectDrawBuffer"), 2u);
}

TEST_F(ProcessorTest, RemovingAnIndirectSetWaitsForTheFramesInFlight)
{
    ts::Effect* lit = effect(1);
    ts::Mesh* box = mesh(gfx::Topology::TriangleList);
    makeAllocated();
    RenderSet& set = renderSet(1, BatchedRenderSetProcessor::IndirectFlag);
    add(set, box, material(lit), 0, kVisibleInView0);
    expectRemovalWaitsForTheFramesInFlight<BatchedUnderTest>(*this, set);
    expectRemovalWaitsForTheFramesInFlight<ShadowCastersUnderTest>(*this, set);
}

// A material without the set its effect declares at set 2 (a package's shared pass material given an
// effect that samples a texture there) is left out: its draw would bind fewer sets than the pipeline
// takes. Drawn one by one only that element is left out; an indirect batch draws its records in
// order, so the whole batch is.
TEST_F(ProcessorTest, AMaterialWithoutTheSetItsEffectDeclaresIsNotDrawn)
{
    ts::Effect* textured = effect(1, true);
    ts::Mesh* quad = mesh(gfx::Topology::TriangleList);
    makeAllocated();
    ts::Material* holding = material(textured);
    gfx::DescriptorSet* own = nullptr;
    textured->allocateDescriptorSets(2, &own, 1);
    holding->setDescriptorSet(2, own, false);
    ts::Material* lacking = material(textured);
    const auto& executed = static_cast<gfxtest::RecordingGraphicsPass*>(pass)->executed;

    for (uint32_t flags : {0u, BatchedRenderSetProcessor::IndirectFlag})
    {
        SCOPED_TRACE(flags ? "indirect" : "direct");
        RenderSet& set = renderSet(1, flags);
        add(set, quad, holding, -1.0f, kVisibleInView0);
        add(set, quad, lacking, -2.0f, kVisibleInView0);
        OneSetFrame frame(*this, set);
        frame.processor.execute(context());
        ASSERT_EQ(executed.size(), flags ? 0u : 1u);
        if (!flags)
        {
            EXPECT_EQ(executed[0].sets.back(), own);
        }
    }

    RenderSet& sorted = renderSet(2);
    add(sorted, quad, holding, -1.0f, kVisibleInView0);
    add(sorted, quad, lacking, -2.0f, kVisibleInView0);
    SortedRenderSetProcessor processor(8);
    RenderSet* list[] = {&sorted};
    processor.addRenderSets(1, list, &registry);
    processor.updateObjectDescriptorSets(&registry);
    backend.beginFrame();
    const float camera[3] = {0, 0, 0}, forward[3] = {0, 0, -1};
    processor.execute(context(), camera, forward);
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].sets.back(), own);
    backend.endFrame();
    processor.removeRenderSets(1, list, &registry);
}

} // namespace
