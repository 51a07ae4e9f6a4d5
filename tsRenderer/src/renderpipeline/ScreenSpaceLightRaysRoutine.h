#pragma once

// Light shafts streaming from the light's point on screen: a colour mask of what is not hidden in
// front of the light, shrunk through a chain of halving levels, gathered along rays towards the light
// and added onto the colour image (content/shaders/ScreenSpaceLightRaysRoutine/). Nothing is drawn in a
// frame whose rays have no strength.

#include "renderpipeline/FullscreenRoutine.h"
#include "renderpipeline/LightRayProjection.h"

#include <cstdint>
#include <vector>

// The mask's block: the light's depth.
struct LightRayMaskUniforms
{
    float lightDepth;
};
static_assert(sizeof(LightRayMaskUniforms) == 4);

// The rays' block.
struct LightRaysUniforms
{
    float lightScreenPosition[2];
    uint32_t sampleCount;
    float sampleDensity;
    float sampleWeight;
    float distanceDecay;
    float intensity;
};
static_assert(sizeof(LightRaysUniforms) == 28);

class ScreenSpaceLightRaysRoutine : public FullscreenRoutine
{
  public:
    // levelCount is at least 1.
    ScreenSpaceLightRaysRoutine(uint32_t format, uint64_t levelCount);

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    // Depth feeds the mask; Color index 0 the mask's colour, any other index the image the rays are
    // added onto.
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "ScreenSpaceLightRaysRoutine"; }

    // No validation; the values reach the shaders at the next update.
    void getLightPosDir(float posDir[3], bool& direction) const;
    void setLightPosDir(const float posDir[3], bool direction);
    uint32_t getSampleCount() const { return sampleCount; }
    void setSampleCount(uint32_t value) { sampleCount = value; }
    float getSampleDensity() const { return sampleDensity; }
    void setSampleDensity(float value) { sampleDensity = value; }
    float getSampleWeight() const { return sampleWeight; }
    void setSampleWeight(float value) { sampleWeight = value; }
    float getDistanceDecay() const { return distanceDecay; }
    void setDistanceDecay(float value) { distanceDecay = value; }
    float getExposure() const { return exposure; }
    void setExposure(float value) { exposure = value; }

  protected:
    void logUnhandledConnection(const RoutineConnection&) const override { logCaseNotHandled(); }

  private:
    float lightPosDir[3] = {0.0f, 0.0f, -1.0f};
    bool isDirection = true;
    uint32_t sampleCount = 64;
    float sampleDensity = 0.3f;
    float sampleWeight = 0.8f;
    float distanceDecay = 0.95f;
    float exposure = 0.3f;
    LightRayProjection projection; // this frame's, from update

    uint32_t format;
    uint64_t levelCount;
    RoutinePass maskPass;
    std::vector<RoutinePass> levelPasses;
    RoutinePass raysPass;
    RoutinePass compositePass;
};
