/*
 * Listens to one render set and keeps one vector of element handles per (effect, topology) key,
 * plus each handle's position in its vector, so a removal is a swap with the group's last handle.
 * Any addition or removal clears valid, and getBatches rebuilds the batch list only then. changed
 * stays set until the owner clears it.
 */
#include "RenderSetBatcher.h"

#include "Material.h"
#include "Mesh.h"

RenderSetBatcher::RenderSetBatcher()
{
    listener.added = &RenderSetBatcher::onAdded;
    listener.removed = &RenderSetBatcher::onRemoved;
    listener.user = this;
}

void RenderSetBatcher::attach(RenderSet* target)
{
    target->addListener(&listener);
    set = target;
    // Positions are sized to the set's capacity because every handle is below it. The existing
    // elements are replayed through onAdded, since the listener hears only later changes.
    positions.assign(target->capacity, 0);
    groups.clear();
    for (RenderElement& element : target->elements)
        onAdded(&element, this);
}

void RenderSetBatcher::detach()
{
    if (set)
        set->removeListener(&listener);
}

const RenderBatch* RenderSetBatcher::getBatches(uint64_t* count)
{
    if (!valid)
    {
        batches.clear();
        batches.reserve(groups.size());
        // Each batch points into a group's vector, so a later push that grows that group leaves
        // the pointer dangling. An emptied group stays in the map and gives a batch with count 0.
        for (const auto& [key, handles] : groups)
            batches.push_back(RenderBatch{key.effect, handles.data(), handles.size()});
        valid = true;
    }
    *count = batches.size();
    return batches.data();
}

RenderBatchKey RenderSetBatcher::keyOf(const RenderElement& element)
{
    // The key is the effect's address, so materials that share an effect and a topology share a
    // batch.
    return RenderBatchKey{reinterpret_cast<uint64_t>(element.material->getEffect()),
                          element.mesh->getTopology()};
}

void RenderSetBatcher::onAdded(RenderElement* element, void* user)
{
    auto* self = static_cast<RenderSetBatcher*>(user);
    std::vector<uint64_t>& group = self->groups[keyOf(*element)];
    // E.g. a capacity of 100 reserves 20 handles when a group is first used; below a capacity of 5
    // nothing is reserved.
    if (group.capacity() == 0 && self->set->capacity / 5 > 0)
        group.reserve(self->set->capacity / 5);
    self->positions[element->handle] = group.size();
    group.push_back(element->handle);
    self->valid = false;
    self->changed = true;
}

void RenderSetBatcher::onRemoved(RenderElement* element, void* user)
{
    auto* self = static_cast<RenderSetBatcher*>(user);
    // The element's material and mesh must still give the key it was added under.
    std::vector<uint64_t>& group = self->groups.find(keyOf(*element))->second;
    // E.g. group [4, 7, 9] removing handle 4 at position 0 becomes [9, 7], with positions[9] set
    // to 0.
    const uint64_t last = group.back();
    const uint64_t position = self->positions[element->handle];
    group[position] = last;
    self->positions[last] = position;
    group.pop_back();
    self->valid = false;
    self->changed = true;
}
