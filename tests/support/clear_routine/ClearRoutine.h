#pragma once

// Stand-in frame of the three pipelines until their routine chains exist: one pass whose colour
// output is cleared to the background colour and drawn nothing into.

#include "renderpipeline/RenderRoutine.h"

namespace gfx
{
class GraphicsPass;
}

class ClearRoutine : public RenderRoutine
{
  public:
    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap&) override {}
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    // Color 0: the cleared image.
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList&) override {}
    void execute() override;
    const char* getName() const override { return "ClearRoutine"; }

    // Frames recorded since init.
    uint64_t getRecordedFrames() const { return recordedFrames; }

  private:
    gfx::GraphicsPass* pass = nullptr;
    uint64_t recordedFrames = 0;
};
