/*
 * Tests DynamicRenderObject's fixed pool of items: acquisition up to capacity, release by moving
 * the last active item into the freed slot, one render set per render-set id, registration across
 * detach and attach, and culling that covers only active items. The fixture gives two materials
 * whose sets appear under ids 3 and 4, one mesh and one identity view. frame() runs the per-frame
 * order: commit pending render-set changes, flush them through the renderer, then update
 * transforms, bounds and visibility for the single view.
 */
#include "DynamicRenderObject.h"

#include "EngineTestSupport.h"
#include "Renderer.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

using enginetest::EngineTest;
using enginetest::identityView;
using enginetest::translation;

class DynamicRenderObjectTest : public EngineTest
{
  protected:
    Renderer renderer{backend.queue(), &registry};
    ts::ResourceRef<ts::Mesh> mesh = makeMesh(0.5f);
    ts::ResourceRef<ts::Material> opaque = makeMaterial(3);
    ts::ResourceRef<ts::Material> ui = makeMaterial(4);
    FrameConstants view = identityView();

    DynamicRenderObject* make(uint64_t capacity)
    {
        DynamicRenderObject* object = renderer.createDynamicRenderObject(capacity);
        // The argument is the view count; attaching with 2 later gives two view records.
        object->attach(1);
        return object;
    }

    // Acquires an item drawn with the given materials at x.
    RenderProxy* acquire(DynamicRenderObject* object, std::vector<ts::ResourceRef<ts::Material>> materials,
                         float x)
    {
        // acquire does not check for null, so callers must stay within the capacity they made.
        RenderProxy* proxy = object->acquireItem();
        proxy->setMesh(mesh);
        proxy->setMaterials(materials);
        proxy->setTransform(translation(x, 0, 0).m);
        proxy->setVisible(true);
        return proxy;
    }

    void frame(DynamicRenderObject* object)
    {
        // Committing only when something is pending leaves frames with just transform changes to
        // update() alone.
        if (object->commitPending)
            object->commitRenderSets();
        renderer.flushRenderSetChanges();
        object->update(&view, 1);
    }
};

TEST_F(DynamicRenderObjectTest, AFullPoolReturnsNull)
{
    DynamicRenderObject* object = make(2);
    EXPECT_EQ(object->getCapacity(), 2u);
    RenderProxy* a = object->acquireItem();
    RenderProxy* b = object->acquireItem();
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(a->itemIndex, 0u);
    EXPECT_EQ(b->itemIndex, 1u);
    // With both slots taken, the pool gives out no third item.
    EXPECT_EQ(object->acquireItem(), nullptr);
}

TEST_F(DynamicRenderObjectTest, ReleasingTheFirstOfThreeMovesTheThirdIntoSlotZero)
{
    DynamicRenderObject* object = make(4);
    RenderProxy* first = acquire(object, {opaque}, 0.1f);
    acquire(object, {opaque}, 0.2f);
    RenderProxy* third = acquire(object, {opaque}, 0.3f);
    frame(object);
    RenderSet* set = object->renderSets.at(3).set;
    ASSERT_EQ(set->elements.size(), 3u);

    // Releasing slot 0 of three moves the last active item (slot 2) into it and parks the released
    // one at slot 2, so active items always occupy the lowest slots.
    object->releaseItem(first);
    EXPECT_EQ(third->itemIndex, 0u);
    EXPECT_EQ(first->itemIndex, 2u);
    EXPECT_EQ(object->activeItems[0], third);
    EXPECT_EQ(object->getActiveCount(), 2u);
    // m[12] is the x translation, so 0.3 shows that the third item's transform came along to slot
    // 0.
    EXPECT_FLOAT_EQ(object->transforms[0].m[12], 0.3f); // the item's data moved with it
    EXPECT_TRUE(object->commitPending);
    frame(object);

    ASSERT_EQ(set->elements.size(), 2u);
    bool thirdSeen = false;
    // Elements point into the object's per-slot arrays by index, so after the move the element for
    // slot 0 must point at slot 0's transform, bounds and visibility.
    for (const RenderElement& e : set->elements)
    {
        EXPECT_NE(e.objectRecordIndex, 2u); // the released item's element is gone
        if (e.objectRecordIndex == 0)
        {
            thirdSeen = true;
            EXPECT_EQ(e.transform, object->transforms[0].m);
            EXPECT_EQ(e.bounds, object->worldBounds[0].data());
            EXPECT_EQ(e.visibility, &object->visibility[0]);
            // The first bound value tracks the item's x position, so 0.3 confirms the bounds were
            // moved too.
            EXPECT_FLOAT_EQ(e.bounds[0], 0.3f);
        }
    }
    EXPECT_TRUE(thirdSeen);
    // The parked slot keeps no registrations and no mesh, so nothing stale is drawn from it.
    EXPECT_TRUE(object->itemRecords[2].registrations.empty());
    EXPECT_EQ(object->itemRecords[2].mesh, nullptr);

    // The released item is acquired again first, at the end of the active items.
    EXPECT_EQ(object->acquireItem(), first);
    EXPECT_EQ(first->itemIndex, 2u);
}

