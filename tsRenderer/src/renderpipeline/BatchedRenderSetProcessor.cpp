/*
 * Keeps per-set, per-target draw state for a routine and drives the shared batch recording every
 * frame. Sets are added and removed on the main thread, each getting one recording state per
 * target. updateObjectDescriptorSets refreshes the object sets of changed sets, retires their
 * indirect recordings and counts the frame for the retired queue. execute then writes visibility
 * and records or re-executes every set, owner group by owner group. Targets must be set before
 * sets are added, because each set's states are sized to the target list as it stands at that
 * moment.
 */
#include "renderpipeline/BatchedRenderSetProcessor.h"

#include "ResourceRegistry.h"

#include <algorithm>
#include <utility>

// A negative minimum draw capacity is clamped to zero.
BatchedRenderSetProcessor::BatchedRenderSetProcessor(int32_t minDraws, bool indirect)
    : minDrawCapacity(static_cast<uint64_t>(std::max(minDraws, 0))), allowIndirect(indirect)
{
}

// Replaces every target, the default one of view 0 included.
void BatchedRenderSetProcessor::setTargets(
    const std::vector<std::pair<gfx::GraphicsPass*, uint64_t>>& passAndView)
{
    targets.clear();
    for (const auto& [pass, view] : passAndView)
        targets.push_back(Target{pass, view});
}

void BatchedRenderSetProcessor::addRenderSets(uint64_t count, RenderSet* const* added,
                                              ts::ResourceRegistry* registry)
{
    // Kept for execute, which writes visibility through it.
    device = registry->getDevice();
    uint64_t largest = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        RenderSet& set = *added[i];
        SetState& state = sets.add(set);
        state.targets.resize(targets.size());
        for (TargetState& target : state.targets)
        {
            // An indirect set gets an indirect draw buffer with one slot per element of its
            // capacity; a direct one gets a zeroed visibility word per element.
            if (isIndirect(set))
                target.indirectBuffer = gfx::createIndirectDrawBuffer(device, set.capacity);
            else
                target.visibility.assign(set.capacity, 0);
        }
        largest = std::max(largest, set.capacity);
    }
    // One draw-list buffer serves all sets, reserved for the larger of the biggest set seen and
    // the minimum capacity.
    lists.reserve(std::max(minDrawCapacity, largest));
}

void BatchedRenderSetProcessor::releaseTargetState(RenderSet& set, SetState& state,
                                                   ts::ResourceRegistry* registry)
{
    // Set target states are indexed in step with the processor's targets, which give the pass each
    // recording belongs to.
    for (size_t t = 0; t < state.targets.size(); ++t)
    {
        TargetState& target = state.targets[t];
        freeObjectSets(target.objectSets);
        // A direct set's recording and visibility need nothing beyond freeing its object sets.
        if (!isIndirect(set))
            continue;
        // A frame in flight may still run the recording, drawing from the indirect buffer: both go
        // once no frame can, as a replaced recording does.
        gfx::Device* gfxDevice = registry->getDevice();
        // The buffer pointer is taken out of the state so that only the deferred callback destroys
        // it; device and buffer are captured by value because the state is destroyed with the
        // removed set.
        gfx::IndirectDrawBuffer* indirectBuffer = std::exchange(target.indirectBuffer, nullptr);
        retired.retire(targets[t].pass, target.recording,
                       [gfxDevice, indirectBuffer]
                       { gfx::destroyIndirectDrawBuffer(gfxDevice, indirectBuffer); });
    }
}

void BatchedRenderSetProcessor::removeRenderSets(uint64_t count, RenderSet* const* removed,
                                                 ts::ResourceRegistry* registry)
{
    // A set this processor does not hold gives a null state and is skipped.
    for (uint64_t i = 0; i < count; ++i)
        if (std::unique_ptr<SetState> state = sets.remove(*removed[i]))
            releaseTargetState(*removed[i], *state, registry);
}

void BatchedRenderSetProcessor::updateObjectDescriptorSets(ts::ResourceRegistry* registry)
{
    sets.forEachChanged(
        [&](RenderSet& set, SetState& state, const RenderBatch* batches, uint64_t batchCount)
        {
            for (size_t t = 0; t < state.targets.size(); ++t)
            {
                TargetState& target = state.targets[t];
                // Each target builds object sets against its own view's records.
                makeObjectSets(registry, set, targets[t].viewIndex, batches, batchCount, target.objectSets);
                // An indirect set whose elements changed is recorded again; the old recording may
                // still run in a frame in flight.
                if (target.recording && isIndirect(set))
                    retired.retire(targets[t].pass, target.recording);
            }
        });
    // Called once per frame, so the retired recordings' age is counted in frames.
    retired.freeOldAndCountFrame();
}

void BatchedRenderSetProcessor::writeVisibility(RenderSet& set, SetState& state, uint64_t target,
                                                gfx::Device* gfxDevice)
{
    const uint64_t view = targets[target].viewIndex;
    writeRecordingVisibility(set, state.batcher, state.targets[target], isIndirect(set), gfxDevice,
                             [&](const RenderElement& element) {
                                 // With visibleInEveryView, only the element's visible bit is
                                 // tested and its view bits are ignored.
                                 return visibleInEveryView ? (*element.visibility & 0x40000000u) != 0
                                                           : isVisibleInView(element, view);
                             });
}

void BatchedRenderSetProcessor::recordSet(SetState& state, RenderSet& set, const DrawContext& context,
                                          uint64_t target)
{
    recordBatches(set, state.batcher, state.targets[target], isIndirect(set), context,
                  *set.viewRecords[targets[target].viewIndex], ViewRecordOrder::ViewRecordIndex, lists);
}

void BatchedRenderSetProcessor::execute(const DrawContext& context, uint64_t target)
{
    for (auto& [owner, group] : sets.ownerGroups)
        for (const auto& entry : group)
        {
            SetState& state = *entry.state;
            writeVisibility(*entry.set, state, target, device);
            // Direct sets are recorded every frame; an indirect set is recorded only when it has
            // no recording, that is, the first time or after its elements changed.
            if (!isIndirect(*entry.set) || !state.targets[target].recording)
                recordSet(state, *entry.set, context, target);
            // The recording runs every frame, whether it was just made or kept from an earlier
            // frame.
            gfx::executeRecording(context.pass, state.targets[target].recording);
        }
}
