#include "renderpipeline/ObjectDescriptorSets.h"

#include "Effect.h"
#include "ResourceRegistry.h"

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
        auto* effect = reinterpret_cast<ts::Effect*>(batches[b].key);
        if (!effect) // elements of a material without an effect are never drawn
            continue;
        auto it = objectSets.find(effect);
        if (it != objectSets.end() && it->second)
            continue;
        gfx::DescriptorSet* objectSet = nullptr;
        if (effect->getBindingCount(1) > 0)
        {
            effect->allocateDescriptorSets(1, &objectSet, 1);
            const uint64_t offset = 0;
            const uint64_t itemRange = items.recordSize, viewRange = views.recordSize;
            const gfx::DescriptorWrite writes[2] = {
                {&items.buffer, nullptr, nullptr, 1, 0, 0, &offset, &itemRange},
                {&views.buffer, nullptr, nullptr, 1, 1, 0, &offset, &viewRange},
            };
            gfx::updateDescriptorSets(registry->getDevice(), objectSet, 2, writes);
        }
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
