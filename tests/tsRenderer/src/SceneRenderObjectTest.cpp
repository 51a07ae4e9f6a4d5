/*
 * Tests SceneRenderObject directly, without a frame. attach builds render sets and points each
 * element at the object's per-item arrays; update applies queued transforms, recomputes world
 * bounds, culls against each view and writes uniform records. The fixture's make gives n items the
 * mesh, a material list and visibility, with two optional flags passed to createSceneRenderObject;
 * setOf finds a set by id. Tests read the object's public arrays and the recording backend's
 * buffer slices.
 */
#include "SceneRenderObject.h"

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

// Bit set in an item's visibility word by setVisible, separate from the low bits culling writes
// per view (bit 0 for view 0, bit 1 for view 1).
constexpr uint32_t kVisible = 1u << 30;

class SceneRenderObjectTest : public EngineTest
{
  protected:
    Renderer renderer{backend.queue(), &registry};
    ts::ResourceRef<ts::Mesh> mesh = makeMesh(0.5f);
    ts::ResourceRef<ts::Material> opaque = makeMaterial(3);
    // Same id as opaque, to show that distinct materials of one id share a set.
    ts::ResourceRef<ts::Material> opaque2 = makeMaterial(3);
    ts::ResourceRef<ts::Material> shadow = makeMaterial(8);

    // n items with the mesh, the given materials, identity transforms and visible.
    SceneRenderObject* make(uint64_t n, std::vector<ts::ResourceRef<ts::Material>> materials,
                            bool first = false, bool second = false)
    {
        SceneRenderObject* object = renderer.createSceneRenderObject(n, first, second);
        for (uint64_t i = 0; i < n; ++i)
        {
            object->getProxies()[i].setMesh(mesh);
            object->getProxies()[i].setMaterials(materials);
            object->getProxies()[i].setVisible(true);
        }
        return object;
    }

    RenderSet* setOf(SceneRenderObject* object, uint64_t id)
    {
        for (RenderSet* set : object->renderSets)
            if (set->id == id)
                return set;
        return nullptr;
    }
};

// attach with a view count of 0 builds nothing but leaves a commit pending. attach with 1 builds
// one set per id, with one element per item pointing into the object's arrays at that item's
// index.
TEST_F(SceneRenderObjectTest, SetsAreBuiltAtTheFirstAttachWithANewViewCount)
{
    SceneRenderObject* object = make(2, {opaque, shadow});
    object->attach(0);
    EXPECT_TRUE(object->renderSets.empty());
    EXPECT_TRUE(object->commitPending);

    object->attach(1);
    ASSERT_EQ(object->renderSets.size(), 2u);
    RenderSet* set = setOf(object, 3);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->elements.size(), 2u);
    EXPECT_EQ(set->capacity, 2u);
    // With both object flags off the set's flags are 1.
    EXPECT_EQ(set->flags, 1u);
    for (uint64_t i = 0; i < 2; ++i)
    {
        const RenderElement& e = set->elementOf(i);
        EXPECT_EQ(e.transform, object->transforms[i].m);
        EXPECT_EQ(e.bounds, object->worldBounds[i].data());
        EXPECT_EQ(e.visibility, &object->visibility[i]);
        EXPECT_EQ(e.changed, &object->changed[i]);
        EXPECT_EQ(e.objectRecordIndex, i);
        EXPECT_EQ(e.viewRecordIndex, i);
        EXPECT_EQ(e.mesh, mesh.get());
        EXPECT_EQ(e.material, opaque.get());
    }
    EXPECT_FLOAT_EQ(object->localBounds[0][3], 0.5f);
    EXPECT_EQ(set->objectRecords, &object->uniformBuffers.objectRecords);
    EXPECT_EQ(set->viewRecords[0], object->uniformBuffers.viewRecords[0]);

    // The same view count keeps the sets; the next commit registers them again.
    object->commitRenderSets();
    EXPECT_FALSE(object->commitPending);
    object->detach();
    object->attach(1);
    EXPECT_EQ(setOf(object, 3), set);
    EXPECT_TRUE(object->commitPending);
    // The flush consumes the commit left pending by the re-attach.
    renderer.flushRenderSetChanges();
}

// Flags add 4 for the first object flag and 2 for the second to the base 1: both give 7, the first
// alone 5.
TEST_F(SceneRenderObjectTest, MaterialsOfOneIdShareASetAndFlagsFollowTheObjectFlags)
{
    SceneRenderObject* object = make(1, {opaque, opaque2, shadow}, true, true);
    object->attach(1);
    ASSERT_EQ(object->renderSets.size(), 2u);
    EXPECT_EQ(setOf(object, 3)->elements.size(), 2u);
    EXPECT_EQ(setOf(object, 8)->elements.size(), 1u);
    EXPECT_EQ(setOf(object, 3)->flags, 7u);

    SceneRenderObject* indirect = make(1, {opaque}, true, false);
    indirect->attach(1);
    EXPECT_EQ(indirect->renderSets[0]->flags, 5u);
    // An object with no materials builds no set.
    SceneRenderObject* bare = make(1, {});
    bare->attach(1);
    EXPECT_TRUE(bare->renderSets.empty());

    // An item whose mesh is missing (a package that failed to load one) adds no element.
    SceneRenderObject* meshless = make(2, {opaque});
    meshless->getProxies()[0].setMesh(ts::ResourceRef<ts::Mesh>());
    meshless->attach(1);
    ASSERT_EQ(meshless->renderSets.size(), 1u);
    ASSERT_EQ(meshless->renderSets[0]->elements.size(), 1u);
    // The surviving element is item 1, so record indices keep the item's position rather than
    // counting elements.
    EXPECT_EQ(meshless->renderSets[0]->elements[0].objectRecordIndex, 1u);
}

