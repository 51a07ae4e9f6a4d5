#pragma once

#include "app/AppStage.h"
#include "app/HighResolutionTimer.h"

#include <cstdint>
#include <memory>

class BenchmarkHost;
class RenderTargetOutput;

// Plays the timeline once with the frame recorded into secondary command buffers and once into
// command streams, at 0.08 s of timeline per frame, and keeps the faster way (secondary command
// buffers on a tie). Builds the frame structure for each way and once more for the one it keeps.
// The first frame after each build is left out of its way's time: it pays the driver's one-time
// work (pipeline compilation), which would otherwise decide the verdict.
// A frame that cannot be built stops the run.
class SecondaryCommandBufferProbe : public AppStage
{
  public:
    explicit SecondaryCommandBufferProbe(HighResolutionTimer::Clock clock = platform::monotonicNanoseconds);
    ~SecondaryCommandBufferProbe() override;

    void setHost(BenchmarkHost* value) { host = value; }
    bool update(Application& application) override;

  private:
    bool buildFrame(Application& application, uint32_t useCommandStreams);
    void restartTimeline();

    HighResolutionTimer timer;
    uint32_t phase = 0; // 0 not started, 1 measuring with secondary command buffers, 2 without
    float step = 0.08f;
    uint64_t frameBudget = 0;
    uint64_t frameCounter = 0;
    uint64_t timeWith = 0;
    uint64_t timeWithout = 0;
    std::unique_ptr<RenderTargetOutput> output;
    BenchmarkHost* host = nullptr;
};
