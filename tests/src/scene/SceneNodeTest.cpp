/*
 * Tests for scene nodes and their mesh, camera and light kinds. Transform updates recompute only
 * dirty subtrees and report children before their parent. The file also covers local-matrix
 * composition, rotation normalisation, child removal, name search, node ids, render-proxy pushes
 * and light lifetime under enabling. A file-wide vector records callback order by node name.
 * Proxies write into an ItemRecord through their context pointer, and light tests read per-kind
 * active counts from a LightManager listener after each update.
 */
#include "scene/SceneNode.h"

#include "LightManager.h"
#include "RenderProxy.h"
#include "scene/CameraNode.h"
#include "scene/LightNode.h"
#include "scene/MeshNode.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Shared by every test in the file, so a test clears it before any update whose order it checks.
std::vector<std::string> callbackOrder;

void recordCallback(SceneNode* node)
{
    callbackOrder.push_back(node->name);
}

// Returns the node so it can be named inline inside an addChild call.
SceneNode* named(SceneNode* node, const char* name)
{
    node->name = name;
    return node;
}

// What a render object's item sees through its proxy.
struct ItemRecord
{
    // Counts every transform push, so the push made on attaching can be told apart from later
    // ones.
    int transforms = 0;
    float lastTransform[16] = {};
    bool visible = false;
};

// The record is reached only through the context pointer, so it must outlive the returned proxy.
RenderProxy makeProxy(ItemRecord& record)
{
    RenderProxyCallbacks callbacks;
    callbacks.transform = [](RenderProxy*, const float* m, void* context)
    {
        auto* r = static_cast<ItemRecord*>(context);
        ++r->transforms;
        for (int i = 0; i < 16; ++i)
            r->lastTransform[i] = m[i];
    };
    callbacks.visibility = [](RenderProxy*, bool visible, void* context)
    { static_cast<ItemRecord*>(context)->visible = visible; };
    callbacks.context = &record;
    return RenderProxy(callbacks, 0);
}

} // namespace

TEST(SceneNode, OnlyDirtySubtreesAreRecomputedAndChildrenReportFirst)
{
    SceneNode root(NodeType::Group), parent(NodeType::Group), first(NodeType::Group), second(NodeType::Group);
    root.name = "root";
    parent.name = "parent";
    first.name = "first";
    second.name = "second";
    // The root gets no callback, so only these three names can appear in the order.
    for (SceneNode* n : {&parent, &first, &second})
        n->setTransformCallback(&recordCallback);
    root.addChild(&parent);
    parent.addChild(&first);
    parent.addChild(&second);
    // On the first update all three report, second included though never moved, so a node not yet
    // updated counts as dirty.
    first.setPosition({1, 0, 0});

    callbackOrder.clear();
    root.updateTransform(Mat4{}, false);
    EXPECT_EQ(callbackOrder, (std::vector<std::string>{"first", "second", "parent"}));

    // Nothing changed: nothing recomputed, nobody told.
    callbackOrder.clear();
    root.updateTransform(Mat4{}, false);
    EXPECT_TRUE(callbackOrder.empty());

    // Moving the parent gives the clean child a new world matrix from its unchanged local one.
    parent.setPosition({0, 2, 0});
    root.updateTransform(Mat4{}, false);
    // Both children report again although their own locals did not change, and still before the
    // parent.
    EXPECT_EQ(callbackOrder, (std::vector<std::string>{"first", "second", "parent"}));
    // The world translation is the parent's (0, 2, 0) plus first's local (1, 0, 0), giving (1, 2,
    // 0).
    EXPECT_FLOAT_EQ(first.getWorldMatrix()[12], 1.0f);
    EXPECT_FLOAT_EQ(first.getWorldMatrix()[13], 2.0f);
}

TEST(SceneNode, LocalMatrixIsTranslationRotationScale)
{
    SceneNode node(NodeType::Group);
    node.setScale({2, 2, 2});
    node.setRotation({0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}); // quarter turn about Z
    node.setPosition({10, 0, 0});
    node.updateTransform(Mat4{}, false);
    const Mat4& m = node.getWorldMatrix();
    // (1, 0, 0) is scaled to 2, turned onto Y, then moved: (10, 2, 0).
    EXPECT_NEAR(m[0] + m[12], 10.0f, 1e-5f);
    EXPECT_NEAR(m[1] + m[13], 2.0f, 1e-5f);
}

