#pragma once

// Draws the user interface's render set ("UI", the overlay's draw lists) over the finished image:
// alpha-blended, without depth test or write or face culling, each draw clipped to the scissor of
// its own dynamic state. Renders into the colour and depth connected to it and offers them on.

#include "renderpipeline/BatchedRenderSetProcessor.h"
#include "renderpipeline/DepthColourPassRoutine.h"

#include <cstdint>

class UIRoutine : public DepthColourPassRoutine<BatchedRenderSetProcessor>
{
  public:
    explicit UIRoutine(uint32_t colourFormat)
        : DepthColourPassRoutine(colourFormat, "tsRenderer/src/renderpipeline/UIRoutine", 138, 157, 128, false)
    {
    }

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "UIRoutine"; }

  private:
    // The overlay's vertices are in GL's clip space; this matrix maps them to the device's.
    SharedBufferRef matrixBuffer;
};
