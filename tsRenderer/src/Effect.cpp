/*
 * Keeps what the engine knows about a shader program: a shader and entry name per stage, the
 * vertex formats, the descriptor sets with their allocator layout ids, and semantic-to-binding
 * lookups. A stage is addressed by a single bit that stageSlot turns into an array slot.
 * Descriptor sets must be set up with setDescriptorSetLayouts before their sets are allocated or
 * freed, because both calls use the layout id stored there. Destruction is not done directly but
 * handed to the registry.
 */
#include "Effect.h"

#include "ResourceRegistry.h"
#include "app/Logger.h"

#include <algorithm>
#include <bit>

namespace ts
{

namespace
{
// Slot of a single stage bit, or -1.
int stageSlot(uint32_t stage)
{
    // Zero, a value above 32 or one with several bits set is refused, so only 1, 2, 4, 8, 16 and
    // 32 reach a slot.
    if (stage == 0 || stage > 32 || !std::has_single_bit(stage))
        return -1;
    // The slot is the bit's position; for example stage 8 has three trailing zeros and gives slot
    // 3, and 32 gives the last slot, 5.
    return std::countr_zero(stage);
}
} // namespace

Effect::Effect(ResourceRegistry* registry_) : registry(registry_) {}

void Effect::queueDestroy()
{
    registry->queueDestroy(this);
}

void Effect::setShader(uint32_t stage, Shader* shader, const char* entryName)
{
    const int slot = stageSlot(stage);
    if (slot < 0)
    {
        Logger::instance().log(LogLevel::FatalError, 2048,
                               "Invalid shaderstage specified for setShader %s:%d", "tsRenderer/src/Effect",
                               156);
        return;
    }
    // The shader pointer replaces whatever the slot held before.
    stages[slot].shader = shader;
    if (entryName)
        stages[slot].entryName = entryName;
}

Shader* Effect::getShader(uint32_t stage) const
{
    const int slot = stageSlot(stage);
    if (slot < 0)
    {
        Logger::instance().log(LogLevel::FatalError, 2048,
                               "Invalid shaderstage specified for getShader %s:%d", "tsRenderer/src/Effect",
                               36);
        return nullptr;
    }
    return stages[slot].shader;
}

const std::string& Effect::getEntryName(uint32_t stage) const
{
    // A bad stage returns a reference to this one empty string, so callers always get a valid
    // reference, and no error is logged.
    static const std::string none;
    const int slot = stageSlot(stage);
    return slot < 0 ? none : stages[slot].entryName;
}

void Effect::setVertexLayout(const uint32_t* formats, uint64_t count)
{
    // Later calls replace the whole list; the pointer returned by getVertexLayout stays valid only
    // until then.
    vertexLayout.assign(formats, formats + count);
}

void Effect::getVertexLayout(const uint32_t** formats, uint64_t* count) const
{
    *formats = vertexLayout.data();
    *count = vertexLayout.size();
}

void Effect::setDescriptorSetLayouts(uint64_t setCount, const uint64_t* counts,
                                     const gfx::DescriptorBinding* const* bindings)
{
    // Every earlier set is dropped; a set with a zero count keeps no bindings and layout id 0, and
    // its bindings pointer is not read.
    sets.assign(setCount, EffectSet{});
    for (uint64_t s = 0; s < setCount; ++s)
    {
        if (counts[s] == 0)
            continue;
        EffectSet& set = sets[s];
        set.bindings.assign(bindings[s], bindings[s] + counts[s]);
        // Sorting by binding number gives the allocator the bindings in the same order whatever
        // order the caller passed, for example bindings 2 and 0 become 0 and 2.
        std::sort(set.bindings.begin(), set.bindings.end(),
                  [](const gfx::DescriptorBinding& a, const gfx::DescriptorBinding& b)
                  { return a.binding < b.binding; });
        set.layoutId = registry->getAllocator().getLayoutId(set.bindings.data(), set.bindings.size());
    }
}

uint32_t Effect::getBindingCount(uint64_t set) const
{
    return set < sets.size() ? static_cast<uint32_t>(sets[set].bindings.size()) : 0;
}

void Effect::getBindings(uint64_t set, const gfx::DescriptorBinding** records, uint64_t* count) const
{
    if (set >= sets.size())
    {
        *records = nullptr;
        *count = 0;
        return;
    }
    *records = sets[set].bindings.data();
    *count = sets[set].bindings.size();
}

uint64_t Effect::getDescriptorSetLayoutId(uint64_t set) const
{
    return set < sets.size() ? sets[set].layoutId : 0;
}

void Effect::allocateDescriptorSets(uint64_t set, gfx::DescriptorSet** out, uint64_t count)
{
    // The set index must be one given to setDescriptorSetLayouts, since the layout id is read from
    // it unchecked.
    registry->getAllocator().allocateSets(sets[set].layoutId, out, count);
}

void Effect::freeDescriptorSets(uint64_t set, gfx::DescriptorSet* const* descriptorSets, uint64_t count)
{
    registry->getAllocator().freeSets(sets[set].layoutId, descriptorSets, count);
}

void Effect::setSemanticBinding(uint32_t semantic, uint64_t set, uint64_t binding)
{
    // A second call for the same semantic overwrites the earlier set and binding.
    semantics[semantic] = SemanticBinding{set, binding};
}

bool Effect::findSemanticBinding(uint32_t semantic, uint64_t* set, uint64_t* binding) const
{
    auto it = semantics.find(semantic);
    // The out parameters are left untouched when the semantic was never bound.
    if (it == semantics.end())
        return false;
    *set = it->second.set;
    *binding = it->second.binding;
    return true;
}

} // namespace ts
