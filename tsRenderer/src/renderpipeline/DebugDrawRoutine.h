#pragma once

// Draws the debug draw's render set ("DEBUGDRAW": the light editor's marker spheres) far to near,
// alpha-blended, depth-tested and depth-writing against the scene, without face culling and with
// lines two pixels wide. Renders into the colour and depth connected to it and offers them on.

#include "renderpipeline/DepthColourPassRoutine.h"
#include "renderpipeline/SortedRenderSetProcessor.h"

#include <cstdint>

class DebugDrawRoutine : public DepthColourPassRoutine<SortedRenderSetProcessor>
{
  public:
    explicit DebugDrawRoutine(uint32_t colourFormat)
        : DepthColourPassRoutine(colourFormat, "tsRenderer/src/renderpipeline/DebugDrawRoutine", 112, 131, 128)
    {
    }

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "DebugDrawRoutine"; }

  private:
    float cameraPosition[3] = {};
    float cameraForward[3] = {};
};
