/*
 * Drives a Renderer through a recording backend and a RecordingPipeline to check how registration
 * changes of render sets reach pipelines. The fixture builds a frame from one pipeline and one
 * CountingOutput, and makes scene objects whose items share one mesh and materials with set ids 3
 * and 8. frame() activates pending objects and then updates with one identity view. Tests assert
 * on the pipeline's recorded calls and dispatches, the backend's logged graph operations and live
 * object counts, and mesh reference counts. They cover rebuilds, a graph that fails to compile,
 * objects made before the first build, the order of work inside update, and shutdown.
 */
#include "Renderer.h"

#include "DynamicRenderObject.h"
#include "EngineTestSupport.h"
#include "LightManager.h"
#include "RenderOutput.h"
#include "SceneRenderObject.h"
#include "gfx/Gfx.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>

namespace
{

using enginetest::EngineTest;
using enginetest::identityView;
using enginetest::RecordedChange;
using enginetest::RecordingPipeline;

using Log = std::vector<std::string>;

// Records each light-change notification as the entry "lights" in a log it does not own, so tests
// can see where light updates fall relative to pipeline calls; the log must outlive the listener's
// registration.
struct LoggingLightListener : LightListener
{
    explicit LoggingLightListener(Log* log) : log(log) {}
    void onLightsChanged(const LightChanges&) override { log->push_back("lights"); }
    Log* log;
};

// Adds a pass whose sampled-image input nothing feeds: its graph cannot compile.
struct UnconnectedInputPipeline : RecordingPipeline
{
    void init(const RendererContext& context) override
    {
        RecordingPipeline::init(context);
        gfx::Stage* stage = gfx::createStage(context.graph);
        const gfx::InputSlotDesc sampled{gfx::SlotKind::SampledImage, gfx::ShaderStage::Fragment,
                                         gfx::AccessKind::Read};
        gfx::GraphicsPassDesc desc{1, {gfx::PixelFormat::R8G8B8A8Unorm}, 8, 8};
        gfx::createGraphicsPass(stage, desc, 1, &sampled, 0, nullptr);
    }
};

// Keeps every graph the renderer hands it, one per build, so tests can count builds and check
// which graph the output was added to; inputs are ignored.
struct CountingOutput : RenderOutput
{
    void addToGraph(gfx::RenderGraph* graph) override { graphs.push_back(graph); }
    void setInput(uint32_t, gfx::Attachment*) override {}
    std::vector<gfx::RenderGraph*> graphs;
};

class RendererTest : public EngineTest
{
  protected:
    // Built from the base fixture's backend queue and registry, which exist before any member here
    // is initialized.
    Renderer renderer{backend.queue(), &registry};
    RecordingPipeline pipeline;
    CountingOutput output;
    ts::ResourceRef<ts::Mesh> mesh = makeMesh();
    // The argument is the render-set id the tests look for; 3 and 8 give two distinct sets per
    // item.
    ts::ResourceRef<ts::Material> opaque = makeMaterial(3);
    ts::ResourceRef<ts::Material> shadow = makeMaterial(8);
    FrameConstants view = identityView();

    void TearDown() override
    {
        pipeline.onCall = nullptr; // its captures belong to the finished test body
        renderer.shutdown();
    }

    // Builds a frame from a single pipeline and a single output and returns buildFrame's result,
    // which is false when the graph fails to compile; the rebuild test passes 0 for
    // useCommandStreams.
    bool build(RecordingPipeline* target, uint32_t useCommandStreams = 1)
    {
        RenderPipeline* list[] = {target};
        RenderOutput* outputs[] = {&output};
        return renderer.buildFrame(list, 1, 1, outputs, 1, useCommandStreams);
    }

    // Both object flags are off, and every item gets the fixture mesh and the same material list,
    // so each item adds one element to the set of each distinct material id.
    SceneRenderObject* sceneObject(uint64_t items, std::vector<ts::ResourceRef<ts::Material>> materials)
    {
        SceneRenderObject* object = renderer.createSceneRenderObject(items, false, false);
        for (uint64_t i = 0; i < items; ++i)
        {
            object->getProxies()[i].setMesh(mesh);
            object->getProxies()[i].setMaterials(materials);
        }
        return object;
    }

