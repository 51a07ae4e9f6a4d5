/*
 * Keeps, for each shadow-casting render set, one CascadeState per cascade pass, and uses them to
 * write light-space records, find visibility and record draws for each cascade. Sets enter through
 * addRenderSets, which needs the passes from setCascadePasses first. Every frame,
 * updateObjectDescriptorSets refreshes object sets and takes the batch snapshot and record
 * addresses that writeLightSpaceRecords and execute then read. GPU resources of removed sets and
 * replaced indirect recordings go to the retired queue and are freed only after its delay, or all
 * at once by releaseAll.
 */
#include "renderpipeline/ShadowCasterProcessor.h"

#include "ObjectUniformBuffers.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"

#include <algorithm>
#include <cstring>

namespace
{

// The mask writeVisibility tests on each element's visibility word.
constexpr uint32_t kVisibleBit = 0x40000000u;

} // namespace

ShadowCasterProcessor::ShadowCasterProcessor(int32_t minDraws, bool indirect)
    : minDrawCapacity(static_cast<uint64_t>(std::max(minDraws, 0))), allowIndirect(indirect)
{
}

void ShadowCasterProcessor::addRenderSets(uint64_t count, RenderSet* const* added, ts::ResourceRegistry* registry)
{
    device = registry->getDevice();
    uint64_t largest = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        RenderSet& set = *added[i];
        SetState& state = sets.add(set);
        // One state per cascade pass registered so far; a set added before setCascadePasses would
        // get none.
        state.cascades.resize(cascadePasses.size());
        for (CascadeState& cascade : state.cascades)
        {
            ObjectUniformBuffers::createRecordBuffer(registry, LightSpaceRecordSize,
                                                     static_cast<uint32_t>(set.capacity), cascade.lightSpace);
            // Indirect sets get a GPU draw buffer sized to the set's capacity; other sets get a
            // CPU visibility list of the same size.
            if (isIndirect(set))
                cascade.indirectBuffer = gfx::createIndirectDrawBuffer(device, set.capacity);
            else
                cascade.visibility.assign(set.capacity, 0);
        }
        largest = std::max(largest, set.capacity);
    }
    // The shared draw lists are reserved for the largest capacity added in this call, but never
    // below the minimum from the constructor.
    lists.reserve(std::max(minDrawCapacity, largest));
}

void ShadowCasterProcessor::releaseSetState(RenderSet& set, SetState& state, ts::ResourceRegistry* registry)
{
    for (size_t c = 0; c < state.cascades.size(); ++c)
    {
        CascadeState& cascade = state.cascades[c];
        freeObjectSets(cascade.objectSets);
        // A frame in flight may still run the recording, drawing from the indirect buffer and reading
        // the light-space records: they go once no frame can, as a replaced recording does.
        gfx::CommandList* recording = isIndirect(set) ? cascade.recording : nullptr;
        // The buffer and pool are captured by value because the cascade is reset just below,
        // before the deferred release runs.
        retired.retire(cascadePasses[c], recording,
                       [registry, indirectBuffer = cascade.indirectBuffer, pool = cascade.lightSpace.pool]
                       {
                           if (indirectBuffer)
                               gfx::destroyIndirectDrawBuffer(registry->getDevice(), indirectBuffer);
                           if (pool)
                           {
                               pool->release();
                               registry->destroyResourcePool(pool);
                           }
                       });
        cascade = CascadeState{};
    }
}

void ShadowCasterProcessor::removeRenderSets(uint64_t count, RenderSet* const* removed,
                                             ts::ResourceRegistry* registry)
{
    for (uint64_t i = 0; i < count; ++i)
        if (std::unique_ptr<SetState> state = sets.remove(*removed[i]))
            releaseSetState(*removed[i], *state, registry);
}

void ShadowCasterProcessor::releaseAll(ts::ResourceRegistry* registry)
{
    // The sets are collected first because removeRenderSets changes ownerGroups, which cannot be
    // walked while entries are being removed.
    std::vector<RenderSet*> all;
    for (auto& [owner, group] : sets.ownerGroups)
        for (const auto& entry : group)
            all.push_back(entry.set);
    removeRenderSets(all.size(), all.data(), registry);
    // Frees everything still waiting in the retired queue at once, without the frame delay.
    retired.freeAll();
}

