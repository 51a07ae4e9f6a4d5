/*
 * Hands out descriptor sets per binding layout and recycles them. DescriptorSetAllocator maps each
 * distinct binding list to one DescriptorLayoutPool, found by hashing the records and then
 * comparing fields. A pool serves sets from its free queue, first moving in released sets the back
 * end reports reusable, and grows by a new descriptor pool of at least GrowthStep sets when short.
 * Freed sets go to the released queue, never straight to the free one.
 */
#include "DescriptorSetAllocator.h"

#include <algorithm>
#include <xxhash.h>

namespace ts
{

DescriptorLayoutPool::DescriptorLayoutPool(gfx::Device* device_, const gfx::DescriptorBinding* records,
                                           uint64_t count)
    : bindings(records, records + count), device(device_)
{
    // The records are kept so that a later lookup can tell apart binding lists whose hashes
    // collide.
    layout = gfx::createDescriptorSetLayout(device, count, records);
}

DescriptorLayoutPool::~DescriptorLayoutPool()
{
    for (gfx::DescriptorPool* pool : pools)
        gfx::destroyDescriptorPool(device, pool);
    gfx::destroyDescriptorSetLayout(device, layout);
}

void DescriptorLayoutPool::allocate(gfx::DescriptorSet** out, uint64_t count)
{
    // Sets were released in frame order: the first one still in use ends the reclaim.
    while (!releasedSets.empty() && gfx::isDescriptorSetReusable(device, releasedSets.front()))
    {
        freeSets.push_back(releasedSets.front());
        releasedSets.pop_front();
    }
    // Growth is at least growthStep: with 3 free and 5 asked, 20 sets are added and 18 remain
    // after the hand-out.
    if (freeSets.size() < count)
        grow(std::max<uint64_t>(count - freeSets.size(), growthStep));
    for (uint64_t i = 0; i < count; ++i)
    {
        out[i] = freeSets.front();
        freeSets.pop_front();
    }
}

void DescriptorLayoutPool::free(gfx::DescriptorSet* const* sets, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        // The back end is told of the release before the set joins the queue that allocate
        // reclaims from.
        gfx::releaseDescriptorSet(device, sets[i]);
        releasedSets.push_back(sets[i]);
    }
}

void DescriptorLayoutPool::grow(uint64_t count)
{
    // Each growth makes a separate descriptor pool sized for exactly count sets of this layout,
    // all allocated at once.
    gfx::DescriptorPool* pool = gfx::createDescriptorPool(device, 1, &count, &layout);
    pools.push_back(pool);
    std::vector<gfx::DescriptorSet*> sets(count);
    gfx::allocateDescriptorSets(device, pool, layout, count, sets.data());
    freeSets.insert(freeSets.end(), sets.begin(), sets.end());
}

DescriptorSetAllocator::DescriptorSetAllocator(gfx::Device* device_) : device(device_) {}

DescriptorSetAllocator::~DescriptorSetAllocator()
{
    for (DescriptorLayoutPool* pool : ordered)
        delete pool;
}

namespace
{
bool sameBindings(const std::vector<gfx::DescriptorBinding>& known, const gfx::DescriptorBinding* bindings,
                  uint64_t count)
{
    if (known.size() != count)
        return false;
    for (uint64_t i = 0; i < count; ++i)
    {
        const gfx::DescriptorBinding& a = known[i];
        const gfx::DescriptorBinding& b = bindings[i];
        if (a.type != b.type || a.stages != b.stages || a.count != b.count || a.binding != b.binding)
            return false;
    }
    return true;
}
} // namespace

uint64_t DescriptorSetAllocator::getLayoutId(const gfx::DescriptorBinding* bindings, uint64_t count)
{
    // The hash only picks a bucket; sameBindings then compares type, stages, count and binding of
    // each record.
    const uint64_t hash = XXH64(bindings, count * sizeof(gfx::DescriptorBinding), 0);
    std::vector<uint64_t>& candidates = byHash[hash];
    for (uint64_t id : candidates)
    {
        if (sameBindings(byId.at(id)->getBindings(), bindings, count))
            return id;
    }
    auto* pool = new DescriptorLayoutPool(device, bindings, count);
    // The layout pointer serves as the id, so ids are distinct while their pools live.
    const auto id = reinterpret_cast<uint64_t>(pool->getLayout());
    candidates.push_back(id);
    byId[id] = pool;
    ordered.push_back(pool);
    return id;
}

DescriptorLayoutPool* DescriptorSetAllocator::getLayoutPool(uint64_t layoutId) const
{
    auto it = byId.find(layoutId);
    return it == byId.end() ? nullptr : it->second;
}

void DescriptorSetAllocator::allocateSets(uint64_t layoutId, gfx::DescriptorSet** out, uint64_t count)
{
    // at() throws std::out_of_range for an id that getLayoutId never returned.
    byId.at(layoutId)->allocate(out, count);
}

void DescriptorSetAllocator::freeSets(uint64_t layoutId, gfx::DescriptorSet* const* sets, uint64_t count)
{
    byId.at(layoutId)->free(sets, count);
}

void DescriptorSetAllocator::reserveSets(uint64_t layoutId, uint64_t count)
{
    DescriptorLayoutPool* pool = byId.at(layoutId);
    if (pool->getFreeCount() < count)
        pool->grow(std::max<uint64_t>(count - pool->getFreeCount(), DescriptorLayoutPool::GrowthStep));
}

} // namespace ts
