#pragma once

// Draws the debug draw's render set ("DEBUGDRAW": the light editor's marker spheres) far to near,
// alpha-blended, depth-tested and depth-writing against the scene, without face culling and with
// lines two pixels wide. Renders into the colour and depth connected to it and offers them on.

#include "renderpipeline/GraphicsPipelineCache.h"
#include "renderpipeline/RenderRoutine.h"
#include "renderpipeline/RenderSetConsumer.h"
#include "renderpipeline/RoutineBindingSet.h"
#include "renderpipeline/SortedRenderSetProcessor.h"

#include <cstdint>

class DebugDrawRoutine : public RenderRoutine, public RenderSetConsumer
{
  public:
    explicit DebugDrawRoutine(uint32_t colourFormat) : colourFormat(colourFormat) {}

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "DebugDrawRoutine"; }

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
    SortedRenderSetProcessor processor{128};
    float cameraPosition[3] = {};
    float cameraForward[3] = {};
};
