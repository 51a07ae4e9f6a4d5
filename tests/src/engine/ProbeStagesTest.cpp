// The probes measure the ways of recording and the light-culling work-group sizes on the scene and
// keep the fastest; without light culling the work-group probe leaves the size alone.

#include "ProbeFixture.h"
#include "engine/SecondaryCommandBufferProbe.h"
#include "engine/WorkGroupSizeProbe.h"

#include <bit>
#include <cstdlib>
#include <gtest/gtest-spi.h>

namespace
{

using enginetest::fakeClock;
using enginetest::passMilliseconds;
using enginetest::ProbeTest;

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

using SecondaryProbeTest = ProbeTest;

TEST_F(SecondaryProbeTest, KeepsTheFasterWayOfRecordingWhateverTheDriversWarmUpCosts)
{
    struct Case
    {
        bool secondariesSlow;
        int firstFrameMilliseconds; // the driver's one-time work, paid by the first frame drawn
        uint32_t expectedStreams;
        const char* verdict;
    };
    for (const Case& c : {Case{true, 0, 1, "use vulkan secondary commandbuffers: False"},
                          Case{false, 0, 0, "use vulkan secondary commandbuffers: True"},
                          Case{false, 1000, 0, "use vulkan secondary commandbuffers: True"}})
    {
        SCOPED_TRACE(c.verdict + std::string(" after a first frame of ") + std::to_string(c.firstFrameMilliseconds));
        SecondaryCommandBufferProbe stage(fakeClock);
        Application app;
        app.setRenderer(&renderer);
        app.setRenderPipeline(&pipeline);
        app.setPresenter(&presenter);
        app.addStage(&stage);
        stage.setHost(&host);
        host.calls.clear();
        host.updates.clear();
        // The way being measured decides how long a frame takes.
        std::vector<uint32_t> builtWays;
        host.frameDelay = [&]
        {
            const uint32_t streams = renderer.getGraph()->useCommandStreams;
            if (builtWays.empty() || builtWays.back() != streams)
                builtWays.push_back(streams);
            return (streams == 0) == c.secondariesSlow ? 3 : 1;
        };
        testing::internal::CaptureStdout();
        int stageFrames = 0;
        while (app.runStages())
        {
            if (stageFrames == 0)
                passMilliseconds(c.firstFrameMilliseconds);
            backend.stepFrame();
            ++stageFrames;
        }
        const std::string log = testing::internal::GetCapturedStdout();

        // 120 frames at 60 per second take 25 steps of 0.08 s, once for each way, each after a
        // frame that is not timed.
        EXPECT_EQ(stageFrames, 1 + 25 + 1 + 25);
        EXPECT_EQ(builtWays, (std::vector<uint32_t>{0, 1}));
        size_t steps = 0;
        for (const auto& u : host.updates)
            steps += u.step == 0.08f ? 1 : 0;
        EXPECT_EQ(steps, 50u);
        EXPECT_EQ(host.calls, (std::vector<std::string>{"seek 0", "configure tiled 64", "seek 0"}));
        EXPECT_EQ(app.getUseCommandStreams(), c.expectedStreams);
        // The kept way is built once more, and the frame graph runs it.
        EXPECT_EQ(renderer.getGraph()->useCommandStreams, c.expectedStreams);
        // Exactly the 25 timed frames of each way: 25 ms are 1000 fps, 75 ms 333.33 fps.
        const char* rates = c.secondariesSlow ? "Fps with vulkan secondaries: 333.333344 , fps without vulkan secondaries: 1000.000000"
                                              : "Fps with vulkan secondaries: 1000.000000 , fps without vulkan secondaries: 333.333344";
        EXPECT_NE(log.find(std::string("[DEBUG] ") + rates), std::string::npos) << log;
        EXPECT_NE(log.find(c.verdict), std::string::npos) << log;
        const uint64_t recorded = pipeline.getRecordedFrames();
        backend.stepFrame();
        EXPECT_EQ(pipeline.getRecordedFrames(), recorded + 1);
    }
}

// A pipeline whose pass samples an image that nothing feeds: its frame graph cannot compile.
class UnbuildablePipeline : public enginetest::TunablePipeline
{
  public:
    UnbuildablePipeline() : TunablePipeline(false) {}
    void init(const RendererContext& context) override
    {
        TunablePipeline::init(context);
        const gfx::InputSlotDesc sampled{gfx::SlotKind::SampledImage, gfx::ShaderStage::Fragment,
                                         gfx::AccessKind::Read};
        gfx::GraphicsPassDesc desc{1, {gfx::PixelFormat::R8G8B8A8Unorm}, 8, 8};
        gfx::createGraphicsPass(gfx::createStage(context.graph), desc, 1, &sampled, 0, nullptr);
    }
};

TEST_F(SecondaryProbeTest, FrameThatCannotBeBuiltStopsTheRun)
{
    UnbuildablePipeline unbuildable;
    SecondaryCommandBufferProbe stage(fakeClock);
    WorkGroupSizeProbe next(fakeClock);
    application.setRenderPipeline(&unbuildable);
    application.addStage(&stage);
    application.addStage(&next);
    stage.setHost(&host);
    next.setHost(&host);

    bool running = true;
    testing::internal::CaptureStdout();
    EXPECT_NONFATAL_FAILURE(running = application.runStages(), "is not connected");
    running = running || application.runStages(); // and it stays stopped
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(running);
    EXPECT_NE(log.find("[FATAL ERROR] The frame graph does not compile: no frame is built."), std::string::npos)
        << log;
    // Nothing after the failed build ran: no scene update, no later stage, no verdict.
    EXPECT_TRUE(host.updates.empty());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(log.find("use vulkan secondary commandbuffers"), std::string::npos) << log;
    EXPECT_EQ(renderer.getGraph(), nullptr);
}

class WorkGroupProbeTest : public ProbeTest
{
  protected:
    WorkGroupSizeProbe probe{fakeClock};
};

TEST_F(WorkGroupProbeTest, KeepsTheFastestSizeOnOnePausedFrame)
{
    // Frames are fastest at size 16, slower the further a size is from it.
    host.frameDelay = [&]
    {
        const int distance = std::abs(std::countr_zero(pipeline.culler.getWorkGroupSize()[0]) - 4);
        return 1 + 2 * distance;
    };
    probe.setHost(&host);
    application.addStage(&probe);
    const std::string log = runStages();

    EXPECT_EQ(frames, 8 * 17); // a set-up and 16 counted frames per size, then the verdict
    for (uint64_t size : WorkGroupSizeProbe::kSizes)
        EXPECT_EQ(count(log, "[DEBUG] workgroup size " + std::to_string(size) + ", fps "), 1u) << size;
    EXPECT_NE(log.find("[DEBUG] selected workgroup size 16, fps "), std::string::npos) << log;
    EXPECT_EQ(application.getWorkGroupSize()[0], 16u);
    EXPECT_EQ(application.getWorkGroupSize()[1], 1u);
    EXPECT_EQ(pipeline.culler.getWorkGroupSize()[0], 16u);
    // The same frame throughout: paused at frame 2100 (which wraps on this short timeline).
    EXPECT_TRUE(host.paused);
    EXPECT_EQ(host.calls.front(), "configure tiled 64");
    EXPECT_EQ(host.calls.back(), "seek 2100");
    EXPECT_EQ(host.frame, 2100u % 120u);
}

class WorkGroupProbeWithoutCullerTest : public ProbeTest
{
  protected:
    WorkGroupProbeWithoutCullerTest() : ProbeTest(false) {}
    WorkGroupSizeProbe probe{fakeClock};
};

TEST_F(WorkGroupProbeWithoutCullerTest, SkipsWithAWarningAndKeepsTheDefaultSize)
{
    probe.setHost(&host);
    application.addStage(&probe);
    const std::string log = runStages();
    EXPECT_EQ(frames, 0);
    EXPECT_NE(
        log.find("[WARNING] No ClusteredLightCullerRoutine in the render pipeline: workgroup size probe "
                 "skipped, keeping 64, 1, 1"),
        std::string::npos)
        << log;
    EXPECT_EQ(application.getWorkGroupSize()[0], 64u);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(host.updates.empty());
}

} // namespace
