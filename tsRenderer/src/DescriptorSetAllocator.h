#pragma once

#include "gfx/Gfx.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace ts
{

// The ready sets of one layout. Sets are never destroyed on their own: a released set waits until the
// back end reports that no frame in flight can read it, then it is handed out again.
class DescriptorLayoutPool
{
  public:
    static constexpr uint32_t GrowthStep = 20;

    DescriptorLayoutPool(gfx::Device* device, const gfx::DescriptorBinding* bindings, uint64_t count);
    ~DescriptorLayoutPool();

    DescriptorLayoutPool(const DescriptorLayoutPool&) = delete;
    DescriptorLayoutPool& operator=(const DescriptorLayoutPool&) = delete;

    void allocate(gfx::DescriptorSet** out, uint64_t count);
    void free(gfx::DescriptorSet* const* sets, uint64_t count);
    void grow(uint64_t count);

    gfx::DescriptorSetLayout* getLayout() const { return layout; }
    const std::vector<gfx::DescriptorBinding>& getBindings() const { return bindings; }
    uint64_t getFreeCount() const { return freeSets.size(); }
    uint64_t getReleasedCount() const { return releasedSets.size(); }
    uint64_t getPoolCount() const { return pools.size(); }

  private:
    gfx::DescriptorSetLayout* layout;
    std::vector<gfx::DescriptorBinding> bindings;
    std::vector<gfx::DescriptorPool*> pools;
    std::deque<gfx::DescriptorSet*> freeSets;
    std::deque<gfx::DescriptorSet*> releasedSets;
    gfx::Device* device;
    uint32_t growthStep = GrowthStep;
};

// One layout per distinct binding list, each with its pool of sets. A layout id is the layout's
// pointer value.
class DescriptorSetAllocator
{
  public:
    explicit DescriptorSetAllocator(gfx::Device* device);
    ~DescriptorSetAllocator();

    DescriptorSetAllocator(const DescriptorSetAllocator&) = delete;
    DescriptorSetAllocator& operator=(const DescriptorSetAllocator&) = delete;

    // The records come sorted by binding number.
    uint64_t getLayoutId(const gfx::DescriptorBinding* bindings, uint64_t count);
    void allocateSets(uint64_t layoutId, gfx::DescriptorSet** out, uint64_t count);
    void freeSets(uint64_t layoutId, gfx::DescriptorSet* const* sets, uint64_t count);
    // Makes sure count sets are ready without reclaiming released ones.
    void reserveSets(uint64_t layoutId, uint64_t count);

    DescriptorLayoutPool* getLayoutPool(uint64_t layoutId) const;

  private:
    std::unordered_map<uint64_t, std::vector<uint64_t>> byHash;
    std::unordered_map<uint64_t, DescriptorLayoutPool*> byId;
    gfx::Device* device;
    // Creation order, so that destruction is repeatable.
    std::vector<DescriptorLayoutPool*> ordered;
};

} // namespace ts
