/*
 * Tests the planner that packs render-graph images and buffers into memory blocks, and the
 * free-range helpers it uses. planAliasedMemory takes image requests, one lifetime per image,
 * buffer requests and a granularity. It returns a placement range and a binding offset for each
 * image, an offset for each buffer and a size for each memory type. The lower-level tests work
 * directly on a FreeRangeLists value: takeBestFitRange carves an aligned range out of one type's
 * list and updates that type's high-water mark, and mergeFreeRanges sorts and joins each list.
 */
#include "vulkan/VulkanAliasedMemory.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using vkutil::FreeRange;
using vkutil::MemoryRequest;
using vkutil::unboundedEnd;

constexpr uint64_t MiB = 1ull << 20;
constexpr uint64_t KiB = 1ull << 10;

// One planning scenario. expectedPlacements holds, for each image, the range it occupies in its
// memory type, including any alignment gap in front of it. expectedType0Size is the total that
// memory type 0 must provide.
struct PlacementCase
{
    std::string name;
    std::vector<MemoryRequest> images;
    std::vector<gfx::ResourceLifetime> lifetimes;
    std::vector<MemoryRequest> buffers;
    uint64_t granularity;
    std::vector<FreeRange> expectedPlacements;
    std::vector<uint64_t> expectedBufferOffsets;
    uint64_t expectedType0Size;
};

// Builds a lifetime whose first and last passes are both inclusive, as the cases show: life(0, 1)
// and life(1, 2) conflict, and so do two life(0, 0). keep marks an image whose range is never
// handed back for reuse.
gfx::ResourceLifetime life(uint64_t first, uint64_t last, uint64_t index, bool keep = false)
{
    return gfx::ResourceLifetime{first, last, index, keep};
}

TEST(AliasedMemoryPlacement, PlacesImagesByLifetime)
{
    const MemoryRequest mib{MiB, 64 * KiB, 0};
    // In the first case image 0 lives in passes 0–1 and image 1 in passes 2–3, so image 1 reuses
    // image 0's first MiB. Image 2 lives in passes 1–2, overlaps both, and takes the next MiB,
    // giving 2 MiB in total. When image 0 is kept, image 1 can no longer reuse that range and
    // moves to the third MiB.
    const std::vector<PlacementCase> cases = {
        {"disjoint lifetimes share, overlapping ones do not",
         {mib, mib, mib},
         {life(0, 1, 0), life(2, 3, 1), life(1, 2, 2)},
         {},
         1,
         {{0, MiB}, {0, MiB}, {MiB, 2 * MiB}},
         {},
         2 * MiB},
        {"a kept image's range is never returned",
         {mib, mib, mib},
         {life(0, 1, 0, true), life(2, 3, 1), life(1, 2, 2)},
         {},
         1,
         {{0, MiB}, {2 * MiB, 3 * MiB}, {MiB, 2 * MiB}},
         {},
         3 * MiB},
        {"equal lifetimes never overlap",
         {mib, mib},
         {life(0, 0, 0), life(0, 0, 1)},
         {},
         1,
         {{0, MiB}, {MiB, 2 * MiB}},
         {},
         2 * MiB},
        {"buffers follow the images after granularity padding",
         {{5000, 8, 0}},
         {life(0, 0, 0)},
         {{100, 256, 0}, {10, 64, 0}},
         1024,
         {{0, 5000}},
         {5120, 5248},
         5258},
        {"alignment gap counts in the placement and the binding offset is aligned",
         {{100, 1, 0}, {1000, 512, 0}},
         {life(0, 5, 0), life(0, 5, 1)},
         {},
         1,
         {{0, 100}, {100, 1512}},
         {},
         1512},
        {"memory types are placed independently",
         {{MiB, 1, 0}, {MiB, 1, 3}},
         {life(0, 0, 0), life(0, 0, 1)},
         {},
         1,
         {{0, MiB}, {0, MiB}},
         {},
         MiB},
        {"a graph without images holds the buffers only", {}, {}, {{300, 256, 0}}, 4096, {}, {0}, 300},
    };
    for (const PlacementCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        vkutil::AliasedMemoryPlan plan =
            vkutil::planAliasedMemory(c.images, c.lifetimes, c.buffers, c.granularity);
        EXPECT_EQ(plan.imagePlacements, c.expectedPlacements);
        // In the granularity case the 5000-byte image is padded to 5120, the next multiple of
        // 1024. The 256-aligned buffer starts there and ends at 5220, and the 64-aligned one
        // rounds up to 5248 and ends at 5258.
        EXPECT_EQ(plan.bufferOffsets, c.expectedBufferOffsets);
        EXPECT_EQ(plan.typeSizes[0], c.expectedType0Size);
        // A placement may begin before its image when an alignment gap is counted, as {100, 1512}
        // does for an image bound at 512 (512 + 1000 = 1512). Only the binding offset has to be
        // aligned.
        for (size_t i = 0; i < c.images.size(); ++i)
            EXPECT_EQ(plan.imageOffsets[i] % c.images[i].alignment, 0u);
    }
}