TEST_F(DynamicRenderObjectTest, ReleasingTheLastItemMovesNothing)
{
    DynamicRenderObject* object = make(2);
    RenderProxy* a = acquire(object, {opaque}, 0.1f);
    RenderProxy* b = acquire(object, {opaque, ui}, 0.2f);
    frame(object);
    // b is already last, so no other item moves; its removal empties the set for id 4, which the
    // ui material added.
    object->releaseItem(b);
    EXPECT_EQ(a->itemIndex, 0u);
    EXPECT_EQ(b->itemIndex, 1u);
    frame(object);
    EXPECT_EQ(object->renderSets.at(3).set->elements.size(), 1u);
    EXPECT_TRUE(object->renderSets.at(4).set->elements.empty());
}

TEST_F(DynamicRenderObjectTest, TransformChangeNeedsNoCommitButUpdatesBoundsAndChanged)
{
    DynamicRenderObject* object = make(2);
    RenderProxy* proxy = acquire(object, {opaque}, 0.0f);
    frame(object);
    // The first update marks the new item as changed; the next one clears the flag when nothing
    // moved.
    EXPECT_EQ(object->changed[0], 1u);
    frame(object);
    EXPECT_EQ(object->changed[0], 0u);

    // Two transform changes in one frame leave one dirty entry, and since render-set membership is
    // unchanged no commit is requested.
    proxy->setTransform(translation(0.5f, 0, 0).m);
    proxy->setTransform(translation(0.25f, 0, 0).m);
    EXPECT_FALSE(object->commitPending);
    EXPECT_EQ(object->dirtyItems.size(), 1u);
    // update() alone applies the latest transform, 0.25, and marks the item changed again.
    object->update(&view, 1);
    EXPECT_FLOAT_EQ(object->worldBounds[0][0], 0.25f);
    EXPECT_EQ(object->changed[0], 1u);
    EXPECT_TRUE(object->dirtyItems.empty());
}

TEST_F(DynamicRenderObjectTest, EachRenderSetIdGetsASetOnFirstUse)
{
    DynamicRenderObject* object = make(3);
    acquire(object, {opaque, ui}, 0.0f);
    frame(object);
    ASSERT_EQ(object->renderSets.size(), 2u);
    for (uint64_t id : {3u, 4u})
    {
        const DynamicRenderObject::OwnedSet& owned = object->renderSets.at(id);
        EXPECT_TRUE(owned.registered);
        // Each set is sized to the object's capacity, so one set can hold one element per item.
        EXPECT_EQ(owned.set->capacity, 3u);
        EXPECT_EQ(owned.set->flags, 0u);
        EXPECT_EQ(owned.set->elements.size(), 1u);
    }
}

TEST_F(DynamicRenderObjectTest, MaterialsWithoutAMeshAddNoElementUntilTheMeshArrives)
{
    DynamicRenderObject* object = make(2);
    // Materials alone register nothing; setting the mesh later is what requests the commit that
    // adds the element.
    RenderProxy* proxy = object->acquireItem();
    proxy->setMaterials({opaque});
    frame(object);
    EXPECT_TRUE(object->itemRecords[0].registrations.empty());
    proxy->setMesh(mesh);
    EXPECT_TRUE(object->commitPending);
    frame(object);
    ASSERT_EQ(object->itemRecords[0].registrations.size(), 1u);
    EXPECT_EQ(object->renderSets.at(3).set->elements[0].mesh, mesh.get());
    // The radius-like fourth bound value, 0.5 × √3 ≈ 0.866, is taken from the mesh made with 0.5.
    EXPECT_FLOAT_EQ(object->worldBounds[0][3], 0.5f * std::sqrt(3.0f));
}

