/*
 * Tests DescriptorSetAllocator against the recording back end: equal binding lists map to one
 * layout id, each layout pool grows in steps of at least twenty sets, freed sets become usable
 * again only when the back end reports them reusable, and a reserve grows only when too few sets
 * are free. The fixture builds one layout from a two-entry binding list and keeps its id and pool,
 * which the tests read through; allocate is the one path that requests sets.
 */
#include "DescriptorSetAllocator.h"

#include "support/gfx_recording/RecordingBackend.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace ts;

namespace
{

// The fields are, in order, type, stages, count, binding number and a fifth word, as the cases in
// the first test vary them one by one.
const gfx::DescriptorBinding textureAndUniforms[] = {{0, 16, 1, 0, 0}, {3, 1, 1, 1, 0}};

class DescriptorSetAllocatorTest : public testing::Test
{
  protected:
    gfxtest::RecordingBackend backend;
    DescriptorSetAllocator allocator{backend.device()};
    // Members are initialised in declaration order, so the allocator exists before id asks it for
    // a layout, and id before pool looks that layout up.
    uint64_t id = allocator.getLayoutId(textureAndUniforms, 2);
    DescriptorLayoutPool* pool = allocator.getLayoutPool(id);

    std::vector<gfx::DescriptorSet*> allocate(uint64_t count)
    {
        std::vector<gfx::DescriptorSet*> sets(count);
        allocator.allocateSets(id, sets.data(), count);
        return sets;
    }
};

TEST_F(DescriptorSetAllocatorTest, EqualBindingListsShareOneLayout)
{
    const gfx::DescriptorBinding same[] = {{0, 16, 1, 0, 0}, {3, 1, 1, 1, 0}};
    EXPECT_EQ(allocator.getLayoutId(same, 2), id);
    // The layout id equals the address of the pool's layout handle.
    EXPECT_EQ(id, reinterpret_cast<uint64_t>(pool->getLayout()));

    struct Case
    {
        const char* change;
        gfx::DescriptorBinding second;
    };
    const Case different[] = {
        {"type", {4, 1, 1, 1, 0}},
        {"stages", {3, 17, 1, 1, 0}},
        {"count", {3, 1, 2, 1, 0}},
        {"binding number", {3, 1, 1, 2, 0}},
        {"hashed fifth word", {3, 1, 1, 1, 1}},
    };
    std::vector<uint64_t> ids{id};
    for (const Case& c : different)
    {
        const gfx::DescriptorBinding list[] = {textureAndUniforms[0], c.second};
        const uint64_t other = allocator.getLayoutId(list, 2);
        // Each variant must yield an id unlike every id seen so far, including the ones from the
        // earlier variants.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), other), 0) << c.change;
        ids.push_back(other);
    }
    EXPECT_NE(allocator.getLayoutId(textureAndUniforms, 1), id);
    // Seven layouts: the original, the five variants and the one-entry prefix; the equal list made
    // none.
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::DescriptorSetLayout), 7u);
}

TEST_F(DescriptorSetAllocatorTest, PoolsGrowInStepsOfAtLeastTwenty)
{
    const std::vector<gfx::DescriptorSet*> one = allocate(1);
    EXPECT_EQ(pool->getPoolCount(), 1u);
    // The first request creates a pool of twenty: one set given out, nineteen left.
    EXPECT_EQ(pool->getFreeCount(), 19u);

    allocate(16);
    ASSERT_EQ(pool->getFreeCount(), 3u);
    // The 25 requested sets take the 3 still free first; the other 22 come from a new pool sized
    // exactly to them, since 22 is above the minimum of twenty.
    const std::vector<gfx::DescriptorSet*> many = allocate(25);
    EXPECT_EQ(pool->getPoolCount(), 2u);
    EXPECT_EQ(pool->getFreeCount(), 0u);
    // The three older sets come first, then the new pool's, each set once.
    gfx::DescriptorPool* firstPool = one[0]->pool;
    for (size_t i = 0; i < many.size(); ++i)
        EXPECT_EQ(many[i]->pool == firstPool, i < 3) << i;
    EXPECT_EQ(many[3]->pool->capacity, std::vector<uint64_t>{22});
    // Sorting and then unique finds any set handed out twice.
    std::vector<gfx::DescriptorSet*> sorted = many;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
}

TEST_F(DescriptorSetAllocatorTest, ReleasedSetWaitsUntilTheBackEndReportsItReusable)
{
    // Twenty sets use up the first pool exactly, so any further request needs either a recycled
    // set or a new pool.
    const std::vector<gfx::DescriptorSet*> all = allocate(20);
    allocator.freeSets(id, &all[5], 1);
    EXPECT_NE(all[5]->releaseFrame, ~uint64_t{0});

    // Still readable by frames in flight: a request grows the pool instead.
    const std::vector<gfx::DescriptorSet*> next = allocate(1);
    EXPECT_NE(next[0], all[5]);
    EXPECT_EQ(pool->getPoolCount(), 2u);
    EXPECT_EQ(pool->getReleasedCount(), 1u);

    // How many frames this takes depends on the recording back end, so the loop steps until it
    // reports the set reusable.
    while (!gfx::isDescriptorSetReusable(backend.device(), all[5]))
        backend.stepFrame();
    // This request moves the reusable set back to the free list and takes one set: the second
    // pool's 19 free plus the returned set, minus one, leaves 19.
    allocate(1);
    EXPECT_EQ(pool->getReleasedCount(), 0u);
    EXPECT_EQ(pool->getFreeCount(), 19u);
    const std::vector<gfx::DescriptorSet*> rest = allocate(19);
    // The recycled set is handed out last, after the new pool's own free sets, and no third pool
    // is needed.
    EXPECT_EQ(rest.back(), all[5]);
    EXPECT_EQ(pool->getPoolCount(), 2u);
}

TEST_F(DescriptorSetAllocatorTest, ReserveGrowsOnlyWhenTooFewAreFree)
{
    struct Case
    {
        uint64_t freeBefore;
        uint64_t reserve;
        uint64_t freeAfter;
    };
    // Worked cases: 12 free covers a reserve of 10, so nothing grows; 4 free falls short of 10, so
    // the pool grows by the minimum step of 20 to 24; 0 free with 30 reserved grows by exactly 30;
    // 3 free covers 3.
    const Case cases[] = {{12, 10, 12}, {4, 10, 24}, {0, 30, 30}, {3, 3, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.freeBefore << " free, reserve " << c.reserve);
        // Deriving the binding number from the case gives each case its own layout and so its own
        // fresh pool (22, 14, 30 and 6).
        const gfx::DescriptorBinding binding{7, 32, 1, static_cast<uint32_t>(c.freeBefore + c.reserve), 0};
        id = allocator.getLayoutId(&binding, 1);
        pool = allocator.getLayoutPool(id);
        // With nothing free before, no pool is grown, so the reserve alone must create the first
        // one.
        if (c.freeBefore > 0)
            pool->grow(c.freeBefore);
        allocator.reserveSets(id, c.reserve);
        EXPECT_EQ(pool->getFreeCount(), c.freeAfter);
    }
}

} // namespace
