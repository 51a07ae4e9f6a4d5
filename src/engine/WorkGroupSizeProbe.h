#pragma once

#include "app/AppStage.h"
#include "app/HighResolutionTimer.h"

#include <cstdint>

class BenchmarkHost;
class ClusteredLightCullerRoutine;
class RenderPipeline;

// The pipeline's light-culling routine, or null when it has none.
ClusteredLightCullerRoutine* findLightCuller(RenderPipeline* pipeline);

// Draws one paused frame of the scene with each light-culling work-group size (1 to 128, as
// (s, 1, 1)) and keeps the fastest; a tie keeps the smaller size. A pipeline without light culling
// has nothing to tune: the probe then keeps (64, 1, 1).
class WorkGroupSizeProbe : public AppStage
{
  public:
    static constexpr uint64_t kSizes[8] = {1, 2, 4, 8, 16, 32, 64, 128};

    explicit WorkGroupSizeProbe(HighResolutionTimer::Clock clock = platform::monotonicNanoseconds)
        : timer(clock)
    {
    }

    void setHost(BenchmarkHost* value) { host = value; }
    bool update(Application& application) override;

  private:
    HighResolutionTimer timer;
    uint64_t sizeIndex = 0;
    uint64_t framesPerSize = 16;
    uint64_t bestSize = 0;
    uint64_t bestTime = UINT64_MAX;
    uint64_t elapsed = 0;
    uint64_t frameCounter = 0;
    bool firstFrame = true;
    uint64_t startFrame = 2100;
    BenchmarkHost* host = nullptr;
};
