#pragma once

// Draws the "TRANSLUCENT" render sets over the scene colour, far to near, with shaders that can see
// the scene behind them blurred. First it builds a chain of ever smaller copies of the incoming
// colour (level 0 at half the render size, each next level half the one before and, where its flag
// says so, blurred with a separable 15 x 15 Gaussian) gathered into the mip levels of one image,
// which the materials read through a trilinear sampler (binding 11) with the level count (binding 12).
// Lighting and shadow inputs are the opaque routine's.

#include "Resource.h"
#include "RoutinePass.h"
#include "Sampler.h"
#include "renderpipeline/FullscreenRoutine.h"
#include "renderpipeline/GraphicsPipelineCache.h"
#include "renderpipeline/LitBindingSets.h"
#include "renderpipeline/RenderSetConsumer.h"
#include "renderpipeline/SortedRenderSetProcessor.h"

#include <cstdint>
#include <vector>

class TranslucentRoutine : public FullscreenRoutine, public RenderSetConsumer
{
  public:
    // One level more than flags: level 0 is never blurred, level i + 1 when blurFlags[i].
    TranslucentRoutine(uint32_t colourFormat, const std::vector<bool>& blurFlags);

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "TranslucentRoutine"; }

    void onRenderSetsRemoved(uint64_t count, RenderSet* const* sets) override;
    void onRenderSetsAdded(uint64_t count, RenderSet* const* sets) override;

    SortedRenderSetProcessor& getProcessor() { return processor; }
    uint64_t getLevelCount() const { return levelCount; }
    // The levels made at this render size: all of them unless level 0 is too small to hold them.
    uint64_t getChainLevelCount() const { return chainLevelCount; }
    // A level's size (its downsample pass's viewport).
    uint32_t getLevelWidth(uint64_t level) const;
    uint32_t getLevelHeight(uint64_t level) const;
    bool isLevelBlurred(uint64_t level) const { return levelBlur[level]; }

  private:
    RoutinePassState depthWriteState;
    RoutinePassState noDepthWriteState;
    LitBindingSets bindingSets;
    GraphicsPipelineCache pipelineCache;
    gfx::GraphicsPass* pass = nullptr;
    LitInputSlots slots;
    uint32_t colourFormat;
    uint64_t viewIndex = 0;
    SortedRenderSetProcessor processor{0};
    uint64_t levelCount;
    uint64_t chainLevelCount = 0;
    std::vector<bool> levelBlur;
    std::vector<RoutinePass> downsamplePasses;
    std::vector<RoutinePass> verticalBlurPasses;
    std::vector<RoutinePass> horizontalBlurPasses;
    gfx::RenderGraphNode* chainTexture = nullptr;
    ts::ResourceRef<ts::Sampler> chainSampler;
    SharedBufferRef levelCountBuffer;
    float cameraPosition[3] = {};
    float cameraForward[3] = {};
};
