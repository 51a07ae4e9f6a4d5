#pragma once

// An application over a real renderer on the recording back end, with a pipeline of one clearing
// pass (which here also holds a light culler and a depth-of-field routine), a presenter target and a scene
// host whose frames take as long as the test says on a clock of the test's own, so that the
// probes' verdicts never depend on the machine's load.

#include "Presenter.h"
#include "Renderer.h"
#include "ResourceRegistry.h"
#include "app/Application.h"
#include "support/clear_routine/ClearRoutine.h"
#include "renderpipeline/ClusteredLightCullerRoutine.h"
#include "renderpipeline/CommonRenderPipeline.h"
#include "renderpipeline/DepthOfFieldRoutine.h"
#include "src/app/FakeBenchmarkHost.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace enginetest
{

// The probes' clock in the tests: it moves only when a test says time passed.
inline int64_t fakeNanoseconds = 0;
inline int64_t fakeClock()
{
    return fakeNanoseconds;
}
inline void passMilliseconds(int64_t milliseconds)
{
    fakeNanoseconds += milliseconds * 1'000'000;
}

// The clear routine's frame (one pass clearing the presenter's target), cheap to record.
class TunablePipeline : public CommonRenderPipeline
{
  public:
    explicit TunablePipeline(bool withRoutines)
        : CommonRenderPipeline(64, 36, PipelineSettings{}), withRoutines(withRoutines)
    {
        listRoutines();
    }
    // Frames the clear routine has recorded since the last build.
    uint64_t getRecordedFrames() const
    {
        return static_cast<ClearRoutine*>(findRoutine("ClearRoutine"))->getRecordedFrames();
    }
    ClusteredLightCullerRoutine culler;
    DepthOfFieldRoutine depthOfField{gfx::PixelFormat::R16G16B16A16Float, 5};

  protected:
    // The two routines are listed by name only (the fixture keeps them, no stage owns them): at
    // construction and again at every build, since each release empties the map.
    void buildRoutines() override
    {
        auto* clear = new ClearRoutine;
        addRoutine(clear);
        setOutputAttachment(clear->getOutputConnection(RoutineConnection{ConnectionSemantic::Color, 0}));
        listRoutines();
    }

  private:
    void listRoutines()
    {
        if (!withRoutines)
            return;
        routines["ClusteredLightCullerRoutine"] = &culler;
        routines["DepthOfFieldRoutine"] = &depthOfField;
    }

    bool withRoutines;
};

class FakePresenter : public Presenter
{
  public:
    FakePresenter() { target.setSlotCount(1); }
    gfx::ExternalTarget* getRenderTarget() override { return &target; }
    void configure(bool, uint32_t) override {}
    gfx::ExternalTarget target;
};

// Each scene update that moves the timeline lasts frameDelay() milliseconds of the fake clock.
class TimedHost : public FakeBenchmarkHost
{
  public:
    explicit TimedHost(uint64_t frames) : FakeBenchmarkHost(frames) {}
    void update(float time, float step) override
    {
        FakeBenchmarkHost::update(time, step);
        if (step != 0.0f && frameDelay)
            passMilliseconds(frameDelay());
    }
    std::function<int()> frameDelay;
};

class ProbeTest : public ::testing::Test
{
  protected:
    explicit ProbeTest(bool withRoutines = true) : pipeline(withRoutines)
    {
        application.setRenderer(&renderer);
        application.setRenderPipeline(&pipeline);
        application.setPresenter(&presenter);
        application.setQueue(backend.queue());
    }
    ~ProbeTest() override { renderer.shutdown(); }

    // Runs frames until every stage is done (at most `limit`); the log lines they wrote.
    std::string runStages(int limit = 1000)
    {
        testing::internal::CaptureStdout();
        for (frames = 0; frames < limit; ++frames)
        {
            backend.beginFrame();
            const bool running = application.runStages();
            backend.endFrame();
            if (!running)
                break;
        }
        return testing::internal::GetCapturedStdout();
    }

    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    TunablePipeline pipeline;
    FakePresenter presenter;
    TimedHost host{120};
    Application application;
    int frames = 0;
};

} // namespace enginetest