    // Activation must come first so objects created since the last frame are attached before
    // update, which is where their set changes are dispatched; one view keeps the view count the
    // same across frames.
    void frame()
    {
        renderer.activateRenderObjects();
        renderer.update(&view, 1);
    }
};

// Registration changes are batched per frame: the first frame adds two sets (ids 3 and 8), idle
// frames only update the view, and destruction dispatches two removals naming the object's former
// sets.
TEST_F(RendererTest, OnlyFramesWithRegistrationChangesDispatch)
{
    build(&pipeline);
    SceneRenderObject* object = sceneObject(2, {opaque, shadow});
    frame();
    ASSERT_EQ(pipeline.dispatches.size(), 1u);
    EXPECT_EQ(pipeline.dispatches[0].added.size(), 2u);
    EXPECT_TRUE(pipeline.dispatches[0].removed.empty());

    frame();
    frame();
    EXPECT_EQ(pipeline.dispatches.size(), 1u);
    EXPECT_EQ(pipeline.updateViewCounts, (std::vector<uint64_t>{1, 1, 1}));

    // Copied now because the next update deletes the object, after which its pointer must not be
    // read.
    std::vector<RenderSet*> sets = object->renderSets;
    renderer.destroyRenderObject(object);
    frame();
    ASSERT_EQ(pipeline.dispatches.size(), 2u);
    EXPECT_TRUE(pipeline.dispatches[1].added.empty());
    ASSERT_EQ(pipeline.dispatches[1].removed.size(), 2u);
    for (const RecordedChange& change : pipeline.dispatches[1].removed)
    {
        ASSERT_EQ(change.sets.size(), 1u);
        EXPECT_NE(std::find(sets.begin(), sets.end(), change.sets[0]), sets.end());
    }
}

// Changes are grouped by set id, not by object: a's and b's opaque sets form one record for id 3,
// b's shadow set forms the record for id 8, and records come in id order.
TEST_F(RendererTest, SetsOfOneIdFromTwoObjectsShareOneChangeRecord)
{
    build(&pipeline);
    SceneRenderObject* a = sceneObject(1, {opaque});
    SceneRenderObject* b = sceneObject(1, {opaque, shadow});
    frame();
    ASSERT_EQ(pipeline.dispatches.size(), 1u);
    const auto& added = pipeline.dispatches[0].added;
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].id, 3u);
    EXPECT_EQ(added[1].id, 8u);
    ASSERT_EQ(added[0].sets.size(), 2u);
    // Both objects' opaque sets, in whichever order the objects were visited.
    RenderSet* bOpaque = b->renderSets[0]->id == 3 ? b->renderSets[0] : b->renderSets[1];
    EXPECT_TRUE((added[0].sets == std::vector<RenderSet*>{a->renderSets[0], bOpaque}) ||
                (added[0].sets == std::vector<RenderSet*>{bOpaque, a->renderSets[0]}));
    EXPECT_EQ(added[1].sets.size(), 1u);
}

