/*
 * Tests RenderSet's handle bookkeeping. Elements stay packed, and a removal moves the last element
 * into the gap. indexTable maps each handle to its element's slot, freed handles are reused,
 * capacity is fixed, and listeners are told of adds and removes. It also tests RenderSetBatcher,
 * which listens to a set and groups element handles into batches by effect and mesh, counts them,
 * and rebuilds the batches only after a change.
 */
#include "RenderSet.h"

#include "EngineTestSupport.h"
#include "RenderSetBatcher.h"

#include <gtest/gtest.h>
#include <set>

namespace
{

using enginetest::EngineTest;

// Adds element k with object-record index k, so that elements can be told apart.
uint64_t addIndexed(RenderSet& set, uint32_t k, ts::Mesh* mesh = nullptr, ts::Material* material = nullptr)
{
    // k is passed as both trailing indices, and only the object-record index is checked.
    return set.add(mesh, material, nullptr, nullptr, nullptr, nullptr, k, k);
}

// Records the handles it is told of, in call order. The user pointer is the log itself.
struct ListenerLog
{
    std::vector<uint64_t> added;
    std::vector<uint64_t> removed;
    static void onAdded(RenderElement* e, void* user)
    {
        static_cast<ListenerLog*>(user)->added.push_back(e->handle);
    }
    static void onRemoved(RenderElement* e, void* user)
    {
        static_cast<ListenerLog*>(user)->removed.push_back(e->handle);
    }
};

TEST(RenderSet, RemovalMovesTheLastElementAndHandlesAreReused)
{
    // The third argument is the capacity, three here.
    RenderSet set(7, 0, 3, nullptr, nullptr, 0);
    for (uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(addIndexed(set, k), k);
    const RenderElement* first = &set.elements[0];

    // Removing handle 0 moves the last element, handle 2, from slot 2 into slot 0, so
    // indexTable[2] becomes 0.
    set.remove(0);
    ASSERT_EQ(set.elements.size(), 2u);
    EXPECT_EQ(set.elements[0].handle, 2u);
    EXPECT_EQ(set.elements[0].objectRecordIndex, 2u);
    EXPECT_EQ(set.indexTable[2], 0u);

    // The freed handle 0 is reused but stored at the end, slot 2, so indexTable[0] is 2.
    EXPECT_EQ(addIndexed(set, 9), 0u); // the freed handle, appended at the end
    EXPECT_EQ(set.indexTable[0], 2u);
    EXPECT_EQ(set.elementOf(0).objectRecordIndex, 9u);
    EXPECT_EQ(&set.elements[0], first); // never reallocated

    set.remove(0); // the last element: removed in place
    EXPECT_EQ(set.elements.size(), 2u);
    EXPECT_EQ(set.elementOf(1).objectRecordIndex, 1u);
    EXPECT_EQ(set.elementOf(2).objectRecordIndex, 2u);
}

// With a capacity of one, the second add logs a fatal error, returns InvalidHandle and calls no
// listener.
TEST(RenderSet, FullSetReturnsTheInvalidHandleAndTellsNoListener)
{
    RenderSet set(1, 0, 1, nullptr, nullptr, 0);
    ListenerLog log;
    RenderSetListener listener{&ListenerLog::onAdded, &ListenerLog::onRemoved, &log};
    set.addListener(&listener);
    EXPECT_EQ(addIndexed(set, 0), 0u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(addIndexed(set, 1), RenderSet::InvalidHandle);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("[FATAL ERROR] Tried to add RenderElement to a renderset that was already at full "
                          "capacity!"),
              std::string::npos);
    EXPECT_EQ(log.added, (std::vector<uint64_t>{0}));
    EXPECT_EQ(set.elements.size(), 1u);
}

// Listener b has no add function, so it is skipped for adds but still told of removals.
TEST(RenderSet, ListenersInOrderAndNullFunctionsSkipped)
{
    RenderSet set(1, 0, 4, nullptr, nullptr, 0);
    ListenerLog full, removalsOnly;
    RenderSetListener a{&ListenerLog::onAdded, &ListenerLog::onRemoved, &full};
    RenderSetListener b{nullptr, &ListenerLog::onRemoved, &removalsOnly};
    set.addListener(&a);
    set.addListener(&b);
    addIndexed(set, 0);
    addIndexed(set, 1);
    set.remove(0);
    EXPECT_EQ(full.added, (std::vector<uint64_t>{0, 1}));
    EXPECT_TRUE(removalsOnly.added.empty());
    EXPECT_EQ(removalsOnly.removed, (std::vector<uint64_t>{0})); // told before the element moves
    set.removeListener(&a);
    set.removeListener(&a); // absent: ignored
    set.remove(1);
    // a was removed before handle 1 went, so it saw only the first removal.
    EXPECT_EQ(full.removed.size(), 1u);
}

TEST(RenderSet, ListenerSlotsReuseTheFirstFreeSlotAndKeepItsData)
{
    RenderSet set(1, 0, 1, nullptr, nullptr, 0);
    // A slot is the lowest free index. Freeing one does not reset its data, and once slots 0 and 1
    // are in use the next is 2.
    EXPECT_EQ(set.allocateListenerSlot(), 0u);
    EXPECT_EQ(set.allocateListenerSlot(), 1u);
    set.listenerSlots[0].data = 42;
    set.freeListenerSlot(0);
    EXPECT_EQ(set.allocateListenerSlot(), 0u);
    EXPECT_EQ(set.listenerSlots[0].data, 42u);
    EXPECT_EQ(set.allocateListenerSlot(), 2u);
}

TEST(RenderSet, BuiltFromElementsHandlesFollowTheirOrder)
{
    RenderElement elements[3];
    for (uint32_t k = 0; k < 3; ++k)
        elements[k].objectRecordIndex = 10 + k;
    // Built from an array, the elements get handles 0, 1, 2 in array order and the capacity equals
    // their count, so the set is already full.
    RenderSet set(5, 0, 3, elements, nullptr, nullptr, 1);
    EXPECT_EQ(set.capacity, 3u);
    for (uint64_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(set.elements[k].handle, k);
        EXPECT_EQ(set.elementOf(k).objectRecordIndex, 10 + k);
    }
    EXPECT_EQ(addIndexed(set, 0), RenderSet::InvalidHandle);
}

class RenderSetBatcherTest : public EngineTest
{
};

// A multiset is used so the checks do not depend on the order of the batches.
std::multiset<uint64_t> batchCounts(RenderSetBatcher& batcher)
{
    uint64_t count = 0;
    const RenderBatch* batches = batcher.getBatches(&count);
    std::multiset<uint64_t> counts;
    for (uint64_t b = 0; b < count; ++b)
        counts.insert(batches[b].count);
    return counts;
}

TEST_F(RenderSetBatcherTest, GroupsByEffectAndTopologyAndKeepsEmptyGroups)
{
    ts::ResourceRef<ts::Effect> effectA = registry.createEffect();
    ts::ResourceRef<ts::Effect> effectB = registry.createEffect();
    ts::ResourceRef<ts::Material> a = makeMaterial(0, effectA.get());
    ts::ResourceRef<ts::Material> b = makeMaterial(0, effectB.get());
    // The two meshes are named for the topologies they are used as here.
    ts::ResourceRef<ts::Mesh> triangles = makeMesh(1.0f, 3);
    ts::ResourceRef<ts::Mesh> lines = makeMesh(1.0f, 1);

    RenderSet set(0, 0, 10, nullptr, nullptr, 0);
    addIndexed(set, 0, triangles.get(), a.get());
    addIndexed(set, 1, triangles.get(), b.get());
    addIndexed(set, 2, triangles.get(), a.get());

    RenderSetBatcher batcher;
    // attach replays the elements already in the set, which gives a batch of 2 for effect A and 1
    // for effect B.
    batcher.attach(&set); // sees the elements already there
    EXPECT_EQ(batchCounts(batcher), (std::multiset<uint64_t>{1, 2}));
    uint64_t count = 0;
    const RenderBatch* batches = batcher.getBatches(&count);
    for (uint64_t i = 0; i < count; ++i)
    {
        // A batch's key is its effect's pointer value. The batch of 2 is effect A's.
        const uint64_t key =
            reinterpret_cast<uint64_t>(batches[i].count == 2 ? effectA.get() : effectB.get());
        EXPECT_EQ(batches[i].key, key);
    }

    const uint64_t lineHandle = addIndexed(set, 3, lines.get(), a.get()); // same effect, other topology
    EXPECT_EQ(batchCounts(batcher), (std::multiset<uint64_t>{1, 1, 2}));

    set.remove(0);
    set.remove(2);
    set.remove(lineHandle);
    // Groups that lose all their elements stay as batches with a count of 0.
    EXPECT_EQ(batchCounts(batcher), (std::multiset<uint64_t>{0, 0, 1}));
    batcher.detach();
}

TEST_F(RenderSetBatcherTest, RemovalKeepsTheOtherHandlesOfTheGroup)
{
    ts::ResourceRef<ts::Effect> effect = registry.createEffect();
    ts::ResourceRef<ts::Material> material = makeMaterial(0, effect.get());
    ts::ResourceRef<ts::Mesh> mesh = makeMesh();
    RenderSet set(0, 0, 4, nullptr, nullptr, 0);
    RenderSetBatcher batcher;
    batcher.attach(&set);
    for (uint32_t k = 0; k < 4; ++k)
        addIndexed(set, k, mesh.get(), material.get());
    set.remove(1);
    set.remove(3);
    uint64_t count = 0;
    const RenderBatch* batches = batcher.getBatches(&count);
    ASSERT_EQ(count, 1u);
    // Handles 0 and 2 must remain, in either order, after their neighbours in the group are
    // removed.
    std::multiset<uint64_t> handles(batches[0].handles, batches[0].handles + batches[0].count);
    EXPECT_EQ(handles, (std::multiset<uint64_t>{0, 2}));
    batcher.detach();
}

TEST_F(RenderSetBatcherTest, BatchesAreRebuiltOnlyAfterAChangeAndChangedStaysUntilCleared)
{
    ts::ResourceRef<ts::Effect> effect = registry.createEffect();
    ts::ResourceRef<ts::Material> material = makeMaterial(0, effect.get());
    ts::ResourceRef<ts::Mesh> mesh = makeMesh();
    RenderSet set(0, 0, 4, nullptr, nullptr, 0);
    RenderSetBatcher batcher;
    batcher.attach(&set);
    addIndexed(set, 0, mesh.get(), material.get());
    uint64_t count = 0;
    const RenderBatch* first = batcher.getBatches(&count);
    const RenderBatch firstCopy = *first;
    // Without a change, getBatches returns the same array and handle pointers.
    EXPECT_EQ(batcher.getBatches(&count), first);
    EXPECT_EQ(first->handles, firstCopy.handles);
    EXPECT_TRUE(batcher.isChanged());
    batcher.getBatches(&count);
    // Reading the batches does not clear the changed flag; only setChanged(false) does, and the
    // next add sets it again.
    EXPECT_TRUE(batcher.isChanged());
    batcher.setChanged(false);
    addIndexed(set, 1, mesh.get(), material.get());
    EXPECT_TRUE(batcher.isChanged());
    batcher.getBatches(&count);
    EXPECT_EQ(batcher.getBatches(&count)->count, 2u);
    batcher.detach();
    // After detach, the batcher keeps its last batches and no longer sees adds.
    addIndexed(set, 2, mesh.get(), material.get()); // no longer listening
    EXPECT_EQ(batcher.getBatches(&count)->count, 2u);
}

} // namespace
