#pragma once

// Draws the opaque geometry of its render sets ("OPAQUE", and "FOLIAGE" in the high-end pipeline)
// batch by batch into depth and colour, optionally also a secondary colour and a 4-byte auxiliary
// target for the ambient occlusion. Its surfaces are lit from the shared light data and the shadow
// maps (content/shaders/OpaqueRoutine/); each effect gets the technique, light or full set 0 by its
// number of set-0 bindings. With both extra targets it draws a material's effect as the effect's
// variant named "<effect>SeparateAmbient" where the package has one: the same surface with its ambient
// term in the secondary colour and its packed normal in the auxiliary target, which the ambient
// occlusion darkens and reads. So one package serves every chain.

#include "Effect.h"
#include "renderpipeline/BatchedRenderSetProcessor.h"
#include "renderpipeline/GraphicsPipelineCache.h"
#include "renderpipeline/LitBindingSets.h"
#include "renderpipeline/RenderRoutine.h"
#include "renderpipeline/RenderSetConsumer.h"

#include <cstdint>
#include <unordered_map>

namespace ts
{
class ResourceRegistry;
}

// The effect's variant "<effect>SeparateAmbient" in the registry; null when there is none, and, after
// an Error line, when it does not take the effect's set layouts and vertex layout (a draw with it keeps
// the material's sets and mesh).
ts::ResourceRef<ts::Effect> findSeparateAmbientVariant(ts::ResourceRegistry& registry, ts::Effect& effect);

class OpaqueRoutine : public RenderRoutine, public RenderSetConsumer
{
  public:
    OpaqueRoutine(uint32_t colorFormat, bool auxiliaryOutput, bool secondaryColor);

    void init(const RoutineInitContext& context) override;
    void createPipelines(SharedDataMap& sharedData) override;
    void release() override;
    bool setInputConnection(const RoutineConnection& connection, gfx::Attachment* attachment) override;
    gfx::Attachment* getOutputConnection(const RoutineConnection& connection) override;
    void update(const ViewList& views) override;
    void execute() override;
    const char* getName() const override { return "OpaqueRoutine"; }

    void onRenderSetsRemoved(uint64_t count, RenderSet* const* sets) override;
    void onRenderSetsAdded(uint64_t count, RenderSet* const* sets) override;

    BatchedRenderSetProcessor& getProcessor() { return processor; }
    uint32_t getAttachmentCount() const { return 2 + (secondaryColor ? 1 : 0) + (auxiliaryOutput ? 1 : 0); }

  private:
    // The auxiliary attachment's slot.
    uint32_t auxiliarySlot() const { return secondaryColor ? 3 : 2; }
    // The effect's separate-ambient variant, found on its first draw; the effect itself without one.
    ts::Effect* separateAmbientVariant(ts::Effect* effect);

    RoutinePassState state;
    LitBindingSets bindingSets;
    GraphicsPipelineCache pipelineCache;
    Renderer* renderer = nullptr;
    gfx::GraphicsPass* pass = nullptr;
    gfx::Stage* stage = nullptr;
    uint64_t viewIndex = 0;
    uint32_t colorFormat;
    LitInputSlots slots;
    BatchedRenderSetProcessor processor{1024, true};
    // By effect: the effect itself, held so that no other effect is made at its address while its
    // entry stands, and its variant (null: none).
    struct SeparateAmbientEntry
    {
        ts::ResourceRef<ts::Effect> effect;
        ts::ResourceRef<ts::Effect> variant;
    };
    std::unordered_map<ts::Effect*, SeparateAmbientEntry> separateAmbientVariants;
    bool auxiliaryOutput;
    bool secondaryColor;
};
