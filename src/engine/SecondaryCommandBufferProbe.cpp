/*
 * Times the scene's timeline twice over the same frame budget, first with the frame built for
 * secondary command buffers and then for command streams, and records the quicker choice on the
 * application. update is a state machine driven by phase and frameCounter. Phase 0 builds the
 * frame and rewinds; each later call advances the timeline by step, and when frameCounter reaches
 * frameBudget the timer is read and the next phase begins. setHost must be called before the first
 * update.
 */
#include "engine/SecondaryCommandBufferProbe.h"

#include "Presenter.h"
#include "Renderer.h"
#include "app/Application.h"
#include "app/BenchmarkHost.h"
#include "app/Logger.h"
#include "engine/ProbeTiming.h"
#include "gfx/Gfx.h"
#include "renderpipeline/RenderTargetOutput.h"

SecondaryCommandBufferProbe::SecondaryCommandBufferProbe(HighResolutionTimer::Clock clock) : timer(clock) {}
SecondaryCommandBufferProbe::~SecondaryCommandBufferProbe() = default;

bool SecondaryCommandBufferProbe::buildFrame(Application& application, uint32_t useCommandStreams)
{
    RenderPipeline* pipelines[] = {application.getRenderPipeline()};
    RenderOutput* outputs[] = {output.get()};
    // The build uses one pipeline and one output drawing to the presenter's render target; a
    // failed build stops all the application's stages and ends the probe.
    if (application.getRenderer()->buildFrame(pipelines, 1, 1, outputs, 1, useCommandStreams))
        return true;
    application.stopStages();
    return false;
}

void SecondaryCommandBufferProbe::restartTimeline()
{
    // Rewinding to zero lets the second way replay exactly the frames the first one timed;
    // frameCounter is already 0, so the next call again waits for the device before timing.
    host->seek(0);
    host->update(0.0f, 0.0f);
    timer.elapsed();
}

bool SecondaryCommandBufferProbe::update(Application& application)
{
    if (!host)
    {
        Logger::instance().log(LogLevel::Error, 2048, "Benchmark has no scene to run.");
        return false;
    }
    if (phase == 0)
    {
        phase = 1;
        output = std::make_unique<RenderTargetOutput>(application.getPresenter()->getRenderTarget());
        const float rate = static_cast<float>(host->getFramesPerSecond());
        const float frames = static_cast<float>(host->getFrameCount());
        // The budget is the timeline's length in seconds divided by step: at 60 frames per second
        // and 3000 frames, 3000 / 60 = 50 s, and 50 / 0.08 gives 625 timed frames per way,
        // truncated toward zero.
        frameBudget = static_cast<uint64_t>((1.0f / rate) / step * frames);
        frameCounter = timeWith = timeWithout = 0;
        if (!buildFrame(application, 0))
            return false;
        host->seek(0);
        host->configurePresenter(true, 64);
        host->update(0.0f, 0.0f);
        timer.elapsed();
        return true;
    }
    if (frameCounter != frameBudget)
    {
        // The frame drawn since the build was the warm-up: the timed frames start here, once the
        // device has finished it (with frames in flight its one-time cost would land on a timed one).
        if (frameCounter == 0)
        {
            gfx::waitIdle(application.getRenderer()->getQueue());
            timer.elapsed();
        }
        host->update(0.0f, step);
        ++frameCounter;
        return true;
    }
    if (phase == 1)
    {
        timeWith = probeElapsed(timer);
        frameCounter = 0;
        phase = 2;
        if (!buildFrame(application, 1))
            return false;
        restartTimeline();
        return true;
    }
    timeWithout = probeElapsed(timer);
    // Command streams win only when secondaries took strictly longer, so equal times keep
    // secondary command buffers (0).
    const uint32_t useCommandStreams = timeWith > timeWithout ? 1 : 0;
    Logger::instance().log(LogLevel::Debug, 2048,
                           "Fps with vulkan secondaries: %f , fps without vulkan secondaries: %f",
                           static_cast<double>(framesPerSecond(timeWith, frameBudget)),
                           static_cast<double>(framesPerSecond(timeWithout, frameBudget)));
    Logger::instance().log(LogLevel::Debug, 2048, "use vulkan secondary commandbuffers: %s",
                           timeWith <= timeWithout ? "True" : "False");
    // The probe ends either way; the setting is recorded only when the chosen build succeeds.
    if (buildFrame(application, useCommandStreams))
        application.setUseCommandStreams(useCommandStreams);
    return false;
}