TEST(AliasedMemoryPlacement, BestFitTakesTheTightestQualifyingRange)
{
    struct Case
    {
        std::string name;
        std::vector<FreeRange> list;
        uint64_t size;
        uint64_t alignment;
        FreeRange expectedTaken;
        std::vector<FreeRange> expectedList;
    };
    // In the second case 512..1512 aligns up to 1024, and 1024 + 1000 overruns 1512. The unbounded
    // tail therefore serves at 4096, and its start moves to 5096. In the third case 0..4000 is
    // longer than 5000..6200, so the tighter range wins and 6000..6200 stays free.
    const std::vector<Case> cases = {
        {"aligned start qualifies",
         {{512, 1512}, {4096, unboundedEnd}},
         1000,
         256,
         {512, 1512},
         {{4096, unboundedEnd}}},
        {"the gap makes it too short, so the tail serves",
         {{512, 1512}, {4096, unboundedEnd}},
         1000,
         1024,
         {4096, 5096},
         {{512, 1512}, {5096, unboundedEnd}}},
        {"smallest gap plus length wins, the rest stays free",
         {{0, 4000}, {5000, 6200}, {8000, unboundedEnd}},
         1000,
         8,
         {5000, 6000},
         {{0, 4000}, {6000, 6200}, {8000, unboundedEnd}}},
        {"equal scores: the lowest start",
         {{0, 2000}, {3000, 5000}, {9000, unboundedEnd}},
         100,
         1,
         {0, 100},
         {{100, 2000}, {3000, 5000}, {9000, unboundedEnd}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vkutil::FreeRangeLists lists = vkutil::emptyFreeRangeLists();
        lists[2] = c.list;
        // The marks start at zero; after each call, the one for type 2 must equal the start of
        // that list's unbounded tail.
        vkutil::HighWaterMarks marks{};
        EXPECT_EQ(vkutil::takeBestFitRange(lists, marks, 2, c.size, c.alignment), c.expectedTaken);
        EXPECT_EQ(lists[2], c.expectedList);
        EXPECT_EQ(marks[2], c.expectedList.back().start);
    }
}

TEST(AliasedMemoryPlacement, MergeJoinsTouchingRangesAndTheTail)
{
    vkutil::FreeRangeLists lists = vkutil::emptyFreeRangeLists();
    lists[0] = {{5000, unboundedEnd}, {1000, 3000}, {0, 1000}};
    lists[1] = {{3000, unboundedEnd}, {0, 1000}, {1000, 3000}};
    lists[2] = {{0, 100}, {200, 300}, {400, unboundedEnd}};
    // The lists come in unsorted. List 0 joins 0..1000 with 1000..3000 but keeps the gap before
    // 5000. List 1 touches end to end all the way into its tail and collapses to one range. List 2
    // has gaps everywhere and is left as it is.
    vkutil::mergeFreeRanges(lists);
    EXPECT_EQ(lists[0], (std::vector<FreeRange>{{0, 3000}, {5000, unboundedEnd}}));
    EXPECT_EQ(lists[1], (std::vector<FreeRange>{{0, unboundedEnd}}));
    EXPECT_EQ(lists[2], (std::vector<FreeRange>{{0, 100}, {200, 300}, {400, unboundedEnd}}));
}

} // namespace
