/*
 * Builds descriptor set 1 for each effect in a render set's batches and frees it again.
 * objectSetMismatch checks that the effect's set 1 is two dynamic uniform buffers and that its
 * later sets fit. makeObjectSets caches one set per effect in the map, storing null for an effect
 * that takes none or does not fit. freeObjectSets gives the non-null sets back and clears the map.
 */
#include "renderpipeline/ObjectDescriptorSets.h"

#include "Effect.h"
#include "ResourceRegistry.h"
#include "RoutinePass.h"

std::string objectSetMismatch(const ts::Effect& effect)
{
    // With no set-1 bindings, only sets 2 and 3 are checked.
    if (effect.getBindingCount(1) == 0)
        return laterSetsMismatch(effect, 2, 3);
    // The expected set 1 is two dynamic uniform buffers at bindings 0 and 1; no buffers are given
    // for the check.
    const RoutineUniformBinding records[2] = {{0, nullptr, 0, 0, gfx::DescriptorType::UniformBufferDynamic},
                                              {1, nullptr, 0, 0, gfx::DescriptorType::UniformBufferDynamic}};
    std::string mismatch = setMismatch(effect, 1, records, 2, nullptr, 0);
    // A set-1 mismatch is reported first; the later sets are checked only when set 1 fits.
    return mismatch.empty() ? laterSetsMismatch(effect, 2, 3) : mismatch;
}

void makeObjectSets(ts::ResourceRegistry* registry, const RenderSet& set, uint64_t view,
                    const RenderBatch* batches, uint64_t batchCount, ObjectSetMap& objectSets)
{
    makeObjectSets(registry, *set.objectRecords, *set.viewRecords[view], batches, batchCount, objectSets);
}

void makeObjectSets(ts::ResourceRegistry* registry, const UniformRecordBuffer& items, const UniformRecordBuffer& views,
                    const RenderBatch* batches, uint64_t batchCount, ObjectSetMap& objectSets)
{
    for (uint64_t b = 0; b < batchCount; ++b)
    {
        // The batch key holds the effect pointer.
        auto* effect = reinterpret_cast<ts::Effect*>(batches[b].key);
        if (!effect) // elements of a material without an effect are never drawn
            continue;
        auto it = objectSets.find(effect);
        // An entry holding null is not skipped, so an effect refused earlier is checked again on
        // each call.
        if (it != objectSets.end() && it->second)
            continue;
        gfx::DescriptorSet* objectSet = nullptr;
        // An effect that does not fit is refused when its draws are recorded.
        if (effect->getBindingCount(1) > 0 && objectSetMismatch(*effect).empty())
        {
            effect->allocateDescriptorSets(1, &objectSet, 1);
            const uint64_t offset = 0;
            // Offset 0 and a range of one record each; the dynamic offsets choose the record when
            // the draw binds the set.
            const uint64_t itemRange = items.recordSize, viewRange = views.recordSize;
            const gfx::DescriptorWrite writes[2] = {
                {&items.buffer, nullptr, nullptr, 1, 0, 0, &offset, &itemRange},
                {&views.buffer, nullptr, nullptr, 1, 1, 0, &offset, &viewRange},
            };
            gfx::updateDescriptorSets(registry->getDevice(), objectSet, 2, writes);
        }
        // Null is stored too, for effects without set-1 bindings or with a mismatch.
        objectSets[effect] = objectSet;
    }
}

void freeObjectSets(ObjectSetMap& objectSets)
{
    for (auto& [effect, objectSet] : objectSets)
        if (objectSet)
            effect->freeDescriptorSets(1, &objectSet, 1);
    objectSets.clear();
}
