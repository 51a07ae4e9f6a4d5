#pragma once

// Draws the user interface's render set ("UI", the overlay's draw lists) over the finished image:
// alpha-blended, without depth test or write or face culling, each draw clipped to the scissor of
// its own dynamic state. Renders into the colour and depth connected to it and offers them on.

#include "renderpipeline/BatchedRenderSetProcessor.h"
#include "renderpipeline/GraphicsPipelineCache.h"
#include "renderpipeline/RenderRoutine.h"
#include "renderpipeline/RenderSetConsumer.h"
#include "renderpipeline/RoutineBindingSet.h"

#include <cstdint>

class UIRoutine : public RenderRoutine, public RenderSetConsumer
{
  public:
    explicit UIRoutine(uint32_t colourFormat) : colourFormat(colourFormat) {}

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "UIRoutine"; }

    void onRenderSetsRemoved(uint64_t count, RenderSet* const* sets) override;
    void onRenderSetsAdded(uint64_t count, RenderSet* const* sets) override;

    const RoutineBindingSet& getBindingSet() const { return bindingSet; }

  private:
    Renderer* renderer = nullptr;
    SharedBufferRef technique;
    RoutineBindingSet bindingSet;
    GraphicsPipelineCache pipelineCache;
    gfx::GraphicsPass* pass = nullptr;
    gfx::Stage* stage = nullptr;
    uint32_t colourFormat;
    uint64_t viewIndex = 0;
    BatchedRenderSetProcessor processor{128, false};
    // The overlay's vertices are in GL's clip space; this matrix maps them to the device's.
    SharedBufferRef matrixBuffer;
};
