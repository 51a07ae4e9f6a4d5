#pragma once

// Post-process anti-aliasing (conservative morphological): colour edges are found at half size, a
// half-size depth buffer carried through the four passes marks the blocks that hold edges so the
// later passes run only there, and the smoothed pixels are written through storage images
// (content/shaders/ConservativeMorphologicalAARoutine/). With an output format other than four 8-bit
// channels the result is blended over the image by a final copy.

#include "renderpipeline/FullscreenRoutine.h"

#include <cstdint>

// The block every pass reads, at binding 0.
struct MorphologicalAAUniforms
{
    float lumaWeights[3];
    float zero0;
    float colorThreshold;
    float zero1;
    float nonDominantEdgeRemoval;
    float zero2;
    float inverseSize[2];
    uint32_t size[2];
};
static_assert(sizeof(MorphologicalAAUniforms) == 48);

class ConservativeMorphologicalAARoutine : public FullscreenRoutine
{
  public:
    ConservativeMorphologicalAARoutine(uint32_t outputFormat, bool r8Edges);

    const char* getName() const override { return "ConservativeMorphologicalAARoutine"; }
    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;

    void getParameters(float lumaWeightsOut[3], float& threshold, float& removal) const;
    // Stored as given; effective at the next update.
    void setParameters(const float lumaWeightsIn[3], float threshold, float removal);

  private:
    // A pass of depth (and the given colour attachments) at half size, one full-size storage image
    // output of that format and `inputCount` sampled inputs, with that depth state.
    void createEdgePass(RoutinePass& pass, uint32_t colourFormat, uint32_t storageFormat, uint32_t inputCount,
                        bool depthWrite, uint32_t depthCompare);
    void createEdgePipeline(RoutinePass& pass, const char* effectName, const RoutineImageBinding* images,
                            uint32_t imageCount);

    float lumaWeights[3] = {0.2126f, 0.7152f, 0.0722f};
    float colorThreshold = 0.07692308f;
    float nonDominantEdgeRemoval = 0.35f;
    uint32_t outputFormat;
    bool r8Edges;
    bool copy;
    uint32_t fullSize[2] = {1, 1};
    uint32_t halfSize[2] = {1, 1};
    float reciprocalSize[2] = {1.0f, 1.0f};
    gfx::Buffer* uniformBuffer = nullptr;
    gfx::RenderGraph* graph = nullptr;

    RoutinePass edgeDetectionPass;
    RoutinePass edgeRefinementPass;
    RoutinePass edgeCombinationPass;
    RoutinePass processingPass;
    RoutinePass copyPass;
};
