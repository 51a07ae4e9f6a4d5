/*
 * Checks what Scenario::init and update do with mesh, light and camera nodes on a renderer backed
 * by the recording device. It covers which pass materials each mesh's render proxy receives, which
 * light casts shadows, how timeline events and loop wraps switch nodes off and on, and what init
 * reports when it fails. Tests add nodes through the fixture helpers, which hand ownership to the
 * scenario, and call init before any update. TearDown drops the scenario and every resource
 * reference before the registry collects them and the pool is destroyed.
 */
#include "scene/Scenario.h"

#include "Effect.h"
#include "LightManager.h"
#include "Material.h"
#include "Mesh.h"
#include "Renderer.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "Sampler.h"
#include "SceneRenderObject.h"
#include "Texture.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Bit 30 of a render object's visibility word, which these tests read as the visible flag.
constexpr uint32_t kVisibleBit = 1u << 30;

// A renderer on the recording back end with the four shared effects a scene package provides.
class ScenarioTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The foliage pass effects sample the foliage's alpha texture in set 2, binding 0.
        const gfx::DescriptorBinding sampledImage[] = {{0, 16, 1, 0, 0}};
        // Sets 0 and 1 of the foliage pass effects are empty; only set 2 holds the one sampled
        // image.
        const gfx::DescriptorBinding* foliageSets[] = {nullptr, nullptr, sampledImage};
        const uint64_t foliageCounts[] = {0, 0, 1};
        // Both foliage pass effects get the same layout, the one the foliage texture must fit.
        shadowCasterFoliage->setDescriptorSetLayouts(3, foliageCounts, foliageSets);
        zPrePassFoliage->setDescriptorSetLayouts(3, foliageCounts, foliageSets);
        // The foliage material's own effect names its alpha texture by semantic 7.
        const gfx::DescriptorBinding* leafSets[] = {sampledImage};
        const uint64_t leafCounts[] = {1};
        leaves->setDescriptorSetLayouts(1, leafCounts, leafSets);
        leaves->setSemanticBinding(7, 0, 0);
        // Set again now that leaves has its layouts; the member initialiser gave foliage this
        // effect while it still had none.
        foliage->setEffect(leaves.get());

        texture->createImage(pool, 1, 4, 4, 1, 3, 1, 1, 4);
        pool->allocate();
        // The view that tests writing the foliage material use as its alpha texture.
        view = texture->createImageView()->getView();
        // A default sampler, paired with the view in those descriptor writes.
        sampler = registry.createSampler(gfx::SamplerDesc{});
        const float sphere[4] = {0, 0, 0, 1};
        // A radius of 1 keeps init from warning about a zero bounding sphere, which the last test
        // provokes on purpose.
        mesh->setBoundingSphere(sphere);
        savedCamera = currentCamera;
    }

    void TearDown() override
    {
        // The scenario goes first and the renderer shuts down before any resource reference is
        // dropped. collectDestroyed then runs once every reference is gone, and the pool is
        // released and destroyed last.
        scenario.reset();
        renderer.shutdown();
        currentCamera = savedCamera;
        foliage.reset();
        opaque.reset();
        plain.reset();
        mesh.reset();
        texture.reset();
        sampler.reset();
        for (auto* effect : {&shadowCaster, &zPrePass, &shadowCasterFoliage, &zPrePassFoliage, &leaves})
            effect->reset();
        registry.collectDestroyed();
        pool->release();
        registry.destroyResourcePool(pool);
    }

    ts::ResourceRef<ts::Material> material(const char* renderSet, ts::Effect* effect = nullptr)
    {
        // Puts the material in the named render set, with the given effect when one is passed.
        ts::ResourceRef<ts::Material> m = registry.createMaterial();
        m->renderSetId = ts::ResourceRegistry::getRenderSetId(renderSet);
        if (effect)
            m->setEffect(effect);
        return m;
    }

    MeshNode* addMesh(std::vector<uint32_t> materialIds, SceneNode* parent = nullptr)
    {
        // The node is owned through the scenario's ownedNodes. A null parent puts it under the
        // root, as the camera test shows.
        auto* node = new MeshNode(mesh->getId(), materialIds.data(), materialIds.size());
        scenario->ownedNodes.emplace_back(node);
        scenario->addNode(node, parent);
        return node;
    }

    LightNode* addLight(LightKind kind)
    {
        auto* node = new LightNode(kind);
        scenario->ownedNodes.emplace_back(node);
        // Lights and cameras always go straight under the root.
        scenario->addNode(node, nullptr);
        return node;
    }

    CameraNode* addCamera()
    {
        auto* node = new CameraNode(1.0f, 0.1f, 100.0f, 1.5f);
        scenario->ownedNodes.emplace_back(node);
        scenario->addNode(node, nullptr);
        return node;
    }

    SceneRenderObject* renderObject() const
    {
        // The first render object; at() throws if init made none.
        return static_cast<SceneRenderObject*>(scenario->renderObjects.at(0));
    }

    // Raw pointers to the materials of proxy number item, in the proxy's own order, for direct
    // comparison.
    std::vector<ts::Material*> materialsOf(size_t item) const
    {
        std::vector<ts::Material*> list;
        for (const auto& m : renderObject()->getProxies()[item].materials)
            list.push_back(m.get());
        return list;
    }

    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    Renderer renderer{backend.queue(), &registry};
    ts::ResourcePool* pool = registry.createResourcePool();
    ts::ResourceRef<ts::Effect> shadowCaster = registry.createEffect("shadowCaster");
    ts::ResourceRef<ts::Effect> zPrePass = registry.createEffect("zPrePass");
    ts::ResourceRef<ts::Effect> shadowCasterFoliage = registry.createEffect("shadowCasterFoliage");
    ts::ResourceRef<ts::Effect> zPrePassFoliage = registry.createEffect("zPrePassFoliage");
    ts::ResourceRef<ts::Effect> leaves = registry.createEffect("leaves");
    ts::ResourceRef<ts::Texture> texture = registry.createTexture("leafAlpha");
    ts::ResourceRef<ts::Sampler> sampler;
    gfx::ImageView* view = nullptr;
    ts::ResourceRef<ts::Mesh> mesh = registry.createMesh();
    ts::ResourceRef<ts::Material> opaque = material("OPAQUE");
    // leaves must stay declared above this line: members are built in declaration order and
    // foliage takes its effect here. registry and renderer likewise precede every member that uses
    // them.
    ts::ResourceRef<ts::Material> foliage = material("FOLIAGE", leaves.get());
    ts::ResourceRef<ts::Material> plain = material("TRANSPARENT");
    std::unique_ptr<Scenario> scenario = std::make_unique<Scenario>(&renderer);
    CameraNode* savedCamera = nullptr;
};

