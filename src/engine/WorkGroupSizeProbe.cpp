/*
 * Tunes the light-culling routine's work-group width by timing a fixed run of frames for each size
 * in kSizes, then sets the quickest on both the routine and the application. The first update
 * applies the first size, pauses the host and seeks to startFrame. Each later call advances the
 * timeline until framesPerSize frames have passed; the elapsed time is then compared with the
 * best, and the next size is applied and the timer restarted. update returns false when done, when
 * the pipeline has no light culler, or when no host is set.
 */
#include "engine/WorkGroupSizeProbe.h"

#include "RenderPipeline.h"
#include "app/Application.h"
#include "app/BenchmarkHost.h"
#include "app/Logger.h"
#include "engine/ProbeTiming.h"
#include "renderpipeline/ClusteredLightCullerRoutine.h"
#include "renderpipeline/RenderPipelineBase.h"

namespace
{

float sizeRate(uint64_t nanoseconds, uint64_t frames)
{
    // Frames per second from a nanosecond total: 16 frames in 200,000,000 ns take 0.0125 s each,
    // giving 80.
    return 1.0f / ((static_cast<float>(nanoseconds) / 1e9f) / static_cast<float>(frames));
}

void setSize(ClusteredLightCullerRoutine* routine, uint64_t size)
{
    routine->setWorkGroupSize(static_cast<uint32_t>(size), 1, 1);
}

} // namespace

ClusteredLightCullerRoutine* findLightCuller(RenderPipeline* pipeline)
{
    auto* base = dynamic_cast<RenderPipelineBase*>(pipeline);
    // Null when the pipeline is not a RenderPipelineBase, or when its routine of that name is
    // missing or of another type.
    return base ? dynamic_cast<ClusteredLightCullerRoutine*>(base->findRoutine("ClusteredLightCullerRoutine"))
                : nullptr;
}

bool WorkGroupSizeProbe::update(Application& application)
{
    ClusteredLightCullerRoutine* routine = findLightCuller(application.getRenderPipeline());
    if (!routine)
    {
        // The application's current size is only logged, and stays as it is.
        const uint32_t* size = application.getWorkGroupSize();
        Logger::instance().log(LogLevel::Warning, 2048,
                               "No ClusteredLightCullerRoutine in the render pipeline: workgroup size probe "
                               "skipped, keeping %u, %u, %u",
                               size[0], size[1], size[2]);
        return false;
    }
    if (!host)
    {
        Logger::instance().log(LogLevel::Error, 2048, "Benchmark has no scene to run.");
        return false;
    }
    if (firstFrame)
    {
        setSize(routine, kSizes[sizeIndex]);
        elapsed = 0;
        timer.elapsed();
        host->configurePresenter(true, 64);
        firstFrame = false;
        host->pause();
        // Every size starts from the same paused point of the timeline, so all of them draw the
        // same frames.
        host->seek(startFrame);
        host->update(0.0f, 0.0f);
        return true;
    }
    if (frameCounter != framesPerSize)
    {
        ++frameCounter;
        host->update(0.0f, 0.25f);
        return true;
    }
    elapsed = probeElapsed(timer);
    // Only a strictly shorter time replaces the best, so on a tie the earlier, smaller size stays.
    if (bestTime == UINT64_MAX || bestTime > elapsed)
    {
        bestTime = elapsed;
        bestSize = kSizes[sizeIndex];
    }
    Logger::instance().log(LogLevel::Debug, 2048, "workgroup size %d, fps %f",
                           static_cast<int>(kSizes[sizeIndex]),
                           static_cast<double>(sizeRate(elapsed, framesPerSize)));
    ++sizeIndex;
    if (sizeIndex == std::size(kSizes))
    {
        setSize(routine, bestSize);
        Logger::instance().log(LogLevel::Debug, 2048, "selected workgroup size %d, fps %f",
                               static_cast<int>(bestSize),
                               static_cast<double>(sizeRate(bestTime, framesPerSize)));
        // The application keeps the chosen width with heights of 1, matching what setSize gives
        // the routine.
        application.setWorkGroupSize(static_cast<uint32_t>(bestSize), 1, 1);
        return false;
    }
    elapsed = 0;
    frameCounter = 0;
    setSize(routine, kSizes[sizeIndex]);
    host->update(0.0f, 0.0f);
    timer.elapsed();
    return true;
}
