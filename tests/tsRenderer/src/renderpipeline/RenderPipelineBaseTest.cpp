// The pipeline framework: stages built from routines, their callbacks, connections between
// routines, render-set changes and the lifecycle across rebuilds, on the recording back end.

#include "Renderer.h"
#include "ResourceRegistry.h"
#include "RoutineProbe.h"
#include "gfx/Gfx.h"
#include "scene/FrameConstants.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <gtest/gtest.h>

namespace
{

using pipelinetest::ProbeRoutine;
using pipelinetest::ScriptedPipeline;
using Journal = std::vector<std::string>;

std::string routineIdText(const RenderRoutine& routine)
{
    // Rebuilds the id printed by the dependency-failure line: the address of the routine's name
    // string, cut to its low 32 bits and read as a signed int. The text can therefore be negative.
    return std::to_string(
        static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(routine.getName()))));
}

class PipelineBaseTest : public ::testing::Test
{
  protected:
    ~PipelineBaseTest() override { renderer.shutdown(); }

    void build()
    {
        RenderPipeline* pipelines[] = {&pipeline};
        renderer.buildFrame(pipelines, 1, 1, nullptr, 0, 1);
    }

    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    // 64 x 32 is the size each routine's context must report.
    ScriptedPipeline pipeline{64, 32};
    Journal journal;
};

TEST_F(PipelineBaseTest, StagesRunTheirRoutinesInOrderOncePerFrameAndWarnWhenRunTwice)
{
    ProbeRoutine *first = nullptr, *second = nullptr, *third = nullptr;
    pipeline.script = [&](ScriptedPipeline& p)
    {
        first = new ProbeRoutine("First", &journal);
        second = new ProbeRoutine("Second", &journal);
        third = new ProbeRoutine("Third", &journal);
        RenderRoutine* together[] = {first, second};
        // First and second share one stage, and third gets its own, which gives the two stages
        // checked below.
        p.addStage(2, together);
        p.addRoutine(third);
    };
    build();
    // Every routine is initialised before any routine creates its pipelines, each time in the
    // order they were added.
    EXPECT_EQ(journal, (Journal{"First init", "Second init", "Third init", "First createPipelines",
                                "Second createPipelines", "Third createPipelines"}));
    ASSERT_EQ(pipeline.getStages().size(), 2u);
    EXPECT_EQ(first->context.stage, pipeline.getStages()[0]->stage);
    EXPECT_EQ(second->context.stage, pipeline.getStages()[0]->stage);
    EXPECT_EQ(third->context.stage, pipeline.getStages()[1]->stage);
    EXPECT_EQ(first->context.width, 64u);
    EXPECT_EQ(first->context.height, 32u);
    EXPECT_EQ(first->context.graph, renderer.getGraph());
    EXPECT_EQ(first->context.pipeline, &pipeline);
    EXPECT_EQ(first->context.sharedData, &pipeline.getSharedData());
    EXPECT_NE(first->context.pool, nullptr);
    EXPECT_EQ(pipeline.findRoutine("Second"), second);

    // The first frame of a new structure runs before any update (0 against -1): no warning.
    journal.clear();
    testing::internal::CaptureStdout();
    backend.stepFrame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(journal, (Journal{"First execute", "Second execute", "Third execute"}));

    // A second run without an update in between warns and records all the same.
    journal.clear();
    testing::internal::CaptureStdout();
    // Running stage 0 directly repeats that stage without an update in between. Only its two
    // routines execute again.
    RenderPipelineBase::executeStage(pipeline.getStages()[0]);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "[FATAL ERROR] RenderPipelineBase: Stage callback invoked (execute called) more than once "
                  "within the same update frame. Undefined behavior."),
              std::string::npos);
    EXPECT_EQ(journal, (Journal{"First execute", "Second execute"}));

    // After an update the next frame runs quietly again; every routine sees only view 0.
    const FrameConstants views[3] = {};
    journal.clear();
    pipeline.updateFrame(views, 3);
    testing::internal::CaptureStdout();
    backend.stepFrame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(journal, (Journal{"First update", "Second update", "Third update", "First execute",
                                "Second execute", "Third execute"}));
    EXPECT_EQ(third->updatedViews, (std::vector<const FrameConstants*>{&views[0]}));
}