TEST_F(ScenarioTest, MeshesGetTheirShadowAndDepthPassMaterials)
{
    // Fills binding 0 of the foliage material's set 0 with the sampler and view. The foliage pass
    // materials checked below carry the same pair in set 2.
    gfx::Sampler* samplers[] = {sampler->getSampler()};
    gfx::ImageView* views[] = {view};
    const gfx::DescriptorWrite write{nullptr, samplers, views, 1, 0, 0, nullptr, nullptr};
    foliage->updateDescriptorSet(0, &write, 1);

    addMesh({opaque->getId(), foliage->getId()});
    addMesh({foliage->getId()});
    addMesh({plain->getId()});
    ASSERT_TRUE(scenario->init());
    // All three nodes use the same mesh and become three proxies of one render object, in the
    // order they were added.
    ASSERT_EQ(scenario->renderObjects.size(), 1u);

    // Opaque: its own materials, then the shared shadow-caster and depth pre-pass materials.
    const std::vector<ts::Material*> first = materialsOf(0);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], opaque.get());
    // The mesh holding both opaque and foliage materials gets the shared opaque pass materials,
    // not foliage ones.
    EXPECT_EQ(first[1], foliage.get());
    EXPECT_EQ(first[2]->getEffect(), shadowCaster.get());
    EXPECT_EQ(first[2]->renderSetId, ts::ResourceRegistry::getRenderSetId("SHADOWCASTER"));
    EXPECT_EQ(first[3]->getEffect(), zPrePass.get());
    EXPECT_EQ(first[3]->renderSetId, ts::ResourceRegistry::getRenderSetId("ZPREPASS"));

    // Foliage only: two new materials binding the foliage's alpha texture in set 2, binding 0.
    const std::vector<ts::Material*> second = materialsOf(1);
    ASSERT_EQ(second.size(), 3u);
    for (size_t i : {1u, 2u})
    {
        SCOPED_TRACE(i);
        // i + 1 pairs second[1] and second[2] with first[2] and first[3], the opaque mesh's
        // shadow-caster and depth materials.
        EXPECT_NE(second[i], first[i + 1]);
        EXPECT_EQ(second[i]->getEffect(), i == 1 ? shadowCasterFoliage.get() : zPrePassFoliage.get());
        const auto& bound = second[i]->getBoundResources(2);
        ASSERT_EQ(bound.size(), 1u);
        EXPECT_EQ(bound[0].binding, 0u);
        EXPECT_EQ(bound[0].imageViews, std::vector<gfx::ImageView*>{view});
        EXPECT_EQ(bound[0].samplers, std::vector<gfx::Sampler*>{sampler->getSampler()});
    }

    // Neither: no extra material, so no shadow and no depth pre-pass.
    EXPECT_EQ(materialsOf(2), std::vector<ts::Material*>{plain.get()});
    // The proxy keeps its mesh even when it gets no pass materials.
    EXPECT_EQ(renderObject()->getProxies()[2].mesh.get(), mesh.get());
    EXPECT_TRUE(scenario->initialised);
}