TEST_F(DynamicRenderObjectTest, AttachReRegistersOrRebuildsBySameOrNewViewCount)
{
    DynamicRenderObject* object = make(2);
    acquire(object, {opaque}, 0.0f);
    frame(object);
    RenderSet* set = object->renderSets.at(3).set;

    // Detaching with the same view count to come back to keeps the set and only unregisters it;
    // attach(1) then re-registers that same set on commit.
    object->detach();
    EXPECT_FALSE(object->renderSets.at(3).registered);
    object->attach(1);
    EXPECT_TRUE(object->commitPending);
    object->commitRenderSets();
    EXPECT_EQ(object->renderSets.at(3).set, set);
    EXPECT_TRUE(object->renderSets.at(3).registered);
    renderer.flushRenderSetChanges();

    // Flushing between detach and attach(2) applies the unregistration before the view count
    // changes.
    object->detach();
    renderer.flushRenderSetChanges();
    object->attach(2);
    // A different view count drops every set and resizes the view records, and the commit rebuilds
    // the set for id 3 from the items' materials.
    EXPECT_TRUE(object->renderSets.empty());
    EXPECT_EQ(object->uniformBuffers.viewRecords.size(), 2u);
    object->commitRenderSets();
    ASSERT_EQ(object->renderSets.count(3), 1u);
    EXPECT_EQ(object->renderSets.at(3).set->elements.size(), 1u);
    EXPECT_EQ(object->itemRecords[0].registrations.size(), 1u);
}

TEST_F(DynamicRenderObjectTest, AnElementAFullSetRefusesKeepsNoRegistration)
{
    // Two materials of one id on a pool of one item: the set holds one element only.
    DynamicRenderObject* object = make(1);
    // A second material with id 3 asks for a second element in a set whose capacity is one item.
    ts::ResourceRef<ts::Material> again = makeMaterial(3);
    testing::internal::CaptureStdout();
    RenderProxy* proxy = acquire(object, {opaque, again}, 0.0f);
    frame(object);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("already at full capacity"), std::string::npos);
    // The refused element leaves no registration; only the accepted one, with a valid handle, is
    // kept.
    ASSERT_EQ(object->itemRecords[0].registrations.size(), 1u);
    EXPECT_NE(object->itemRecords[0].registrations[0].handle, RenderSet::InvalidHandle);

    // Removal touches only the element that exists.
    object->releaseItem(proxy);
    frame(object);
    EXPECT_TRUE(object->renderSets.at(3).set->elements.empty());
    // Removal frees exactly the one handle that was handed out.
    EXPECT_TRUE(object->renderSets.at(3).set->freeHandles.size() == 1u);
}

TEST_F(DynamicRenderObjectTest, CullingAndRecordsCoverTheActiveItemsOnly)
{
    DynamicRenderObject* object = make(3);
    acquire(object, {opaque}, 0.0f);
    acquire(object, {opaque}, 10.0f);
    frame(object);
    // The two active slots differ only in bit 0, which the item at x = 0 has and the item at x =
    // 10 lacks; the inactive third slot stays 0.
    EXPECT_EQ(object->visibility[0], (1u << 30) | 1u);
    EXPECT_EQ(object->visibility[1], 1u << 30);
    EXPECT_EQ(object->visibility[2], 0u);
    // Records are read from the current frame's slice of the buffer, one stride apart; float 12 of
    // a record is the x translation.
    const uint8_t* records =
        gfxtest::sliceBytes(object->uniformBuffers.objectRecords.buffer, backend.currentFrame());
    const uint32_t stride = object->uniformBuffers.objectRecords.stride;
    float x;
    std::memcpy(&x, records + stride + 12 * sizeof(float), sizeof x);
    EXPECT_FLOAT_EQ(x, 10.0f);
    std::memcpy(&x, records + 2 * stride + 12 * sizeof(float), sizeof x);
    // The inactive third slot's record is never written, so it stays 0.
    EXPECT_FLOAT_EQ(x, 0.0f); // never written
}

} // namespace
