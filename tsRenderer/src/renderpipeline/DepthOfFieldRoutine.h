#pragma once

// Blurs the colour image by a circle of confusion (CoC) from scene depth, with separate near and far
// fields and a polygonal bokeh: a CoC map and its reductions, the half-size colour, the near and far
// layers gathered over the bokeh kernel, a flood fill over both, and the far then the near layer
// drawn over the image (content/shaders/DepthOfFieldRoutine/). The setters do not validate; new
// values reach the GPU at the next update.

#include "renderpipeline/DepthOfFieldKernel.h"
#include "renderpipeline/FullscreenRoutine.h"

#include <cstdint>
#include <vector>

// The CoC pass's block: the camera's near and far planes, then both ranges.
struct DepthOfFieldCoCUniforms
{
    float cameraNearFar[2];
    float nearRange[2];
    float farRange[2];
};
static_assert(sizeof(DepthOfFieldCoCUniforms) == 24);

// The near/far pass's block: the gather kernel, the largest CoCs and the kernel's record count.
struct DepthOfFieldLayerUniforms
{
    KernelRecord kernel[32];
    float maxNearCoC;
    float maxFarCoC;
    uint32_t recordCount;
};
static_assert(sizeof(DepthOfFieldLayerUniforms) == 524);

// The flood fill's block: its kernel and record count.
struct DepthOfFieldFloodFillUniforms
{
    KernelRecord kernel[8];
    uint32_t recordCount;
};
static_assert(sizeof(DepthOfFieldFloodFillUniforms) == 132);

// Both composites' block: the half size and its inverse.
struct DepthOfFieldCompositeUniforms
{
    float halfWidth;
    float halfHeight;
    float inverseHalfWidth;
    float inverseHalfHeight;
};
static_assert(sizeof(DepthOfFieldCompositeUniforms) == 16);

class DepthOfFieldRoutine : public FullscreenRoutine
{
  public:
    static constexpr uint32_t kCoCLevelCount = 5;

    DepthOfFieldRoutine(uint32_t format, uint32_t bokehCorners);

    const char* getName() const override { return "DepthOfFieldRoutine"; }
    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;

    uint32_t getBokehCorners() const { return bokehCorners; }
    // Rebuilds both kernels at once; no pass is made again.
    void setBokehCorners(uint32_t corners);
    void getNearRange(float& first, float& second) const
    {
        first = nearRange[0];
        second = nearRange[1];
    }
    void setNearRange(float first, float second)
    {
        nearRange[0] = first;
        nearRange[1] = second;
    }
    void getFarRange(float& first, float& second) const
    {
        first = farRange[0];
        second = farRange[1];
    }
    void setFarRange(float first, float second)
    {
        farRange[0] = first;
        farRange[1] = second;
    }
    float getMaxNearCoC() const { return maxNearCoC; }
    void setMaxNearCoC(float value) { maxNearCoC = value; }
    float getMaxFarCoC() const { return maxFarCoC; }
    void setMaxFarCoC(float value) { maxFarCoC = value; }

  private:
    void buildKernels();

    float nearRange[2] = {3.0f, 5.0f};
    float farRange[2] = {40.0f, 60.0f};
    float maxNearCoC = 6.0f;
    float maxFarCoC = 9.0f;
    uint32_t bokehCorners;
    uint32_t format;
    uint32_t halfWidth = 1;
    uint32_t halfHeight = 1;
    std::vector<KernelRecord> gatherKernel;
    std::vector<KernelRecord> floodFillKernel;

    RoutinePass cocPass;
    std::vector<RoutinePass> cocLevels;
    RoutinePass colorDownsamplePass;
    RoutinePass nearFarPass;
    RoutinePass floodFillPass;
    RoutinePass farCompositePass;
    RoutinePass nearCompositePass;
};