// Two transform changes to one item before an update queue its index once; the update applies the
// last value, marks the item changed for that frame only, and clears its dirty bits and the queue.
TEST_F(SceneRenderObjectTest, TransformIsQueuedOnceAndChangedLastsOneFrame)
{
    SceneRenderObject* object = make(2, {opaque});
    object->attach(1);
    const FrameConstants view = identityView();
    const Mat4 moved = translation(0.25f, 0, 0);
    object->getProxies()[1].setTransform(translation(0.5f, 0, 0).m);
    object->getProxies()[1].setTransform(moved.m);
    EXPECT_EQ(object->transformQueue, (std::vector<uint64_t>{1}));

    object->update(&view, 1);
    EXPECT_EQ(object->changed, (std::vector<uint32_t>{0, 1}));
    // The world centre's x follows the 0.25 translation; the radius is 0.5 * sqrt(3), about 0.866.
    EXPECT_FLOAT_EQ(object->worldBounds[1][0], 0.25f);
    EXPECT_FLOAT_EQ(object->worldBounds[1][3], 0.5f * std::sqrt(3.0f));
    EXPECT_EQ(object->getProxies()[1].dirtyBits, 0u);
    EXPECT_TRUE(object->transformQueue.empty());

    object->update(&view, 1);
    EXPECT_EQ(object->changed, (std::vector<uint32_t>{0, 0}));
}

TEST_F(SceneRenderObjectTest, CullingWritesOneBitPerViewAndVisibilityIsSeparate)
{
    SceneRenderObject* object = make(3, {opaque});
    object->attach(2);
    FrameConstants views[2] = {identityView(), identityView()};
    views[1].view = translation(-10.0f, 0, 0); // the second camera looks at x = 10
    object->getProxies()[1].setTransform(translation(10.0f, 0, 0).m);
    object->getProxies()[2].setTransform(translation(0.25f, 0, 0).m);
    object->update(views, 2);
    EXPECT_EQ(object->visibility[0], kVisible | 1u);
    EXPECT_EQ(object->visibility[1], kVisible | 2u);
    EXPECT_EQ(object->visibility[2], kVisible | 1u);

    object->getProxies()[0].setVisible(false);
    // Hiding clears only kVisible; the culling bit from the last update stays until the next one.
    EXPECT_EQ(object->visibility[0], 1u);

    // A sphere whose distance to the left plane is exactly -r lies outside (bounds written directly:
    // culling reads them as they stand).
    object->worldBounds[2] = {-1.5f, 0.0f, 0.0f, 0.5f};
    object->update(views, 2);
    EXPECT_EQ(object->visibility[2], kVisible);
    // Radius 0.5001 puts the distance just above -r, so the item counts as inside view 0 again.
    object->worldBounds[2][3] = 0.5001f;
    object->update(views, 2);
    EXPECT_EQ(object->visibility[2], kVisible | 1u);
}

// With a 256-byte uniform alignment, item 1's records start at offset 256. Its object record holds
// the model matrix twice, 64 bytes each, and each view record holds clipProjection * view * model
// for that view.
TEST_F(SceneRenderObjectTest, RecordsHoldTheTransformTwiceAndTheClipSpaceProductPerView)
{
    backend.uniformAlignment = 256;
    SceneRenderObject* object = make(2, {opaque});
    object->attach(2);
    FrameConstants views[2] = {identityView(), identityView()};
    views[1].clipProjection.m[5] = -1.0f;
    views[1].view = translation(0, 0, -2.0f);
    const Mat4 model = translation(1.0f, 2.0f, 3.0f);
    object->getProxies()[1].setTransform(model.m);
    object->update(views, 2);

    const uint8_t* objects =
        gfxtest::sliceBytes(object->uniformBuffers.objectRecords.buffer, backend.currentFrame());
    EXPECT_EQ(std::memcmp(objects + 256, model.m, 64), 0);
    EXPECT_EQ(std::memcmp(objects + 256 + 64, model.m, 64), 0);
    // Composed in the order clipProjection, view, model, as the record is expected to hold it.
    const Mat4 expected = math::multiply(math::multiply(views[1].clipProjection, views[1].view), model);
    const uint8_t* view1 =
        gfxtest::sliceBytes(object->uniformBuffers.viewRecords[1]->buffer, backend.currentFrame());
    EXPECT_EQ(std::memcmp(view1 + 256, expected.m, 64), 0);
    const uint8_t* view0 =
        gfxtest::sliceBytes(object->uniformBuffers.viewRecords[0]->buffer, backend.currentFrame());
    // View 0 is the identity view, so its product equals the model matrix itself.
    EXPECT_EQ(std::memcmp(view0 + 256, model.m, 64), 0);
}

} // namespace
