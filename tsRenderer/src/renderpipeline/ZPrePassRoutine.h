#pragma once

// Fills the depth buffer before the opaque routine (high-end pipeline): the "ZPREPASS" render sets
// drawn into depth alone, with a depth bias, so that the opaque pass only shades what is in front.

#include "renderpipeline/BatchedRenderSetProcessor.h"
#include "renderpipeline/GraphicsPipelineCache.h"
#include "renderpipeline/RenderRoutine.h"
#include "renderpipeline/RenderSetConsumer.h"
#include "renderpipeline/RoutineBindingSet.h"

#include <cstdint>

class ZPrePassRoutine : public RenderRoutine, public RenderSetConsumer
{
  public:
    explicit ZPrePassRoutine(uint32_t depthFormat);

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    // Depth only; other connections are refused with the opaque routine's lines.
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "ZPrePassRoutine"; }

    void onRenderSetsRemoved(uint64_t count, RenderSet* const* sets) override;
    void onRenderSetsAdded(uint64_t count, RenderSet* const* sets) override;

  private:
    RoutinePassState state;
    RoutineBindingSet bindingSet;
    GraphicsPipelineCache pipelineCache;
    Renderer* renderer = nullptr;
    gfx::GraphicsPass* pass = nullptr;
    gfx::Stage* stage = nullptr;
    uint32_t depthFormat;
    uint64_t viewIndex = 0;
    BatchedRenderSetProcessor processor{1024, true};
};
