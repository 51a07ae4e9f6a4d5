// Until the routines exist, every pipeline's frame is one pass that clears the presenter's target.

#include "renderpipeline/CommonRenderPipeline.h"

#include "Renderer.h"
#include "ResourceRegistry.h"
#include "renderpipeline/RenderTargetOutput.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <gtest/gtest.h>

namespace
{

TEST(CommonRenderPipeline, ClearsThePresenterTargetEveryFrame)
{
    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    gfx::ExternalTarget target;
    target.setSlotCount(1);
    RenderTargetOutput output(&target);
    HighEndRenderPipeline pipeline(96, 54, PipelineSettings{{"Debug.Level", 0}});
    pipeline.setOutput(&output);

    for (uint32_t useCommandStreams : {0u, 1u})
    {
        RenderPipeline* pipelines[] = {&pipeline};
        RenderOutput* outputs[] = {&output};
        renderer.buildFrame(pipelines, 1, 1, outputs, 1, useCommandStreams);
        auto* graph = static_cast<gfxtest::RecordingRenderGraph*>(renderer.getGraph());
        ASSERT_TRUE(graph->compiled);
        EXPECT_EQ(graph->useCommandStreams, useCommandStreams);
        ASSERT_EQ(graph->externalTargets.size(), 1u);

        // The target's input is the clear pass's colour output, at the render size.
        const gfx::Attachment* fed = target.connections[0];
        ASSERT_NE(fed, nullptr);
        ASSERT_NE(fed->producer, nullptr);
        EXPECT_EQ(fed->producer->type, gfx::NodeType::GraphicsPass);
        EXPECT_EQ(fed->producer->width, 96u);
        EXPECT_EQ(fed->producer->height, 54u);
        // Its output starts from a constant: a new image cleared when the pass begins.
        const gfx::Attachment* clear = fed->producer->connections[0];
        ASSERT_NE(clear, nullptr);
        EXPECT_EQ(clear->kind, gfx::AttachmentKind::Constant);

        backend.stepFrame();
        backend.stepFrame();
        EXPECT_EQ(pipeline.getRecordedFrames(), 2u);
    }
    renderer.shutdown();
}

} // namespace
