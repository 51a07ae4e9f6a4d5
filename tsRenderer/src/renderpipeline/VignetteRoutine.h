#pragma once

// Darkens the image towards its edges in place: the "vignette" mask is blended over the incoming
// image, which stays as much as the mask's alpha (raised towards 1 as the intensity falls) says.

#include "renderpipeline/FullscreenRoutine.h"

#include <cstdint>

struct VignetteUniforms
{
    float intensity;
};
static_assert(sizeof(VignetteUniforms) == 4);

class VignetteRoutine : public FullscreenRoutine
{
  public:
    explicit VignetteRoutine(uint32_t format);

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    // The incoming image becomes the pass's own target: the mask is drawn over it.
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "VignetteRoutine"; }

    float getIntensity() const { return intensity; }
    void setIntensity(float value) { intensity = value; }

  private:
    RoutinePass pass;
    uint32_t format;
    float intensity = 1.0f;
};
