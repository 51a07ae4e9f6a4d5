#pragma once

// Draws the shadow-casting render sets into every cascade of the shadow maps. Each set keeps, per
// cascade, its own light-space records (record k = the cascade's light clip matrix x the transform of
// the set's k-th element in batch order), its object sets (item records at binding 1 of set 1 beside
// binding 0, the light-space records at binding 1), its recording and its visibility, found against
// the cascade's light frustum rather than the camera's. Sets with the indirect flag are recorded once
// for all frames and later only get new instance counts.

#include "Frustum.h"
#include "RenderSetBatcher.h"
#include "renderpipeline/BatchRecording.h"
#include "renderpipeline/DrawContext.h"
#include "renderpipeline/ObjectDescriptorSets.h"
#include "renderpipeline/RenderSetGroups.h"

#include <cstdint>
#include <vector>

namespace ts
{
class ResourceRegistry;
}

class ShadowCasterProcessor
{
  public:
    static constexpr uint32_t IndirectFlag = 4;
    static constexpr uint32_t LightSpaceRecordSize = 64;
    // Frames a replaced all-frames recording is kept for the frames in flight that may run it.
    static constexpr uint64_t RecordingReleaseDelay = 4;

    ShadowCasterProcessor(int32_t minDrawCapacity, bool allowIndirect);
    ShadowCasterProcessor(const ShadowCasterProcessor&) = delete;
    ShadowCasterProcessor& operator=(const ShadowCasterProcessor&) = delete;

    // One pass per cascade; before any set is added.
    void setCascadePasses(const std::vector<gfx::GraphicsPass*>& passes) { cascadePasses = passes; }

    // Main thread, from the routine's render-set notifications.
    void addRenderSets(uint64_t count, RenderSet* const* sets, ts::ResourceRegistry* registry);
    void removeRenderSets(uint64_t count, RenderSet* const* sets, ts::ResourceRegistry* registry);
    // Every set's GPU state given back (the routine's release).
    void releaseAll(ts::ResourceRegistry* registry);
    // Main thread, every frame: object sets of new effects, changed indirect sets marked for
    // recording, replaced recordings freed when old enough, then this frame's record addresses.
    void updateObjectDescriptorSets(ts::ResourceRegistry* registry);
    // Any thread, one cascade per caller: writes the cascade's light-space records of every set.
    // Reads only what updateObjectDescriptorSets prepared and the elements' transforms.
    void writeLightSpaceRecords(uint64_t cascade, const Mat4& lightClip);
    // Stage callback: visibility against the frustum, recording, execution into the context's pass.
    void execute(const DrawContext& context, uint64_t cascade, const Frustum& frustum);

    uint64_t getSetCount() const { return sets.size(); }

  private:
    struct CascadeState : BatchRecordingState
    {
        UniformRecordBuffer lightSpace;
        uint8_t* frameRecords = nullptr; // this frame's slice of lightSpace
    };
    struct SetState
    {
        RenderSetBatcher batcher;
        std::vector<CascadeState> cascades;
        const RenderBatch* batches = nullptr; // this frame's, read by the record jobs
        uint64_t batchCount = 0;
        uint64_t groupIndex = 0;
        uint64_t ownerId = 0;
    };

    bool isIndirect(const RenderSet& set) const { return allowIndirect && (set.flags & IndirectFlag); }
    void releaseSetState(RenderSet& set, SetState& state, ts::ResourceRegistry* registry);
    void writeVisibility(RenderSet& set, SetState& state, uint64_t cascade, const Frustum& frustum);
    void recordSet(SetState& state, RenderSet& set, const DrawContext& context, uint64_t cascade);

    DrawCallLists lists;
    RenderSetGroups<SetState> sets;
    std::vector<gfx::GraphicsPass*> cascadePasses;
    RetiredRecordings retired{RecordingReleaseDelay};
    uint64_t minDrawCapacity;
    bool allowIndirect;
    gfx::Device* device = nullptr;
};
