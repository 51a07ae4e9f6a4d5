#pragma once

// The render sets a processor draws, grouped by owner id (ascending), each with the processor's
// state for it. The state pointer is also the user data of the processor's listener slot in the set,
// so two processors of one set hold two slots with a state each.

#include "RenderSetBatcher.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// State has a RenderSetBatcher `batcher` and the u64 fields `groupIndex` and `ownerId`.
template <class State> class RenderSetGroups
{
  public:
    struct Entry
    {
        RenderSet* set;
        uint64_t slot;
        State* state;
    };

    RenderSetGroups() = default;
    RenderSetGroups(const RenderSetGroups&) = delete;
    RenderSetGroups& operator=(const RenderSetGroups&) = delete;
    // States of sets still registered are freed without touching the sets, which may be gone.
    ~RenderSetGroups()
    {
        for (auto& [owner, group] : ownerGroups)
            for (const Entry& entry : group)
                delete entry.state;
    }

    // A new state for the set, its batcher attached, at the end of the owner's group.
    State& add(RenderSet& set)
    {
        const uint64_t slot = set.allocateListenerSlot();
        setSlots[&set] = slot;
        auto* state = new State;
        set.listenerSlots[slot].data = reinterpret_cast<uint64_t>(state);
        state->batcher.attach(&set);
        std::vector<Entry>& group = ownerGroups[set.ownerTag];
        state->groupIndex = group.size();
        state->ownerId = set.ownerTag;
        group.push_back(Entry{&set, slot, state});
        return *state;
    }

    // The set's state, taken out with its batcher detached and its slot freed (the group's last
    // entry takes its place); null for a set never added.
    std::unique_ptr<State> remove(RenderSet& set)
    {
        auto it = setSlots.find(&set);
        if (it == setSlots.end())
            return nullptr;
        const uint64_t slot = it->second;
        setSlots.erase(it);
        std::unique_ptr<State> state(reinterpret_cast<State*>(set.listenerSlots[slot].data));
        state->batcher.detach();
        std::vector<Entry>& group = ownerGroups[state->ownerId];
        const uint64_t index = state->groupIndex;
        group[index] = group.back();
        group[index].state->groupIndex = index;
        group.pop_back();
        set.freeListenerSlot(slot);
        return state;
    }

    // Calls visit(set, state, batches, batch count) for every set whose elements changed since the
    // last call, in group order, then clears its changed flag.
    template <class Visit> void forEachChanged(Visit visit)
    {
        for (auto& [owner, group] : ownerGroups)
            for (const Entry& entry : group)
            {
                if (!entry.state->batcher.isChanged())
                    continue;
                uint64_t batchCount = 0;
                const RenderBatch* batches = entry.state->batcher.getBatches(&batchCount);
                visit(*entry.set, *entry.state, batches, batchCount);
                entry.state->batcher.setChanged(false);
            }
    }

    uint64_t size() const { return setSlots.size(); }

    std::map<uint32_t, std::vector<Entry>> ownerGroups; // an emptied group stays, drawing nothing
    std::unordered_map<RenderSet*, uint64_t> setSlots;
};

// Writes one word per batched element of the set, in batch order and `stride` words apart: 1 where
// shown(element) holds, else 0. The words are an instance-count array or an indirect buffer's counts.
template <class Shown>
void writeBatchVisibility(RenderSet& set, RenderSetBatcher& batcher, uint32_t* words, uint64_t stride,
                          Shown shown)
{
    uint64_t batchCount = 0;
    const RenderBatch* batches = batcher.getBatches(&batchCount);
    uint64_t at = 0;
    for (uint64_t b = 0; b < batchCount; ++b)
        for (uint64_t i = 0; i < batches[b].count; ++i, ++at)
            words[at * stride] = shown(set.elementOf(batches[b].handles[i])) ? 1u : 0u;
}
