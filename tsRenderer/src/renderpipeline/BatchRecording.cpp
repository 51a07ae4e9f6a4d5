/*
 * Records a render set's batches into command lists of the context's pass, and keeps all-frames
 * recordings alive past their replacement. recordBatches walks the batcher's batches with a
 * running record index, base. Base advances by every batch's count, whether the batch is drawn or
 * skipped, so the visibility words and the indirect buffer's slots stay aligned with batch order.
 * RetiredRecordings is a queue of recordings stamped with the frame they were retired in, freed
 * from its front once they are old enough.
 */
#include "renderpipeline/BatchRecording.h"

#include "Effect.h"
#include "Material.h"
#include "renderpipeline/GraphicsPipelineCache.h"
#include "renderpipeline/RoutineBindingSet.h"

void recordBatches(RenderSet& set, RenderSetBatcher& batcher, BatchRecordingState& state, bool indirect,
                   const DrawContext& context, const UniformRecordBuffer& views, ViewRecordOrder viewOrder,
                   DrawCallLists& lists)
{
    // An indirect recording is begun for all frames because it is kept and re-executed until the
    // set changes; a direct one is begun anew each time this runs.
    state.recording =
        indirect ? gfx::beginRecordingAllFrames(context.pass) : gfx::beginRecording(context.pass);
    const UniformRecordBuffer& items = *set.objectRecords;
    uint64_t batchCount = 0;
    const RenderBatch* batches = batcher.getBatches(&batchCount);
    uint64_t base = 0;
    for (uint64_t b = 0; b < batchCount; ++b)
    {
        const RenderBatch& batch = batches[b];
        auto* effect = reinterpret_cast<ts::Effect*>(batch.key);
        if (!effect) // elements of a material without an effect are never drawn
        {
            base += batch.count;
            continue;
        }
        // The context may substitute another effect for drawing; the batch key's own effect still
        // picks the object set and decides whether an element holds its set.
        ts::Effect* drawn = context.drawnEffect ? context.drawnEffect(effect) : effect;
        RoutineEffectBinding* binding = chooseBindingSet(context, drawn).getEffectBinding(drawn);
        if (!binding) // an effect that does not fit the routine's bindings
        {
            base += batch.count;
            continue;
        }
        // An indirect batch draws its records in order, so an element that cannot be drawn leaves the
        // whole batch out.
        const auto holdsItsSet = [&](uint64_t i)
        { return materialHoldsItsSet(set.elementOf(batch.handles[i]), *effect); };
        bool everyHoldsItsSet = true;
        // Only checked when indirect; a direct batch instead drops failing elements one by one in
        // the append loop below.
        for (uint64_t i = 0; indirect && i < batch.count; ++i)
            everyHoldsItsSet = everyHoldsItsSet && holdsItsSet(i);
        if (!everyHoldsItsSet)
        {
            base += batch.count;
            continue;
        }
        auto objectSet = state.objectSets.find(effect);
        gfx::DescriptorSet* object = objectSet == state.objectSets.end() ? nullptr : objectSet->second;
        lists.clear();
        lists.reserve(batch.count);
        for (uint64_t i = 0; i < batch.count; ++i)
        {
            // Direct batches drop elements whose visibility word is 0; indirect ones append every
            // element, and the instance counts written each frame decide what shows.
            if (!indirect && (state.visibility[base + i] == 0 || !holdsItsSet(i)))
                continue;
            const RenderElement& element = set.elementOf(batch.handles[i]);
            lists.append(element, *binding, object, items, views,
                         static_cast<const gfx::DynamicState*>(element.material->getParameters()));
            // In batch order the dynamic offset just appended is replaced by the record at base +
            // i: with a stride of 256, the third element of a batch starting at 10 reads offset 12
            // * 256 = 3072.
            if (object && viewOrder == ViewRecordOrder::BatchOrder)
                lists.dynamicOffsets.back() = static_cast<uint32_t>((base + i) * views.stride);
        }
        if (lists.size() > 0)
        {
            // The pipeline comes from the batch's first element, so every element of the batch
            // draws with it.
            gfx::GraphicsPipeline* pipeline =
                context.pipelineCache->getPipeline(drawn, *binding, set.elementOf(batch.handles[0]));
            if (indirect)
                lists.recordIndirect(pipeline, state.recording, state.indirectBuffer, base);
            else
                lists.record(pipeline, state.recording);
        }
        base += batch.count;
    }
    gfx::endRecording(context.pass, state.recording);
}

void RetiredRecordings::retire(gfx::GraphicsPass* pass, gfx::CommandList*& recording,
                               std::function<void()> alsoFree)
{
    // A null recording without a callback leaves nothing to free and is not queued; the caller's
    // pointer is nulled either way, so it cannot be retired twice.
    if (recording || alsoFree)
        entries.push_back(Entry{pass, recording, std::move(alsoFree), frameCounter});
    recording = nullptr;
}

void RetiredRecordings::free(Entry& entry)
{
    if (entry.recording)
        gfx::freeRecording(entry.pass, entry.recording);
    if (entry.alsoFree)
        entry.alsoFree();
}

void RetiredRecordings::freeOldAndCountFrame()
{
    // Entries are pushed with a frame that never decreases, so the front is the oldest and
    // stopping at the first young one is enough. With delay 4, an entry retired while the counter
    // was 10 is freed by the call that sees 15.
    while (!entries.empty() && entries.front().frame + delay < frameCounter)
    {
        free(entries.front());
        entries.pop_front();
    }
    ++frameCounter;
}

void RetiredRecordings::freeAll()
{
    // At teardown age is ignored and everything left is freed.
    while (!entries.empty())
    {
        free(entries.front());
        entries.pop_front();
    }
}
