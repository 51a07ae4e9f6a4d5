// The three pipelines share the technique block the lit and geometry routines read every frame.

#include "renderpipeline/CommonRenderPipeline.h"

#include "Renderer.h"
#include "ResourceRegistry.h"
#include "renderpipeline/RenderTargetOutput.h"
#include "scene/FrameConstants.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Builds one frame of a pipeline on the recording backend, drawing into an external target through
// a RenderTargetOutput. The members depend on each other in declaration order: the registry takes
// the backend's device, the renderer its queue and the registry, and the output the target.
class CommonPipelineTest : public ::testing::Test
{
  protected:
    CommonPipelineTest()
    {
        // The target's single slot is set before the renderer starts and before any frame is built
        // into it.
        target.setSlotCount(1);
        renderer.init();
    }
    // Each test releases its frame while its pipelines still live.
    ~CommonPipelineTest() override
    {
        // Shutdown comes first so that what it releases is there for the registry to collect.
        renderer.shutdown();
        registry.collectDestroyed();
    }

    void build(CommonRenderPipeline& pipeline, uint32_t useCommandStreams = 1)
    {
        pipeline.setOutput(&output);
        RenderPipeline* pipelines[] = {&pipeline};
        RenderOutput* outputs[] = {&output};
        // Only silences what buildFrame prints; the captured text is thrown away.
        testing::internal::CaptureStdout(); // effects the recording registry does not have
        renderer.buildFrame(pipelines, 1, 1, outputs, 1, useCommandStreams);
        testing::internal::GetCapturedStdout();
    }

    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    gfx::ExternalTarget target;
    RenderTargetOutput output{&target};
};

// The technique block of a frame at t = 0, byte for byte as the GPU reads it, for each pipeline.
TEST_F(CommonPipelineTest, UploadsTheTechniqueBlockOfTheFirstViewEveryFrame)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<CommonRenderPipeline> pipeline;
        float pipelineFactor;
    };
    Case cases[] = {
        {"high end", std::make_unique<HighEndRenderPipeline>(16, 16), 4.0f},
        {"low end", std::make_unique<LowEndRenderPipeline>(16, 16), 4.0f},
        {"directional light only", std::make_unique<DirectionalLightOnlyRenderPipeline>(16, 16), 9.0f}};
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        build(*c.pipeline);
        auto* shared = static_cast<SharedTechniqueData*>(
            c.pipeline->getSharedData().at(sinkSharedCommonTechniqueData()));
        ASSERT_NE(shared, nullptr);
        // 260 bytes are 65 floats: three 4x4 matrices (48 floats) and a tail of 17.
        EXPECT_EQ(shared->buffer->size, 260u);
        EXPECT_EQ(shared->buffer->buffer->usage, 132u);

        FrameConstants views[2] = {};
        FrameConstants& view = views[0];
        for (int i = 0; i < 16; ++i)
        {
            view.view.m[i] = static_cast<float>(i + 1);
            // Indices 0, 5, 10 and 15 are the diagonal, so the projection is twice the identity
            // and the third matrix is twice the view.
            view.clipProjection.m[i] = i % 5 == 0 ? 2.0f : 0.0f;
        }
        // The w of 7 does not reach the block: the expected tail holds 1 in its place.
        view.cameraPosition = {1.5f, -2.0f, 3.0f, 7.0f};
        view.nearPlane = 0.25f;
        view.farPlane = 500.0f;
        view.time = 0.0f;
        view.deltaTime = 1.0f / 60.0f;
        views[1].time = 99.0f; // only the first view counts
        renderer.update(views, 2);

        float expected[65] = {};
        std::memcpy(expected, view.view.m, 64);
        std::memcpy(expected + 16, view.clipProjection.m, 64);
        for (int i = 0; i < 16; ++i)
            expected[32 + i] = 2.0f * view.view.m[i]; // a scale by two, column-major on both sides
        // The camera position, then fixed values the view does not supply, then near, far, delta
        // time, time and the pipeline's factor.
        const float tail[] = {
            1.5f, -2.0f, 3.0f,   1.0f,         0.01f, 0.11f,           0.3f, 0.9f, 0.9f, 0.0f, 0.0f,
            0.0f, 0.25f, 500.0f, 1.0f / 60.0f, 0.0f,  c.pipelineFactor};
        std::memcpy(expected + 48, tail, sizeof(tail));
        // Both the bytes in the buffer's slice for the current frame and the CPU-side block must
        // match.
        const uint8_t* uploaded = gfxtest::sliceBytes(shared->buffer->buffer, backend.currentFrame());
        EXPECT_EQ(std::memcmp(uploaded, expected, 260), 0);
        EXPECT_EQ(std::memcmp(shared->block, expected, 260), 0);
    }
    // Released once, after every case's frame was built on the same renderer.
    renderer.releaseFrame();
}

} // namespace