TEST(SceneNode, RotationIsStoredNormalised)
{
    SceneNode node(NodeType::Group);
    // A zero quaternion falls back to the identity, and (0, 0, 0, 2) scales down to it.
    for (const Quaternion& q : {Quaternion{0, 0, 0, 0}, Quaternion{0, 0, 0, 2}})
    {
        node.setRotation(q);
        EXPECT_EQ(node.rotation.w, 1.0f);
        EXPECT_EQ(node.rotation.x, 0.0f);
    }
}

TEST(SceneNode, ChildRemovalMovesTheLastIntoTheGap)
{
    SceneNode parent(NodeType::Group), a(NodeType::Group), b(NodeType::Group), c(NodeType::Group),
        other(NodeType::Group);
    parent.addChild(&a);
    parent.addChild(&b);
    parent.addChild(&c);
    parent.removeChild(&a);
    // Removing the child at index 0 moves c from the end into that slot, so sibling order is not
    // kept.
    EXPECT_EQ(parent.children, (std::vector<SceneNode*>{&c, &b}));
    EXPECT_EQ(a.parent, nullptr);
    // Removing a node that is not a child leaves the list unchanged.
    parent.removeChild(&other);
    EXPECT_EQ(parent.children.size(), 2u);
}

TEST(SceneNode, FindChildSearchesDepthFirstPreOrder)
{
    SceneNode root(NodeType::Group), early(NodeType::Group), grandchild(NodeType::Group),
        late(NodeType::Group);
    root.addChild(named(&early, "early"));
    early.addChild(named(&grandchild, "target"));
    root.addChild(named(&late, "target"));
    // Pre-order visits early's subtree before the later sibling, so the deeper grandchild wins
    // over the shallower late.
    EXPECT_EQ(root.findChild("target"), &grandchild);
    EXPECT_EQ(root.findChild("early"), &early);
    EXPECT_EQ(root.findChild("missing"), nullptr);
    // The node itself is not tested.
    root.name = "root";
    EXPECT_EQ(root.findChild("root"), nullptr);
}

TEST(SceneNode, IdsGrowByOnePerNode)
{
    SceneNode a(NodeType::Group), b(NodeType::Group);
    EXPECT_EQ(b.id, a.id + 1);
}

TEST(MeshNode, ProxyFollowsTransformAndVisibility)
{
    ItemRecord record;
    RenderProxy proxy = makeProxy(record);
    const uint32_t materials[] = {7, 3};
    MeshNode mesh(4, materials, 2);
    EXPECT_EQ(mesh.materialIds, (std::vector<uint32_t>{7, 3}));
    mesh.setPosition({1, 2, 3});
    mesh.updateTransform(Mat4{}, false);

    // Attaching pushes visibility and the world matrix already computed, which is the first of the
    // two counted transforms.
    mesh.setRenderObject(&proxy);
    EXPECT_TRUE(record.visible);
    EXPECT_EQ(record.lastTransform[14], 3.0f);

    mesh.setPosition({5, 2, 3});
    mesh.updateTransform(Mat4{}, false);
    EXPECT_EQ(record.lastTransform[12], 5.0f);
    // One push on attaching and one from the second update.
    EXPECT_EQ(record.transforms, 2);
}

TEST(CameraNode, ViewIsInverseOfWorldAndProjectionUsesItsPlanes)
{
    // Arguments run field of view, near, far, aspect, while math::perspective takes field of view,
    // aspect, near, far.
    CameraNode camera(1.0f, 0.5f, 100.0f, 2.0f);
    camera.setPosition({0, 0, 10});
    camera.updateTransform(Mat4{}, false);
    // The view is the inverse of the world matrix: a world z of 10 becomes a view translation of
    // -10.
    EXPECT_FLOAT_EQ(camera.getView()[14], -10.0f);
    const Mat4 expected = math::perspective(1.0f, 2.0f, 0.5f, 100.0f);
    const Mat4 projection = camera.getProjection();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(projection[i], expected[i]);
    EXPECT_EQ(camera.getNear(), 0.5f);
    EXPECT_EQ(camera.getFar(), 100.0f);
}