TEST_F(ScenarioTest, FoliageWithoutATextureGetsNoPassMaterials)
{
    // The foliage material has no descriptor write here, so there is no texture to pass on.
    addMesh({foliage->getId()});
    ASSERT_TRUE(scenario->init());
    EXPECT_EQ(materialsOf(0), std::vector<ts::Material*>{foliage.get()});
}

// A package whose foliage pass effects hold a buffer at set 2, binding 0 gets no pass materials: the
// texture write would not fit that binding.
TEST_F(ScenarioTest, FoliagePassEffectsWithABufferWhereTheTextureGoesGetNoPassMaterials)
{
    gfx::Sampler* samplers[] = {sampler->getSampler()};
    gfx::ImageView* views[] = {view};
    const gfx::DescriptorWrite write{nullptr, samplers, views, 1, 0, 0, nullptr, nullptr};
    foliage->updateDescriptorSet(0, &write, 1);
    const gfx::DescriptorBinding buffer[] = {{gfx::DescriptorType::UniformBufferDynamic, 16, 1, 0, 0}};
    const gfx::DescriptorBinding* sets[] = {nullptr, nullptr, buffer};
    const uint64_t counts[] = {0, 0, 1};
    shadowCasterFoliage->setDescriptorSetLayouts(3, counts, sets);
    zPrePassFoliage->setDescriptorSetLayouts(3, counts, sets);
    addMesh({foliage->getId()});
    ASSERT_TRUE(scenario->init());
    // init still succeeds; the foliage mesh just keeps its own material.
    EXPECT_EQ(materialsOf(0), std::vector<ts::Material*>{foliage.get()});
}

TEST_F(ScenarioTest, OnlyTheFirstDirectionalLightCastsShadows)
{
    // Kinds as this test names them: 0 a point light, 1 directional. Shadows go to the first
    // directional light added.
    LightNode* point = addLight(0);
    LightNode* sun = addLight(1);
    LightNode* moon = addLight(1);
    point->colour = {1, 0, 0};
    ASSERT_TRUE(scenario->init());
    ASSERT_NE(point->light, nullptr);
    EXPECT_EQ(point->light->shadowFlag, 0u);
    // init copies the node's colour into the light it creates.
    EXPECT_EQ(point->light->colour[0], 1.0f);
    EXPECT_EQ(sun->light->shadowFlag, 1u);
    EXPECT_EQ(moon->light->shadowFlag, 0u);
}

TEST_F(ScenarioTest, UpdateEnablesTheSceneAfterEachWrapAndHandsTheFrameOn)
{
    CameraNode* camera = addCamera();
    camera->setPosition({0, 0, 5});
    currentCamera = camera;
    MeshNode* meshNode = addMesh({plain->getId()});
    // One directional light, so the light manager reports one active light after the first update.
    LightNode* light = addLight(1);

    // A three-frame timeline whose frame 1 disables the mesh once it is passed.
    std::vector<TimelinePlayer::EventList> events(3);
    events[1].push_back(std::make_unique<NodeEnableEvent>(1, meshNode, false));
    std::vector<std::unique_ptr<AnimationClip>> clips;
    std::vector<TimelinePlayer::ClipChangeList> changes(3);
    scenario->timeline = new TimelinePlayer(events, clips, changes, 3, 1000);
    ASSERT_TRUE(scenario->init());
    // All bits set, a value that matches neither loop counter 0 nor 1 reached in this test.
    lastEnableLoopCounter = ~uint64_t(0);

    const float step = 1.0f / 60.0f;
    scenario->update(0.0f, step); // frame 0 -> 1
    EXPECT_NE(renderObject()->visibility[0] & kVisibleBit, 0u);
    EXPECT_EQ(renderer.getLightManager()->getActiveLights(1).size(), 1u);
    // Element 14 of the world matrix holds the z translation, so the camera's z = 5 has gone
    // through update.
    EXPECT_FLOAT_EQ(camera->getWorldMatrix()[14], 5.0f);

    scenario->update(step, step); // frame 1 is passed: the mesh is disabled
    EXPECT_FALSE(meshNode->enabled);
    EXPECT_EQ(renderObject()->visibility[0] & kVisibleBit, 0u);
    scenario->update(2 * step, step); // wraps to frame 0 of loop 1; the mesh stays disabled
    EXPECT_EQ(scenario->timeline->getLoopCounter(), 1u);
    EXPECT_FALSE(meshNode->enabled);
    scenario->update(3 * step, step); // the first update of the new loop enables the scene again
    EXPECT_TRUE(meshNode->enabled);
    EXPECT_NE(renderObject()->visibility[0] & kVisibleBit, 0u);
    EXPECT_NE(light->light, nullptr);

    // Paused: the timeline stands still, transforms still reach the renderer.
    scenario->timeline->pause();
    const uint64_t frame = scenario->timeline->getFrame();
    // Moved while paused: z = 9 must still reach the world matrix on the next update.
    camera->setPosition({0, 0, 9});
    scenario->update(4 * step, step);
    EXPECT_EQ(scenario->timeline->getFrame(), frame);
    EXPECT_EQ(scenario->timeline->getLoopCounter(), 1u);
    EXPECT_FLOAT_EQ(camera->getWorldMatrix()[14], 9.0f);
}

