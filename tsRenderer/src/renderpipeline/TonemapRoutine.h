#pragma once

// Maps the high-dynamic-range scene colour to display range with a filmic curve. In adaptive mode
// the exposure follows the scene's average luminance, found by a chain of passes a quarter the size
// of the one before (content/shaders/TonemapRoutine/).

#include "renderpipeline/FullscreenRoutine.h"

#include <cstdint>
#include <vector>

// The main pass's block: the nine curve values in field order, then three unused floats.
struct TonemapUniforms
{
    float luminanceKey;
    float whiteScale;
    float shoulderStrength;
    float linearStrength;
    float linearAngle;
    float toeStrength;
    float toeNumerator;
    float toeDenominator;
    float autoExposureRatio;
    float unused[3];
};
static_assert(sizeof(TonemapUniforms) == 48);

// The first luminance level's block: the render size and its inverse.
struct LuminanceSourceUniforms
{
    float width;
    float height;
    float inverseWidth;
    float inverseHeight;
};
static_assert(sizeof(LuminanceSourceUniforms) == 16);

// A further level's block: the previous level's size and its inverse, and whether this level is the
// last (which turns log luminance back into luminance).
struct LuminanceLevelUniforms
{
    float width;
    float height;
    float inverseWidth;
    float inverseHeight;
    uint32_t isLast;
};
static_assert(sizeof(LuminanceLevelUniforms) == 20);

// The largest size the last luminance level may have.
struct LuminanceSize
{
    uint32_t width = 1;
    uint32_t height = 1;
};

class TonemapRoutine : public FullscreenRoutine
{
  public:
    TonemapRoutine(uint32_t format, bool adaptive, LuminanceSize maxLuminanceSize);

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "TonemapRoutine"; }

    // The curve; plain fields that the pipelines and the parameter file write directly.
    float luminanceKey = 1.0f;
    float whiteScale = 11.0f;
    float shoulderStrength = 0.22f;
    float linearStrength = 0.3f;
    float linearAngle = 0.1f;
    float toeStrength = 0.2f;
    float toeNumerator = 0.01f;
    float toeDenominator = 0.3f;
    float autoExposureRatio = 0.5f;

  private:
    RoutinePass pass;
    uint32_t format;
    std::vector<RoutinePass> luminancePasses;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    LuminanceSize maxLuminanceSize;
    bool adaptive;
};
