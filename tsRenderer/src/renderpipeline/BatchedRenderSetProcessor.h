#pragma once

// Draws a routine's render sets batch by batch (one draw list per effect and topology of each set,
// in batcher order), sets grouped by their owner in ascending owner id. A set with the indirect
// flag (4) is, when the processor allows it, recorded once for all frames as indirect draws of all
// its elements, and each frame only its instance counts (1 visible, 0 not) are written; when its
// elements change it is recorded again and the old recording freed once no frame in flight can run
// it. Other sets are recorded every frame with their visible elements only.
//
// The per-view form: a processor keeps one draw target per view it renders (the shadow maps keep one
// per cascade), each with its own object sets, recordings and visibility.

#include "RenderSetBatcher.h"
#include "renderpipeline/BatchRecording.h"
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

class BatchedRenderSetProcessor
{
  public:
    static constexpr uint32_t IndirectFlag = 4;
    // Frames a replaced all-frames recording is kept for the frames in flight that may run it.
    static constexpr uint64_t RecordingReleaseDelay = 4;

    BatchedRenderSetProcessor(int32_t minDrawCapacity, bool allowIndirect);
    BatchedRenderSetProcessor(const BatchedRenderSetProcessor&) = delete;
    BatchedRenderSetProcessor& operator=(const BatchedRenderSetProcessor&) = delete;

    // One target per view the routine records, with the pass its recordings belong to. The default
    // is one target of view 0 without a pass: set it in the routine's init.
    void setTargets(const std::vector<std::pair<gfx::GraphicsPass*, uint64_t>>& passAndView);
    void setPass(gfx::GraphicsPass* pass) { targets[0].pass = pass; }
    void setViewIndex(uint64_t view) { targets[0].viewIndex = view; }
    void setMinDrawCapacity(uint64_t value) { minDrawCapacity = value; }
    // Elements with the visible bit are drawn whatever their view bits say (the user interface).
    void setDrawVisibleInEveryView(bool value) { visibleInEveryView = value; }

    // Main thread, from the routine's render-set notifications.
    void addRenderSets(uint64_t count, RenderSet* const* sets, ts::ResourceRegistry* registry);
    void removeRenderSets(uint64_t count, RenderSet* const* sets, ts::ResourceRegistry* registry);
    // Main thread, every frame before recording: object sets of new effects, changed indirect sets
    // marked for recording, replaced recordings freed when old enough.
    void updateObjectDescriptorSets(ts::ResourceRegistry* registry);
    // Stage callback: records and executes every set into the target's pass.
    void execute(const DrawContext& context, uint64_t target = 0);

    // Sets drawn.
    uint64_t getSetCount() const { return sets.size(); }

  private:
    using TargetState = BatchRecordingState;
    struct SetState
    {
        RenderSetBatcher batcher;
        std::vector<TargetState> targets;
        uint64_t groupIndex = 0;
        uint64_t ownerId = 0;
    };
    struct Target
    {
        gfx::GraphicsPass* pass = nullptr;
        uint64_t viewIndex = 0;
    };

    bool isIndirect(const RenderSet& set) const { return allowIndirect && (set.flags & IndirectFlag); }
    void writeVisibility(RenderSet& set, SetState& state, uint64_t target, gfx::Device* device);
    void recordSet(SetState& state, RenderSet& set, const DrawContext& context, uint64_t target);
    void releaseTargetState(RenderSet& set, SetState& state, ts::ResourceRegistry* registry);

    DrawCallLists lists;
    RenderSetGroups<SetState> sets;
    std::vector<Target> targets{Target{}};
    RetiredRecordings retired{RecordingReleaseDelay};
    uint64_t minDrawCapacity;
    bool allowIndirect;
    bool visibleInEveryView = false;
    gfx::Device* device = nullptr;
};
