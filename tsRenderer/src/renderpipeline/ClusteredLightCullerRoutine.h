#pragma once

#include "renderpipeline/RenderRoutine.h"

#include <cstdint>

// Sorts the visible lights into the view's clusters on the GPU. Its compute work-group size is
// tunable: the next frame's culling dispatch uses the size last set.
class ClusteredLightCullerRoutine : public RenderRoutine
{
  public:
    const char* getName() const override { return "ClusteredLightCullerRoutine"; }
    // Stand-in until the routine is built: it holds its parameters and draws nothing.
    void init(const RoutineInitContext&) override {}
    void createPipelines(SharedDataMap&) override {}
    void release() override {}
    bool setInputConnection(const RoutineConnection&, gfx::Attachment*) override { return false; }
    gfx::Attachment* getOutputConnection(const RoutineConnection&) override { return nullptr; }
    void update(const ViewList&) override {}
    void execute() override {}

    void setWorkGroupSize(uint32_t x, uint32_t y, uint32_t z)
    {
        workGroupSize[0] = x;
        workGroupSize[1] = y;
        workGroupSize[2] = z;
    }
    const uint32_t* getWorkGroupSize() const { return workGroupSize; }

  private:
    uint32_t workGroupSize[3] = {64, 1, 1};
};
