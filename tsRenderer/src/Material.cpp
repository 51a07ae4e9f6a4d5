/*
 * Keeps a material's descriptor state for one effect. setEffect sizes one MaterialSet slot and one
 * list of MaterialBinding records per descriptor set of the effect, and every later call indexes
 * into those lists, so setEffect must run before any set is read or written. updateDescriptorSet
 * allocates a new set from the effect and writes into it the caller's writes plus every recorded
 * element they leave out. It then swaps the new set in through setDescriptorSet and records the
 * caller's writes. getBindingSlots and findSemanticResources hand out addresses inside the
 * records, so a value stored through them is carried into the next updated set.
 */
#include "Material.h"

#include "ResourceRegistry.h"

#include <algorithm>
#include <cstring>

namespace ts
{

using gfx::DescriptorType::usesBuffers;
using gfx::DescriptorType::usesImageViews;
using gfx::DescriptorType::usesSamplers;

namespace
{
// Position of a binding number in a set's sorted binding list, or the list's size.
uint64_t findBinding(const gfx::DescriptorBinding* records, uint64_t count, uint64_t binding)
{
    // Linear scan, so if a binding number repeats, the first record with that number wins.
    for (uint64_t i = 0; i < count; ++i)
    {
        if (records[i].binding == binding)
            return i;
    }
    return count;
}
} // namespace

Material::Material(ResourceRegistry* registry_) : registry(registry_) {}

Material::~Material()
{
    // The effect member is still alive here, because members are destroyed after the body runs,
    // and the owned sets go back to that effect.
    releaseSets();
}

void Material::queueDestroy()
{
    registry->queueDestroy(this);
}

void Material::releaseSets()
{
    for (MaterialSet& slot : sets)
    {
        // Borrowed sets belong to another owner and are only forgotten; owned sets return to the
        // effect whose pools they came from.
        if (slot.set && !slot.borrowed)
            effect->freeDescriptorSets(slot.setIndex, &slot.set, 1);
        slot.set = nullptr;
    }
}

void Material::setEffect(Effect* newEffect)
{
    // The new effect is held before the old sets are released, and effect is reassigned only
    // afterwards, because releaseSets frees through whatever effect still names.
    ResourceRef<Effect> keep(newEffect);
    releaseSets();
    effect = std::move(keep);
    // Old records are discarded whole; resources written for the previous effect are not carried
    // over to the new one.
    sets.clear();
    bound.clear();
    if (!effect)
        return;

    const uint64_t setCount = effect->getDescriptorSetCount();
    sets.resize(setCount);
    bound.resize(setCount);
    // Record b of set s mirrors binding record b from getBindings; appendRecordedWrites and
    // getBindingSlots rely on this parallel order.
    for (uint64_t s = 0; s < setCount; ++s)
    {
        sets[s].setIndex = s;
        const gfx::DescriptorBinding* records = nullptr;
        uint64_t recordCount = 0;
        effect->getBindings(s, &records, &recordCount);
        for (uint64_t b = 0; b < recordCount; ++b)
        {
            const gfx::DescriptorBinding& record = records[b];
            MaterialBinding binding;
            binding.binding = record.binding;
            binding.count = record.count;
            // A type that uses several kinds gets every matching list, each with count null
            // entries, so an element index is valid in every list the type uses.
            if (usesBuffers(record.type))
            {
                binding.buffers.assign(record.count, nullptr);
                binding.offsets.assign(record.count, 0);
                binding.ranges.assign(record.count, 0);
            }
            if (usesSamplers(record.type))
                binding.samplers.assign(record.count, nullptr);
            if (usesImageViews(record.type))
                binding.imageViews.assign(record.count, nullptr);
            bound[s].push_back(std::move(binding));
        }
    }
}

void Material::setParameters(const void* block)
{
    // Copies exactly ParameterSize (96) bytes, so block must hold at least that many.
    std::memcpy(parameters, block, ParameterSize);
}

gfx::DescriptorSet* Material::getDescriptorSet(uint64_t set) const
{
    // An out-of-range set index gives null, as does a slot not yet written.
    return set < sets.size() ? sets[set].set : nullptr;
}

void Material::setDescriptorSet(uint64_t set, gfx::DescriptorSet* descriptorSet, bool borrowed)
{
    // set must be below the number of slots setEffect made.
    MaterialSet& slot = sets[set];
    // The previous set is freed before the slot is overwritten, unless it was borrowed.
    if (slot.set && !slot.borrowed)
        effect->freeDescriptorSets(set, &slot.set, 1);
    slot = MaterialSet{descriptorSet, set, borrowed};
}

void Material::appendRecordedWrites(uint64_t set, const gfx::DescriptorWrite* writes, uint64_t count,
                                    std::vector<gfx::DescriptorWrite>& out)
{
    const gfx::DescriptorBinding* records = nullptr;
    uint64_t recordCount = 0;
    effect->getBindings(set, &records, &recordCount);
    for (uint64_t b = 0; b < recordCount; ++b)
    {
        MaterialBinding& binding = bound[set][b];
        const uint32_t type = records[b].type;
        // The element count is the longest list the binding uses, e.g. 3 for a buffer binding of
        // count 3; unused lists are empty and add nothing.
        const uint64_t elements =
            std::max({binding.buffers.size(), binding.samplers.size(), binding.imageViews.size()});
        for (uint64_t e = 0; e < elements; ++e)
        {
            // Elements the caller's writes cover are skipped. For a binding of count 4 and a write
            // with firstElement 1 and count 2, elements 1 and 2 come from the caller and elements
            // 0 and 3 from the record.
            const bool written = std::any_of(writes, writes + count,
                                             [&](const gfx::DescriptorWrite& w) {
                                                 return w.binding == binding.binding && e >= w.firstElement &&
                                                        e < w.firstElement + w.count;
                                             });
            if (written)
                continue;
            // An element never written still holds null in some list its type uses, and it is left
            // out rather than written with null resources.
            const bool known = (!usesBuffers(type) || binding.buffers[e]) &&
                               (!usesSamplers(type) || binding.samplers[e]) &&
                               (!usesImageViews(type) || binding.imageViews[e]);
            if (!known)
                continue;
            gfx::DescriptorWrite write{};
            write.count = 1;
            write.binding = binding.binding;
            write.firstElement = e;
            if (usesBuffers(type))
            {
                // The write points into the record's own vectors, so bound must not change size
                // until the device update that reads these pointers has run.
                write.buffers = &binding.buffers[e];
                write.offsets = &binding.offsets[e];
                write.ranges = &binding.ranges[e];
            }
            if (usesSamplers(type))
                write.samplers = &binding.samplers[e];
            if (usesImageViews(type))
                write.imageViews = &binding.imageViews[e];
            out.push_back(write);
        }
    }
}

void Material::record(uint64_t set, const gfx::DescriptorWrite& write)
{
    // Only the first record with a matching binding number is updated; a write for an unknown
    // binding changes nothing.
    for (MaterialBinding& binding : bound[set])
    {
        if (binding.binding != write.binding)
            continue;
        for (uint64_t i = 0; i < write.count; ++i)
        {
            const uint64_t e = write.firstElement + i;
            // Elements beyond the record's list are ignored, so an over-long write records only
            // what fits.
            if (write.buffers && e < binding.buffers.size())
            {
                binding.buffers[e] = write.buffers[i];
                // A missing offsets array records offset 0, while a missing ranges array leaves
                // the previous range in place.
                binding.offsets[e] = write.offsets ? write.offsets[i] : 0;
                if (write.ranges)
                    binding.ranges[e] = write.ranges[i];
            }
            if (write.samplers && e < binding.samplers.size())
                binding.samplers[e] = write.samplers[i];
            if (write.imageViews && e < binding.imageViews.size())
                binding.imageViews[e] = write.imageViews[i];
        }
        return;
    }
}

void Material::updateDescriptorSet(uint64_t set, const gfx::DescriptorWrite* writes, uint64_t count)
{
    gfx::DescriptorSet* fresh = nullptr;
    // The new set is allocated before the old one is touched; the old one is freed only in
    // setDescriptorSet below.
    effect->allocateDescriptorSets(set, &fresh, 1);

    // A recycled set still holds whatever its last user wrote: what this call leaves out comes from
    // the material's own record.
    std::vector<gfx::DescriptorWrite> all(writes, writes + count);
    // Recorded elements are appended after the caller's writes, and only for elements those writes
    // leave out.
    appendRecordedWrites(set, writes, count, all);
    gfx::updateDescriptorSets(registry->getDevice(), fresh, all.size(), all.data());

    setDescriptorSet(set, fresh, false);
    // The record is updated after the device write; the appended writes already skipped the
    // elements these calls change.
    for (uint64_t i = 0; i < count; ++i)
        record(set, writes[i]);
}

void Material::getBindingSlots(uint64_t set, uint64_t binding, uint64_t element, gfx::ImageView*** viewSlot,
                               gfx::Sampler*** samplerSlot)
{
    *viewSlot = nullptr;
    *samplerSlot = nullptr;
    // Both out-params were nulled first, so every early return reports no slots.
    if (!effect || set >= bound.size())
        return;
    const gfx::DescriptorBinding* records = nullptr;
    uint64_t recordCount = 0;
    effect->getBindings(set, &records, &recordCount);
    // position also indexes bound[set], which holds while records and bound share their order.
    const uint64_t position = findBinding(records, recordCount, binding);
    if (position >= recordCount || position >= bound[set].size())
        return;
    const gfx::DescriptorBinding& record = records[position];
    // Buffer-only bindings, and elements at or past the binding's count, yield no slots.
    if (record.count <= element || !(usesSamplers(record.type) || usesImageViews(record.type)))
        return;
    MaterialBinding& recorded = bound[set][position];
    if (usesImageViews(record.type))
        *viewSlot = &recorded.imageViews[element];
    if (usesSamplers(record.type))
        *samplerSlot = &recorded.samplers[element];
}

void Material::findSemanticResources(uint32_t semantic, uint64_t element, gfx::ImageView*** viewSlot,
                                     gfx::Sampler*** samplerSlot)
{
    uint64_t set = 0;
    uint64_t binding = 0;
    // Falls back to null slots when there is no effect or the effect has no binding for the
    // semantic.
    if (!effect || !effect->findSemanticBinding(semantic, &set, &binding))
    {
        *viewSlot = nullptr;
        *samplerSlot = nullptr;
        return;
    }
    getBindingSlots(set, binding, element, viewSlot, samplerSlot);
}

} // namespace ts
