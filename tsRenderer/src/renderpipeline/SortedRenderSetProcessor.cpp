/*
 * Draws render sets back to front. Each render set has a SetState in RenderSetGroups: a batcher,
 * per-effect object descriptor sets, cached draw entries and a dirty flag.
 * updateObjectDescriptorSets rebuilds the object sets of changed sets and marks them dirty; it has
 * to run before execute so that the entries pick up current object sets. execute refreshes the
 * entries and recomputes every depth, then records each owner group sorted far to near. Entries
 * are rebuilt only when dirty, but depths are recomputed every frame.
 */
#include "renderpipeline/SortedRenderSetProcessor.h"

#include "Effect.h"
#include "Material.h"
#include "ResourceRegistry.h"
#include "renderpipeline/GraphicsPipelineCache.h"
#include "renderpipeline/RoutineBindingSet.h"

#include <algorithm>

// A negative count is clamped to 0 before the unsigned conversion, so -5 gives capacity 0 instead
// of a huge value.
SortedRenderSetProcessor::SortedRenderSetProcessor(int32_t minDraws)
    : minDrawCapacity(static_cast<uint64_t>(std::max(minDraws, 0)))
{
}

void SortedRenderSetProcessor::addRenderSets(uint64_t count, RenderSet* const* added, ts::ResourceRegistry*)
{
    for (uint64_t i = 0; i < count; ++i)
        sets.add(*added[i]);
}

void SortedRenderSetProcessor::removeRenderSets(uint64_t count, RenderSet* const* removed,
                                                ts::ResourceRegistry*)
{
    // remove gives null for a set that is not held, and then nothing is freed.
    for (uint64_t i = 0; i < count; ++i)
        if (std::unique_ptr<SetState> state = sets.remove(*removed[i]))
            freeObjectSets(state->objectSets);
}

void SortedRenderSetProcessor::updateObjectDescriptorSets(ts::ResourceRegistry* registry)
{
    sets.forEachChanged(
        [&](RenderSet& set, SetState& state, const RenderBatch* batches, uint64_t batchCount)
        {
            makeObjectSets(registry, set, viewIndex, batches, batchCount, state.objectSets);
            // Marking the set dirty makes updateDrawEntries rebuild its entries, which copy
            // object-set pointers out of the map just rebuilt.
            state.dirty = true;
        });
}

void SortedRenderSetProcessor::updateDrawEntries(const float cameraPosition[3], const float forward[3])
{
    for (auto& [owner, group] : sets.ownerGroups)
        for (const auto& entry : group)
        {
            SetState& state = *entry.state;
            RenderSet& set = *entry.set;
            if (state.dirty)
            {
                state.dirty = false;
                // Reserved to the set's element count.
                state.entries.clear();
                state.entries.reserve(set.elements.size());
                uint64_t batchCount = 0;
                const RenderBatch* batches = state.batcher.getBatches(&batchCount);
                for (uint64_t b = 0; b < batchCount; ++b)
                {
                    // A batch's key holds the Effect pointer.
                    auto* effect = reinterpret_cast<ts::Effect*>(batches[b].key);
                    if (!effect) // elements of a material without an effect are never drawn
                        continue;
                    gfx::DescriptorSet* objectSet = state.objectSets[effect];
                    for (uint64_t i = 0; i < batches[b].count; ++i)
                        state.entries.push_back(SortedDrawEntry{0.0f, &set.elementOf(batches[b].handles[i]),
                                                                set.objectRecords, set.viewRecords[viewIndex],
                                                                effect, objectSet, nullptr});
                }
            }
            for (SortedDrawEntry& drawEntry : state.entries)
            {
                const float* centre = drawEntry.element->bounds;
                // The depth is the dot product of (centre minus camera) with forward. For example,
                // camera (0,0,0), forward (0,0,-1) and centre (1,2,-10) give depth 10.
                drawEntry.depth = (centre[0] - cameraPosition[0]) * forward[0] +
                                  (centre[1] - cameraPosition[1]) * forward[1] +
                                  (centre[2] - cameraPosition[2]) * forward[2];
            }
        }
}

void SortedRenderSetProcessor::flush(gfx::CommandList* recording, gfx::GraphicsPipeline* pipeline)
{
    // An empty list is not recorded, but it is cleared either way.
    if (lists.size() > 0)
        lists.record(pipeline, recording);
    lists.clear();
}

void SortedRenderSetProcessor::recordGroups(gfx::CommandList* recording, const DrawContext& context)
{
    // One empty dynamic state is shared by every appended draw.
    static const gfx::DynamicState noDynamicState{};
    for (auto& [owner, group] : sets.ownerGroups)
    {
        // Each owner group is sorted and drawn on its own, so draws of different groups never
        // interleave.
        sortList.clear();
        for (const auto& entry : group)
            for (SortedDrawEntry& drawEntry : entry.state->entries)
                if (isVisibleInView(*drawEntry.element, viewIndex))
                    sortList.push_back(&drawEntry);
        if (sortList.empty())
            continue;
        // The comparison puts the greatest depth first. std::sort is not stable, so entries of
        // equal depth may come out in any order.
        std::sort(sortList.begin(), sortList.end(),
                  [](const SortedDrawEntry* a, const SortedDrawEntry* b) { return a->depth > b->depth; });

        lists.clear();
        lists.reserve(minDrawCapacity);
        const SortedDrawEntry* run = nullptr;
        for (SortedDrawEntry* drawEntry : sortList)
        {
            RoutineEffectBinding* binding =
                chooseBindingSet(context, drawEntry->effect).getEffectBinding(drawEntry->effect);
            // An entry with no binding for its effect, or whose material lacks its set, is skipped
            // without ending the current run.
            if (!binding || !materialHoldsItsSet(*drawEntry->element, *drawEntry->effect))
                continue;
            if (!drawEntry->pipeline)
                drawEntry->pipeline =
                    context.pipelineCache->getPipeline(drawEntry->effect, *binding, *drawEntry->element);
            // A run ends when the pipeline, either record buffer or the object set changes; its
            // draws are flushed before the new one is appended. For example, entries A, A, B flush
            // two draws, and B is flushed after the loop.
            if (run && (run->pipeline != drawEntry->pipeline || run->itemRecords != drawEntry->itemRecords ||
                        run->viewRecords != drawEntry->viewRecords || run->objectSet != drawEntry->objectSet))
                flush(recording, run->pipeline);
            run = drawEntry;
            lists.append(*drawEntry->element, *binding, drawEntry->objectSet, *drawEntry->itemRecords,
                         *drawEntry->viewRecords, &noDynamicState);
        }
        if (run)
            flush(recording, run->pipeline);
    }
}

void SortedRenderSetProcessor::execute(const DrawContext& context, const float cameraPosition[3],
                                       const float forward[3])
{
    // Recording begins, is filled, ends and is executed into the context's pass, in that order.
    gfx::CommandList* recording = gfx::beginRecording(context.pass);
    updateDrawEntries(cameraPosition, forward);
    recordGroups(recording, context);
    gfx::endRecording(context.pass, recording);
    gfx::executeRecording(context.pass, recording);
}