void ShadowCasterProcessor::updateObjectDescriptorSets(ts::ResourceRegistry* registry)
{
    sets.forEachChanged(
        [&](RenderSet& set, SetState& state, const RenderBatch* batches, uint64_t batchCount)
        {
            for (size_t c = 0; c < state.cascades.size(); ++c)
            {
                CascadeState& cascade = state.cascades[c];
                makeObjectSets(registry, *set.objectRecords, cascade.lightSpace, batches, batchCount,
                               cascade.objectSets);
                // An indirect set whose elements changed is recorded again; the old recording may
                // still run in a frame in flight.
                if (cascade.recording && isIndirect(set))
                    retired.retire(cascadePasses[c], cascade.recording);
            }
        });
    // Runs after the changed sets have retired their recordings, so this frame's retirements count
    // from this frame.
    retired.freeOldAndCountFrame();

    for (auto& [owner, group] : sets.ownerGroups)
        for (const auto& entry : group)
        {
            SetState& state = *entry.state;
            // The batch snapshot and record addresses are taken here on the main thread so that
            // writeLightSpaceRecords only reads them.
            state.batches = state.batcher.getBatches(&state.batchCount);
            for (CascadeState& cascade : state.cascades)
                cascade.frameRecords = static_cast<uint8_t*>(gfx::getFrameData(device, cascade.lightSpace.buffer));
        }
}

void ShadowCasterProcessor::writeLightSpaceRecords(uint64_t cascadeIndex, const Mat4& lightClip)
{
    for (auto& [owner, group] : sets.ownerGroups)
        for (const auto& entry : group)
        {
            SetState& state = *entry.state;
            CascadeState& cascade = state.cascades[cascadeIndex];
            // k counts across all batches, so record k matches the k-th element in batch order,
            // the order recordSet uses.
            uint64_t k = 0;
            for (uint64_t b = 0; b < state.batchCount; ++b)
                for (uint64_t i = 0; i < state.batches[b].count; ++i, ++k)
                {
                    Mat4 transform;
                    std::memcpy(transform.m, entry.set->elementOf(state.batches[b].handles[i]).transform,
                                sizeof(transform.m));
                    const Mat4 record = math::multiply(lightClip, transform);
                    // Only the 64-byte matrix is written at each stride step; each cascade index
                    // writes only its own cascade's records.
                    std::memcpy(cascade.frameRecords + k * cascade.lightSpace.stride, record.m, sizeof(record.m));
                }
        }
}

void ShadowCasterProcessor::writeVisibility(RenderSet& set, SetState& state, uint64_t cascadeIndex,
                                            const Frustum& frustum)
{
    // A hidden object casts no shadow; a shown one where the cascade's light frustum holds it.
    writeRecordingVisibility(set, state.batcher, state.cascades[cascadeIndex], isIndirect(set), device,
                             [&](const RenderElement& element) {
                                 // The element must carry the visible bit and its bounding sphere
                                 // must touch the light frustum.
                                 return (*element.visibility & kVisibleBit) != 0 &&
                                        frustum.intersectsSphere(element.bounds);
                             });
}

void ShadowCasterProcessor::recordSet(SetState& state, RenderSet& set, const DrawContext& context,
                                      uint64_t cascadeIndex)
{
    // The light-space record is the element's place in batch order, not its view record.
    CascadeState& cascade = state.cascades[cascadeIndex];
    recordBatches(set, state.batcher, cascade, isIndirect(set), context, cascade.lightSpace,
                  ViewRecordOrder::BatchOrder, lists);
}

void ShadowCasterProcessor::execute(const DrawContext& context, uint64_t cascadeIndex, const Frustum& frustum)
{
    for (auto& [owner, group] : sets.ownerGroups)
        for (const auto& entry : group)
        {
            SetState& state = *entry.state;
            writeVisibility(*entry.set, state, cascadeIndex, frustum);
            // Non-indirect sets are recorded again on every call; an indirect set is recorded only
            // when it has no recording, and otherwise takes its new instance counts from
            // writeVisibility.
            if (!isIndirect(*entry.set) || !state.cascades[cascadeIndex].recording)
                recordSet(state, *entry.set, context, cascadeIndex);
            gfx::executeRecording(context.pass, state.cascades[cascadeIndex].recording);
        }
}
