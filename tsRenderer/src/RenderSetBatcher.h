#pragma once

#include "RenderSet.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

// The handles of one group of a set: elements drawn with one effect and one topology.
struct RenderBatch
{
    uint64_t key = 0; // the Effect pointer's value
    const uint64_t* handles = nullptr;
    uint64_t count = 0;
};

struct RenderBatchKey
{
    uint64_t effect = 0;
    uint32_t topology = 0;
    bool operator==(const RenderBatchKey& other) const = default;
};

struct RenderBatchKeyHash
{
    size_t operator()(const RenderBatchKey& key) const
    {
        return std::hash<uint64_t>()(key.effect) ^ (std::hash<uint32_t>()(key.topology) << 1);
    }
};

// Groups a set's element handles by (effect, topology) and rebuilds its batch list only after a
// change.
class RenderSetBatcher
{
  public:
    RenderSetBatcher();
    RenderSetBatcher(const RenderSetBatcher&) = delete;
    RenderSetBatcher& operator=(const RenderSetBatcher&) = delete;

    void attach(RenderSet* set);
    void detach();
    // Valid until the next addition to or removal from the set.
    const RenderBatch* getBatches(uint64_t* count);
    void setChanged(bool value) { changed = value; }
    bool isChanged() const { return changed; }

    RenderSetListener listener;

  private:
    static void onAdded(RenderElement* element, void* user);
    static void onRemoved(RenderElement* element, void* user);
    static RenderBatchKey keyOf(const RenderElement& element);

    std::unordered_map<RenderBatchKey, std::vector<uint64_t>, RenderBatchKeyHash> groups;
    std::vector<RenderBatch> batches;
    std::vector<uint64_t> positions; // handle -> position in its group
    RenderSet* set = nullptr;
    bool valid = false;
    bool changed = false;
};
