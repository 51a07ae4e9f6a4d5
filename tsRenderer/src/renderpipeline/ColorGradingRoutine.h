#pragma once

// Remaps the image's colours through the "colorGradient" table, optionally encoding the result as
// sRGB. It has no per-frame data.

#include "renderpipeline/FullscreenRoutine.h"

#include <cstdint>

class ColorGradingRoutine : public FullscreenRoutine
{
  public:
    ColorGradingRoutine(uint32_t format, bool srgbConversion);

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList&) override {}
    void execute() override;
    const char* getName() const override { return "ColorGradingRoutine"; }

  private:
    RoutinePass pass;
    uint32_t format;
    bool srgbConversion;
};