TEST_F(PipelineBaseTest, AFailedConnectionIsLoggedAndNeverReachesTheDestination)
{
    gfx::Attachment* offered = nullptr;
    ProbeRoutine *source = nullptr, *refusing = nullptr, *accepting = nullptr;
    pipeline.script = [&](ScriptedPipeline& p)
    {
        source = new ProbeRoutine("Source", &journal);
        refusing = new ProbeRoutine("Refusing", &journal);
        accepting = new ProbeRoutine("Accepting", &journal);
        refusing->acceptsInputs = false;
        p.addRoutine(source);
        p.addRoutine(refusing);
        p.addRoutine(accepting);
        // Drops the init entries that adding the routines has already journaled, so the expected
        // journal starts with the connections.
        journal.clear();
        // No output yet: the destination is never asked.
        p.connect(source, ConnectionSemantic::Color, 2, accepting, ConnectionSemantic::Color, 0);
        offered = gfx::createConstantColor(p.getGraph(), 0, 0, 0, 1);
        source->output = offered;
        // Refusing's setInput returns false. That is logged as a destination failure, and the
        // probe prints its own Case not handled line.
        p.connect(source, ConnectionSemantic::Depth, refusing, ConnectionSemantic::Depth);
        p.connect(source, ConnectionSemantic::Color, accepting, ConnectionSemantic::SecondaryColor);
        p.setInput(offered, refusing, ConnectionSemantic::ShadowMap, 3);
    };
    testing::internal::CaptureStdout();
    build();
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(journal,
              (Journal{"Source getOutput 1", "Source getOutput 0", "Refusing setInput 0",
                       "Source getOutput 1", "Accepting setInput 2", "Refusing setInput 5",
                       "Source createPipelines", "Refusing createPipelines", "Accepting createPipelines"}));
    // Only the SecondaryColor connection succeeded, so offered appears exactly once.
    EXPECT_EQ(accepting->inputs, (std::vector<gfx::Attachment*>{offered}));
    EXPECT_NE(
        log.find("[FATAL ERROR] RenderRoutine dependency failed! Incorrect output connection for semantic 1 "
                 "at index 2 for routine with id " +
                 routineIdText(*accepting)),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("[FATAL ERROR] RenderRoutine dependency failed! Incorrect destination connection for "
                       "semantic 0 at index 0 for routine with id " +
                       routineIdText(*refusing)),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Incorrect destination connection for semantic 5 at index 3"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[FATAL ERROR] Case not handled in Refusing"), std::string::npos) << log;
}

TEST_F(PipelineBaseTest, RenderSetChangesReachTheirConsumersRemovalsFirst)
{
    ProbeRoutine *opaque = nullptr, *both = nullptr;
    pipeline.script = [&](ScriptedPipeline& p)
    {
        opaque = new ProbeRoutine("Opaque", &journal);
        both = new ProbeRoutine("Both", &journal);
        p.addRoutine(opaque);
        p.addRoutine(both);
        p.registerRenderSetConsumer(opaque, "OPAQUE");
        p.registerRenderSetConsumer(both, "OPAQUE");
        p.registerRenderSetConsumer(both, "UI");
    };
    build();
    journal.clear();

    RenderSet* sets[3] = {};
    const uint64_t opaqueId = ts::ResourceRegistry::getRenderSetId("OPAQUE");
    const uint64_t uiId = ts::ResourceRegistry::getRenderSetId("UI");
    const uint64_t nobodysId = ts::ResourceRegistry::getRenderSetId("NOBODY_DRAWS_THIS");
    const RenderSetChange added[] = {{opaqueId, sets, 2}, {nobodysId, sets, 3}, {uiId, sets, 3}};
    const RenderSetChange removed[] = {{uiId, sets, 1}, {opaqueId, sets, 1}};
    // Removals are dispatched before additions, each in the order given, and each set goes to its
    // consumers in registration order. NOBODY_DRAWS_THIS has no consumer and produces no entry.
    pipeline.dispatchRenderSetChanges(RenderSetChanges{added, 3, removed, 2});
    // The number is each change's count: removing UI reaches Both, and removing OPAQUE reaches
    // Opaque, then Both.
    EXPECT_EQ(journal, (Journal{"Both removed 1", "Opaque removed 1", "Both removed 1", "Opaque added 2",
                                "Both added 2", "Both added 3"}));
}

TEST_F(PipelineBaseTest, ARebuildReleasesEveryRoutineAndFindsOnlyTheNewOnes)
{
    int builds = 0;
    pipeline.script = [&](ScriptedPipeline& p)
    {
        ++builds;
        // The counter makes the first build add Old and the second add New.
        p.addRoutine(new ProbeRoutine(builds == 1 ? "Old" : "New", &journal));
        p.getSharedData()["SinkOfBuild" + std::to_string(builds)] = &builds;
    };
    build();
    RenderRoutine* old = pipeline.findRoutine("Old");
    ASSERT_NE(old, nullptr);
    const size_t buffersBefore = backend.liveCount(gfxtest::ObjectKind::Buffer);
    journal.clear();
    // The rebuild runs the script again. Old is released before New is initialised, shared data
    // from the first build is cleared, and the live buffer count returns to its value before the
    // rebuild.
    build();

    EXPECT_EQ(journal, (Journal{"Old release", "New init", "New createPipelines"}));
    EXPECT_EQ(pipeline.findRoutine("Old"), nullptr);
    EXPECT_NE(pipeline.findRoutine("New"), nullptr);
    EXPECT_EQ(pipeline.getSharedData().count("SinkOfBuild1"), 0u);
    EXPECT_EQ(pipeline.getSharedData().count("SinkOfBuild2"), 1u);
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::Buffer), buffersBefore);
}

} // namespace