// A rebuild waits for idle, unsets and destroys the old graph, then creates, sets and compiles a
// new one. The old pipeline gets a last dispatch removing every set and then release; the new
// pipeline receives the sets only at the next frame.
TEST_F(RendererTest, RebuildTellsTheOldPipelineEverySetIsGoneAndTheNewOneAtTheNextCommit)
{
    build(&pipeline);
    gfx::RenderGraph* firstGraph = renderer.getGraph();
    EXPECT_EQ(backend.currentGraph(), firstGraph);
    EXPECT_EQ(output.graphs, (std::vector<gfx::RenderGraph*>{firstGraph}));
    SceneRenderObject* object = sceneObject(1, {opaque});
    frame();

    // The old pipeline is released while its graph is still alive.
    bool graphAliveAtRelease = false;
    pipeline.onCall = [&](const std::string& call)
    {
        if (call == "release")
            graphAliveAtRelease = backend.isLive(firstGraph);
    };
    RecordingPipeline next;
    // Cleared so the backend log below holds only what the rebuild does.
    backend.clearCalls();
    build(&next, 0);

    EXPECT_EQ(pipeline.calls,
              (Log{"init", "createPipelines", "dispatch", "updateFrame", "dispatch", "release"}));
    EXPECT_TRUE(pipeline.dispatches[1].added.empty());
    ASSERT_EQ(pipeline.dispatches[1].removed.size(), 1u);
    EXPECT_EQ(pipeline.dispatches[1].removed[0].sets, object->renderSets);
    EXPECT_TRUE(graphAliveAtRelease);
    // Exactly one graph is live, because the old one is destroyed before the new one is created.
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::RenderGraph), 1u);

    std::vector<std::string> graphOps;
    for (const gfxtest::LoggedCall& call : backend.calls())
        graphOps.push_back(call.op);
    EXPECT_EQ(graphOps, (Log{"waitIdle", "setRenderGraph", "destroyRenderGraph", "createRenderGraph",
                             "setRenderGraph", "compileRenderGraph"}));
    EXPECT_EQ(backend.calls()[2].handle, firstGraph); // the old graph is the one destroyed
    EXPECT_EQ(backend.currentGraph(), renderer.getGraph());
    EXPECT_EQ(output.graphs.size(), 2u);
    EXPECT_EQ(next.graphs, (std::vector<gfx::RenderGraph*>{renderer.getGraph()}));

    // Same view count: the sets stay and reach the new pipeline at the next commit.
    EXPECT_EQ(next.calls, (Log{"init", "createPipelines"}));
    frame();
    ASSERT_EQ(next.dispatches.size(), 1u);
    ASSERT_EQ(next.dispatches[0].added.size(), 1u);
    EXPECT_EQ(next.dispatches[0].added[0].sets, object->renderSets);
    // Still six calls: the old pipeline receives nothing after its release.
    EXPECT_EQ(pipeline.calls.size(), 6u);
    renderer.shutdown(); // while the second pipeline still exists
}

// When the new graph fails to compile, buildFrame returns false and logs a fatal error. The failed
// pipeline is released without creating pipelines, and no graph remains set, so later frames run
// nothing; a later valid build gets the scene's existing sets again.
TEST_F(RendererTest, GraphThatDoesNotCompileLeavesNoFrameToRun)
{
    ASSERT_TRUE(build(&pipeline));
    SceneRenderObject* object = sceneObject(1, {opaque});
    frame();

    UnconnectedInputPipeline broken;
    bool built = true;
    testing::internal::CaptureStdout();
    // The graph compiler reports the unconnected input as a gtest failure, so it is caught here as
    // an expected nonfatal failure containing that text.
    EXPECT_NONFATAL_FAILURE(built = build(&broken), "is not connected");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(built);
    EXPECT_NE(log.find("[FATAL ERROR] The frame graph does not compile: no frame is built."), std::string::npos)
        << log;
    // The broken pipeline made nothing on the graph that is gone, and nothing runs it.
    EXPECT_EQ(broken.calls, (Log{"init", "release"}));
    EXPECT_EQ(renderer.getGraph(), nullptr);
    EXPECT_EQ(backend.currentGraph(), nullptr);
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::RenderGraph), 0u);
    frame();
    // A backend frame stepped with no graph set must not reach the broken pipeline.
    backend.stepFrame();
    EXPECT_TRUE(broken.dispatches.empty());

    // A sound frame built afterwards gets the scene's sets again.
    RecordingPipeline next;
    ASSERT_TRUE(build(&next));
    frame();
    ASSERT_EQ(next.dispatches.size(), 1u);
    ASSERT_EQ(next.dispatches[0].added.size(), 1u);
    EXPECT_EQ(next.dispatches[0].added[0].sets, object->renderSets);
    renderer.shutdown();
}

TEST_F(RendererTest, ObjectsActivatedBeforeTheFirstBuildGetTheirSetsWithTheFrame)
{
    SceneRenderObject* scene = sceneObject(1, {opaque});
    DynamicRenderObject* dynamic = renderer.createDynamicRenderObject(2);
    frame(); // attached with no views: nothing to draw yet, nobody to tell
    RenderProxy* item = dynamic->acquireItem();
    item->setMesh(mesh);
    item->setMaterials({shadow});
    EXPECT_TRUE(scene->renderSets.empty());

    build(&pipeline);
    frame();
    ASSERT_EQ(pipeline.dispatches.size(), 1u);
    const auto& added = pipeline.dispatches[0].added;
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].sets, scene->renderSets);
    // Dynamic sets are kept in a map keyed by id; the id-8 set holds the one item acquired after
    // activation.
    EXPECT_EQ(added[1].sets, (std::vector<RenderSet*>{dynamic->renderSets.at(8).set}));
    EXPECT_EQ(dynamic->renderSets.at(8).set->elements.size(), 1u);
}

