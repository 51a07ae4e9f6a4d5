#pragma once

// The object sets (descriptor set 1) of a render set, one per effect: the set's item records at
// binding 0 and the view records of one view at binding 1, both dynamic uniform buffers of one record.

#include "RenderSetBatcher.h"

#include <string>
#include <unordered_map>

namespace ts
{
class Effect;
class ResourceRegistry;
} // namespace ts

using ObjectSetMap = std::unordered_map<ts::Effect*, gfx::DescriptorSet*>;

// Why the effect's set 1 cannot be the object set, or its set 2 (the material's, bound without
// offsets) cannot follow it; empty when they fit. A set 1 without bindings takes no object set.
std::string objectSetMismatch(const ts::Effect& effect);
// Makes the object set of every batch's effect that has none yet (and has set-1 bindings that fit).
void makeObjectSets(ts::ResourceRegistry* registry, const RenderSet& set, uint64_t view,
                    const RenderBatch* batches, uint64_t batchCount, ObjectSetMap& objectSets);
// The same with the records of binding 1 given (the shadow maps' light-space records).
void makeObjectSets(ts::ResourceRegistry* registry, const UniformRecordBuffer& items, const UniformRecordBuffer& views,
                    const RenderBatch* batches, uint64_t batchCount, ObjectSetMap& objectSets);
// Gives every object set back to its effect and empties the map.
void freeObjectSets(ObjectSetMap& objectSets);