namespace
{

struct LightCounter : LightListener
{
    uint64_t active[3] = {};
    void onLightsChanged(const LightChanges& changes) override
    {
        for (int k = 0; k < 3; ++k)
            active[k] = changes.kinds[k].activeCount;
    }
};

} // namespace

TEST(LightNode, DisablingAGroupHidesMeshesAndRemovesLights)
{
    LightManager manager;
    LightCounter counter;
    manager.addListener(&counter);
    ItemRecord record;
    RenderProxy proxy = makeProxy(record);

    SceneNode group(NodeType::Group);
    const uint32_t material = 0;
    MeshNode mesh(0, &material, 1);
    // Kind 1 is the directional kind, counted in active[1].
    LightNode light(1);
    group.addChild(&mesh);
    group.addChild(&light);
    group.updateTransform(Mat4{}, false);
    mesh.setRenderObject(&proxy);
    // The true argument shows up as shadowFlag 1 on the allocated light.
    light.attach(&manager, true);
    ASSERT_NE(light.light, nullptr);
    EXPECT_EQ(light.light->shadowFlag, 1u);
    // Listeners hear of the change only when the manager updates.
    manager.update();
    EXPECT_EQ(counter.active[1], 1u);

    // Disabling the group reaches its children: the mesh's proxy is hidden, and the light is
    // released with its node's flag cleared.
    group.setEnabled(false);
    EXPECT_FALSE(record.visible);
    EXPECT_EQ(light.light, nullptr);
    EXPECT_FALSE(light.enabled);
    manager.update();
    EXPECT_EQ(counter.active[1], 0u);

    // Re-enabling shows the mesh again and allocates a fresh light.
    group.setEnabled(true);
    EXPECT_TRUE(record.visible);
    ASSERT_NE(light.light, nullptr);
    manager.update();
    EXPECT_EQ(counter.active[1], 1u);
}

TEST(LightNode, DirectionByKind)
{
    LightManager manager;
    // A quarter turn about X, which takes -Z onto +Y.
    Quaternion quarterAboutX{std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)};

    // A point light has no direction; a directional one shines along its turned, unit-length -Z.
    LightNode point(0), directional(1);
    for (LightNode* node : {&point, &directional})
    {
        node->setRotation(quarterAboutX);
        node->setScale({1, 3, 1}); // non-uniform: the normal matrix is the inverse transposed
        node->setPosition({4, 5, 6});
        // Attached before the update, so that update pushes position and direction into the light.
        node->attach(&manager, false);
        node->updateTransform(Mat4{}, false);
    }
    EXPECT_EQ(point.light->direction[0], 0.0f);
    EXPECT_EQ(point.light->direction[1], 0.0f);
    EXPECT_EQ(point.light->direction[2], 0.0f);
    // The light's position is the node's world translation, z = 6.
    EXPECT_EQ(point.light->position[2], 6.0f);
    EXPECT_NEAR(directional.light->direction[0], 0.0f, 1e-6f);
    // -Z rotated a quarter turn about X is (0, 1, 0). The stretch along Y leaves it at unit length
    // after normalising.
    EXPECT_NEAR(directional.light->direction[1], 1.0f, 1e-6f);
    EXPECT_NEAR(directional.light->direction[2], 0.0f, 1e-6f);
}

TEST(LightNode, SettersReachTheLightAndAnUnattachedNodeGetsNone)
{
    LightManager manager;
    LightNode node(2);
    // Without a manager, enabling allocates no light.
    node.setEnabled(true); // not attached: no manager, no light
    EXPECT_EQ(node.light, nullptr);
    node.setColor({1, 0.5f, 0.25f});
    node.setIntensity(8);
    // Values set before attaching, including parameters written directly, are copied into the
    // light when it is attached.
    node.parameters[0] = 3;
    node.attach(&manager, false);
    ASSERT_NE(node.light, nullptr);
    EXPECT_EQ(node.light->colour[1], 0.5f);
    EXPECT_EQ(node.light->intensity, 8.0f);
    EXPECT_EQ(node.light->parameters[0], 3.0f);
    // Once the node is attached, setters write straight through to its light.
    node.setIntensity(2);
    EXPECT_EQ(node.light->intensity, 2.0f);
}
