#pragma once

// Draws the alpha-blended geometry of its render sets ("TRANSPARENT") over the opaque image, far to
// near, depth-tested against the opaque depth without writing it, lit like the opaque routine.

#include "renderpipeline/GraphicsPipelineCache.h"
#include "renderpipeline/LitBindingSets.h"
#include "renderpipeline/RenderRoutine.h"
#include "renderpipeline/RenderSetConsumer.h"
#include "renderpipeline/SortedRenderSetProcessor.h"

#include <cstdint>

// The position and unit viewing direction (-z of the view) of a view's camera, in world space.
void cameraPlacement(const FrameConstants& frame, float position[3], float forward[3]);

class TransparentRoutine : public RenderRoutine, public RenderSetConsumer
{
  public:
    explicit TransparentRoutine(uint32_t colorFormat) : colorFormat(colorFormat) {}

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "TransparentRoutine"; }

    void onRenderSetsRemoved(uint64_t count, RenderSet* const* sets) override;
    void onRenderSetsAdded(uint64_t count, RenderSet* const* sets) override;

    SortedRenderSetProcessor& getProcessor() { return processor; }

  private:
    Renderer* renderer = nullptr;
    RoutinePassState state;
    LitBindingSets bindingSets;
    GraphicsPipelineCache pipelineCache;
    gfx::GraphicsPass* pass = nullptr;
    gfx::Stage* stage = nullptr;
    uint32_t colorFormat;
    uint64_t viewIndex = 0;
    SortedRenderSetProcessor processor{0};
    float cameraPosition[3] = {};
    float forward[3] = {};
    LitInputSlots slots;
};
