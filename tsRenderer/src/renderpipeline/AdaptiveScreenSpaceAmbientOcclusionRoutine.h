#pragma once

// Screen-space ambient occlusion from scene depth and the opaque routine's packed normals: depth is
// split into half-size slices (one per pixel of each 2 x 2 block), occlusion is found per slice with
// its own sample pattern, blurred per slice and multiplied into the lighting
// (content/shaders/AdaptiveScreenSpaceAmbientOcclusionRoutine/). Quality -1 to 2 chooses the slice
// count, a depth mip chain, the effects and the blur passes.

#include "renderpipeline/FullscreenRoutine.h"

#include <cstdint>
#include <vector>

// The block every pass reads at binding 0.
struct AmbientOcclusionConstants
{
    float inverseSize[2];
    float inverseHalfSize[2];
    float depthUnpack[2]; // view depth = x / (y - depth)
    float tanHalfFov[2];
    float uvToViewMul[2];
    float uvToViewAdd[2];
    float pixelToUv[2];        // 2 / W, 2 / H
    float quarterPixelToUv[2]; // a quarter of that
    float radius;
    float shadowStrength;
    float shadowPower;
    float shadowClamp;
    float fadeOutMul;
    float fadeOutAdd;
    float horizonAngleThreshold;
    float nearLimitInverse;
    float depthPrecisionOffset;
    float negativeInverseRadius;
    float normalUnpackMul;
    float normalUnpackAdd;
    float blurSoftness;
    float detailStrength;
    float zero[2];
    float normalsWorldToView[16]; // column-major, z turned to point forward
};
static_assert(sizeof(AmbientOcclusionConstants) == 192);

// One slice's block at binding 1 of its occlusion pass: the sample pattern's five rotation-scale
// matrices and which pixel of each 2 x 2 block the slice holds. The last 8 bytes are never written.
struct AmbientOcclusionSliceConstants
{
    float rotationScale[5][4];
    uint32_t slice[2];
    uint32_t unwritten[2];
};
static_assert(sizeof(AmbientOcclusionSliceConstants) == 96);

// The occlusion's tunables, in the parameter file's order ("ssaoParameters.effectRad"...).
struct SsaoParameters
{
    float effectRad = 0.5f;
    float shadowMultiplier = 1.0f;
    float shadowPower = 1.5f;
    float shadowClamp = 0.98f;
    float fadeOutTo = 300.0f;
    float fadeOutFrom = 50.0f;
    float horizonAngleThreshold = 0.15f;
    float sharpness = 0.98f;
    float detailAOShadowStrength = 0.5f;
};

struct FrameConstants;

// What update writes, from the first view: the shared block and slice i's block.
AmbientOcclusionConstants ambientOcclusionConstants(const SsaoParameters& parameters, int32_t quality,
                                                    uint32_t width, uint32_t height,
                                                    const FrameConstants& view);
AmbientOcclusionSliceConstants ambientOcclusionSliceConstants(uint32_t slice);

class AdaptiveScreenSpaceAmbientOcclusionRoutine : public FullscreenRoutine
{
  public:
    AdaptiveScreenSpaceAmbientOcclusionRoutine(uint32_t colorFormat, bool secondaryColor, int32_t quality);

    const char* getName() const override { return "AdaptiveScreenSpaceAmbientOcclusionRoutine"; }
    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;

    // Read at every update; the parameter file writes it directly.
    SsaoParameters ssaoParameters;

  private:
    static constexpr uint32_t kMaxSlices = 4;
    static constexpr uint32_t kMipCount = 3;

    void createPipeline(RoutinePass& pass, const char* effectName, const RoutineImageBinding* images,
                        uint32_t imageCount, gfx::Buffer* sliceBuffer);

    uint32_t colorFormat;
    bool secondaryColor;
    int32_t quality;
    uint32_t sliceCount;
    bool depthMips;
    uint32_t wideBlurCount;
    uint32_t normalBlurCount;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t halfWidth = 1;
    uint32_t halfHeight = 1;

    RoutinePass deinterleavePass;
    RoutinePass mipPasses[kMipCount];
    uint32_t mipPassCount = 0; // the depth mips a half-size texture holds, at most kMipCount
    RoutinePass occlusionPasses[kMaxSlices];
    std::vector<RoutinePass> blurPasses[kMaxSlices];
    RoutinePass applyPass;
    RoutinePass copyPass;
    gfx::RenderGraphNode* depthTextures[kMaxSlices] = {};
    gfx::RenderGraphNode* occlusionTexture = nullptr;
    gfx::Buffer* constantBuffer = nullptr;
    gfx::Buffer* sliceBuffers[kMaxSlices] = {};
};