TEST_F(ScenarioTest, CamerasLeaveAndRejoinTheLists)
{
    // The camera starts under a group, so removal must detach it from a parent other than the
    // root.
    SceneNode* group = new SceneNode(NodeType::Group);
    scenario->ownedNodes.emplace_back(group);
    scenario->addNode(group, nullptr);
    CameraNode* camera = new CameraNode(1, 1, 2, 1);
    scenario->ownedNodes.emplace_back(camera);
    scenario->addNode(camera, group);
    CameraNode* other = addCamera();

    scenario->removeNode(camera);
    // Removal takes the camera out of the cameras list and its parent's children, and clears its
    // parent.
    EXPECT_EQ(scenario->cameras, std::vector<CameraNode*>{other});
    EXPECT_TRUE(group->children.empty());
    EXPECT_EQ(camera->parent, nullptr);

    scenario->addNode(camera, nullptr);
    // Re-adding with no parent appends it after other and hangs it under the root.
    EXPECT_EQ(scenario->cameras, (std::vector<CameraNode*>{other, camera}));
    EXPECT_EQ(camera->parent, &scenario->root);
    // Groups join no list.
    EXPECT_TRUE(scenario->meshes.empty() && scenario->lights.empty());
}

TEST_F(ScenarioTest, InitFailuresAreReported)
{
    struct Case
    {
        const char* name;
        bool withRenderer;
        bool dropShadowCaster;
        const char* line;
        bool result;
    };
    const Case cases[] = {
        {"no renderer", false, false, "[FATAL ERROR] Renderer is not set for Scenario before initialization",
         false},
        {"no shadow-caster effect", true, true,
         "[ERROR] Scenario::init: the package has no \"shadowCaster\" effect", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.dropShadowCaster)
        {
            // After the reset and collection, the registry has no "shadowCaster" effect. It stays
            // gone for the rest of the test.
            shadowCaster.reset();
            registry.collectDestroyed();
        }
        // A separate scenario for each case, with or without the renderer.
        Scenario other(c.withRenderer ? &renderer : nullptr);
        // Built with no materials and given the opaque one afterwards, so init needs the shared
        // shadow-caster effect.
        auto* node = new MeshNode(mesh->getId(), nullptr, 0);
        other.ownedNodes.emplace_back(node);
        const uint32_t id = opaque->getId();
        node->materialIds = {id};
        other.addNode(node, nullptr);
        testing::internal::CaptureStdout();
        // Both cases make init return false and print their own line.
        EXPECT_EQ(other.init(), c.result);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }

    // A second init says so and sets the scene up again.
    addMesh({plain->getId()});
    const float zero[4] = {0, 0, 0, 0};
    // The shared mesh now has a zero sphere, which init warns about.
    mesh->setBoundingSphere(zero);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(scenario->init());
    // The second call logs a fatal error yet returns true and builds render objects again, leaving
    // two.
    EXPECT_TRUE(scenario->init());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[WARNING] Bounding sphere is zero"), std::string::npos);
    EXPECT_NE(log.find("[FATAL ERROR] Scenario::init() called more than once"), std::string::npos);
    EXPECT_EQ(scenario->renderObjects.size(), 2u);
}

} // namespace