// update notifies light listeners first, then dispatches the removal while the destroyed object
// still lives, then deletes the object before the pipeline's frame update.
TEST_F(RendererTest, UpdateTellsLightsFirstAndDeletesDestroyedObjectsAfterTheFlush)
{
    Log log;
    LoggingLightListener lights(&log);
    renderer.getLightManager()->addListener(&lights);
    build(&pipeline);
    SceneRenderObject* object = sceneObject(1, {opaque});
    frame();
    renderer.destroyRenderObject(object);

    // The pipeline is told about the removed set while the object still lives, and the object is
    // gone (its proxy dropped the mesh) by the time the pipeline's frame update runs.
    uint64_t meshReferencesAtDispatch = 0, meshReferencesAtUpdate = 0;
    pipeline.onCall = [&](const std::string& call)
    {
        log.push_back(call);
        if (call == "dispatch")
        {
            meshReferencesAtDispatch = mesh->getReferenceCount();
            EXPECT_EQ(pipeline.dispatches.back().removed.at(0).sets.at(0)->elements.size(), 1u);
        }
        if (call == "updateFrame")
            meshReferencesAtUpdate = mesh->getReferenceCount();
    };
    // Cleared so only the order within the next update is compared.
    log.clear();
    renderer.update(&view, 1);
    EXPECT_EQ(log, (Log{"lights", "dispatch", "updateFrame"}));
    // Two references while the object lives (the fixture's and its one proxy's); one remains after
    // deletion.
    EXPECT_EQ(meshReferencesAtDispatch, 2u);
    EXPECT_EQ(meshReferencesAtUpdate, 1u);
    renderer.getLightManager()->removeListener(&lights);
}

// Destroying an object that was never activated takes it off the pending list at once but defers
// deletion to the next update: its proxy keeps the mesh reference (count 2) until frame() runs
// (count 1).
TEST_F(RendererTest, ObjectDestroyedBeforeActivationIsNeverAttachedAndDeletedAtTheNextUpdate)
{
    build(&pipeline);
    SceneRenderObject* object = sceneObject(1, {opaque});
    renderer.destroyRenderObject(object);
    EXPECT_TRUE(renderer.getPendingObjects().empty());
    EXPECT_EQ(mesh->getReferenceCount(), 2u);
    frame();
    EXPECT_EQ(mesh->getReferenceCount(), 1u);
    EXPECT_TRUE(pipeline.dispatches.empty()); // never attached: no set was ever built
}

TEST_F(RendererTest, ShutdownDeletesLightsAndQueuedObjects)
{
    build(&pipeline);
    Light* light = renderer.getLightManager()->createLight(1, true);
    frame();
    // One light is removed and another left alive, so shutdown meets both a removal made during
    // frames and a light still held by the manager.
    renderer.getLightManager()->removeLight(light);
    renderer.getLightManager()->createLight(0, false);
    SceneRenderObject* object = sceneObject(1, {opaque});
    frame();
    renderer.destroyRenderObject(object);
    renderer.shutdown();
    EXPECT_EQ(renderer.getLightManager(), nullptr);
    EXPECT_EQ(renderer.getGraph(), nullptr);
    // The object queued for destruction was deleted by shutdown, so only the fixture holds the
    // mesh.
    EXPECT_EQ(mesh->getReferenceCount(), 1u);
    EXPECT_EQ(pipeline.calls.back(), "release");
    renderer.shutdown(); // without a frame there is nothing left to tear down
}

// A second init logs a fatal error and keeps the first initialization, so a later build still
// works.
TEST_F(RendererTest, SecondInitLogsAndKeepsTheFirst)
{
    renderer.init();
    testing::internal::CaptureStdout();
    renderer.init();
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("[FATAL ERROR] Renderer::init() called more than once"),
        std::string::npos);
    build(&pipeline);
}

} // namespace
