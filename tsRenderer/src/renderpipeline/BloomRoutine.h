#pragma once

// Adds a blurred copy of the bright parts of the colour image back onto it: a luminance cut-off at
// half size, an optional block downsample to a sixth, a vertical and a horizontal Gaussian blur, and
// an additive copy scaled by the blend ratio (content/shaders/BloomRoutine/).

#include "renderpipeline/FullscreenRoutine.h"

#include <cstdint>

// The cut-off's block: the luminance where colour starts to pass and where it passes whole.
struct BloomCutoffUniforms
{
    float low;
    float high;
};
static_assert(sizeof(BloomCutoffUniforms) == 8);

// The downsample's and the blurs' block: the blur size and its inverse.
struct BloomBlurUniforms
{
    float width;
    float height;
    float inverseWidth;
    float inverseHeight;
};
static_assert(sizeof(BloomBlurUniforms) == 16);

// The final add's block.
struct BloomAddUniforms
{
    float blendRatio;
};
static_assert(sizeof(BloomAddUniforms) == 4);

class BloomRoutine : public FullscreenRoutine
{
  public:
    BloomRoutine(bool downsample, uint32_t format);

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "BloomRoutine"; }

    // Stores (low, high); a gate that does not open upwards becomes one that opens just below the
    // larger value.
    void setLuminanceGate(const float gate[2]);

    // Read by the next update; written directly by the pipelines and the parameter file (which also
    // may write a gate without the repair).
    float luminanceGate[2] = {1.0f, 1.1f};
    float blendRatio = 1.0f;

  private:
    bool downsample;
    uint32_t format;
    float blurSize[2] = {0.0f, 0.0f};
    RoutinePass cutoffPass;
    RoutinePass downsamplePass;
    RoutinePass verticalBlurPass;
    RoutinePass horizontalBlurPass;
    RoutinePass addPass;
};
