#pragma once

// Draws a routine's render sets far to near: per owner group the visible elements sorted by their
// depth along the camera's viewing direction, greatest first, drawn in runs that share a pipeline,
// record buffers and object set. Used by the transparent, translucent and debug-draw routines.

#include "RenderSetBatcher.h"
#include "renderpipeline/DrawContext.h"
#include "renderpipeline/ObjectDescriptorSets.h"
#include "renderpipeline/RenderSetGroups.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ts
{
class Effect;
class ResourceRegistry;
} // namespace ts

struct SortedDrawEntry
{
    float depth = 0.0f;
    const RenderElement* element = nullptr;
    const UniformRecordBuffer* itemRecords = nullptr;
    const UniformRecordBuffer* viewRecords = nullptr;
    ts::Effect* effect = nullptr;
    gfx::DescriptorSet* objectSet = nullptr;
    gfx::GraphicsPipeline* pipeline = nullptr;
};

class SortedRenderSetProcessor
{
  public:
    explicit SortedRenderSetProcessor(int32_t minDrawCapacity);
    SortedRenderSetProcessor(const SortedRenderSetProcessor&) = delete;
    SortedRenderSetProcessor& operator=(const SortedRenderSetProcessor&) = delete;

    void setViewIndex(uint64_t view) { viewIndex = view; }
    void setMinDrawCapacity(uint64_t value) { minDrawCapacity = value; }

    void addRenderSets(uint64_t count, RenderSet* const* sets, ts::ResourceRegistry* registry);
    void removeRenderSets(uint64_t count, RenderSet* const* sets, ts::ResourceRegistry* registry);
    void updateObjectDescriptorSets(ts::ResourceRegistry* registry);
    // Stage callback: one recording of every group, far to near, executed into the context's pass.
    void execute(const DrawContext& context, const float cameraPosition[3], const float forward[3]);

    void updateDrawEntries(const float cameraPosition[3], const float forward[3]);
    void recordGroups(gfx::CommandList* recording, const DrawContext& context);

  private:
    struct SetState
    {
        uint64_t groupIndex = 0;
        uint64_t ownerId = 0;
        RenderSetBatcher batcher;
        ObjectSetMap objectSets;
        std::vector<SortedDrawEntry> entries;
        bool dirty = true;
    };

    void flush(gfx::CommandList* recording, gfx::GraphicsPipeline* pipeline);

    RenderSetGroups<SetState> sets;
    DrawCallLists lists;
    std::vector<SortedDrawEntry*> sortList;
    uint64_t minDrawCapacity;
    uint64_t viewIndex = 0;
};
