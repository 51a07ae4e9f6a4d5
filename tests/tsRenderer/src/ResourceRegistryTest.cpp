/*
 * Tests ResourceRegistry's naming, id reuse and deferred destruction. Dropping the last reference
 * queues a resource, which stays findable until collectDestroyed runs, and the next creation of
 * that kind reuses the freed id. Further tests check that a material keeps its effect alive and is
 * collected before it, and that sampler anisotropy is clamped to the device maximum. They also
 * check that render-set ids are numbered globally by first use and that destroying the registry
 * collects whatever is still queued.
 */
#include "ResourceRegistry.h"

#include "DescriptorSetAllocator.h"
#include "Effect.h"
#include "Material.h"
#include "ResourcePool.h"
#include "Sampler.h"
#include "Shader.h"
#include "Texture.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <gtest/gtest.h>

using namespace ts;

namespace
{

TEST(ResourceRegistry, NameKeepsItsIdAfterCollectionAndFindThenIsEmpty)
{
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry(backend.device());

    ResourceRef<Texture> a = registry.createTexture("a");
    ResourceRef<Texture> b = registry.createTexture("b");
    // Ids count from 0 per resource kind, in creation order.
    EXPECT_EQ(a->getId(), 0u);
    EXPECT_EQ(b->getId(), 1u);

    a.reset();
    // Still there until the collection: the frame in progress may read it.
    EXPECT_TRUE(registry.findTexture("a"));
    registry.collectDestroyed();
    EXPECT_FALSE(registry.findTexture("a"));
    EXPECT_FALSE(registry.getTexture(0));
    EXPECT_FALSE(registry.findTexture("never"));

    // The freed id 0 is reused, the surviving b keeps 1, and the next new name gets 2.
    ResourceRef<Texture> again = registry.createTexture("a");
    EXPECT_EQ(again->getId(), 0u);
    EXPECT_EQ(registry.findTexture("b")->getId(), 1u);
    EXPECT_EQ(registry.createTexture("c")->getId(), 2u);

    // Named and anonymous creation share one sequence per kind.
    EXPECT_EQ(registry.createEffect("x")->getId(), 0u);
    EXPECT_EQ(registry.createEffect()->getId(), 1u);
    EXPECT_EQ(registry.createEffect("y")->getId(), 2u);
    // Creating an existing name again yields that name's id, 0 here.
    EXPECT_EQ(registry.createEffect("x")->getId(), 0u);
}

// Finding a released resource before collection takes a new reference and cancels its destruction;
// releasing it again queues it once more.
TEST(ResourceRegistry, ResourceFoundAgainBeforeCollectionIsNotDestroyed)
{
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry(backend.device());

    ResourceRef<Material> material = registry.createMaterial("m");
    Material* raw = material.get();
    material.reset();
    ResourceRef<Material> found = registry.findMaterial("m");
    ASSERT_EQ(found.get(), raw);
    registry.collectDestroyed();
    EXPECT_EQ(registry.findMaterial("m").get(), raw);

    // Released, found and released again before one collection: destroyed once.
    found.reset();
    // A reference taken by id and dropped at once releases the material a second time within the
    // same collection cycle.
    registry.getMaterial(raw->getId()).reset();
    registry.collectDestroyed();
    EXPECT_FALSE(registry.findMaterial("m"));
}

// Two creations under one name share an id; collecting the older one keeps the name, which then
// finds the newer.
TEST(ResourceRegistry, NamedObjectCreatedAgainKeepsTheNameWhenTheOldOneGoes)
{
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry(backend.device());

    ResourceRef<Effect> old = registry.createEffect("fx");
    ResourceRef<Effect> fresh = registry.createEffect("fx");
    EXPECT_EQ(fresh->getId(), old->getId());
    old.reset();
    registry.collectDestroyed();
    EXPECT_EQ(registry.findEffect("fx").get(), fresh.get());
}

// The material's reference keeps the effect through a collection after the test's own reference is
// gone. Once both go, one collection must free the material first, so its descriptor set is
// returned to the effect's layout pool while that pool still exists.
TEST(ResourceRegistry, MaterialKeepsItsEffectAliveAndIsCollectedFirst)
{
    gfxtest::RecordingBackend backend;
    ResourceRegistry registry(backend.device());
    ResourcePool* pool = registry.createResourcePool();
    PoolBuffer* uniforms = pool->createBuffer(256, 4);
    pool->allocate();

    ResourceRef<Effect> effect = registry.createEffect("fx");
    const gfx::DescriptorBinding binding{4, 16, 1, 0, 0};
    const gfx::DescriptorBinding* bindings[] = {&binding};
    const uint64_t counts[] = {1};
    effect->setDescriptorSetLayouts(1, counts, bindings);
    // Kept so the layout pool can still be reached after the effect is destroyed.
    const uint64_t layoutId = effect->getDescriptorSetLayoutId(0);

    ResourceRef<Material> material = registry.createMaterial();
    material->setEffect(effect.get());
    gfx::Buffer* buffer = uniforms->getBuffer();
    const uint64_t range = 256;
    gfx::DescriptorWrite write{};
    write.buffers = &buffer;
    write.ranges = &range;
    write.count = 1;
    material->updateDescriptorSet(0, &write, 1);

    effect.reset();
    registry.collectDestroyed();
    ASSERT_TRUE(registry.findEffect("fx"));
    EXPECT_EQ(material->getEffect()->getDescriptorSetLayoutId(0), layoutId);

    // Both go in one collection: the material hands its set back while the effect
    // still exists.
    material.reset();
    registry.collectDestroyed();
    EXPECT_FALSE(registry.findEffect("fx"));
    // The allocator outlives the effect, so its layout pool can report the one set handed back by
    // the material.
    EXPECT_EQ(registry.getAllocator().getLayoutPool(layoutId)->getReleasedCount(), 1u);

    pool->release();
    registry.destroyResourcePool(pool);
}

TEST(ResourceRegistry, SamplerAnisotropyFollowsTheDevice)
{
    struct Case
    {
        float deviceMax;
        bool enable;
        float requested;
        float stored;
        bool deviceEnable;
    };
    const Case cases[] = {
        {16.0f, true, 0.0f, 16.0f, true},    // 0 takes the default
        {16.0f, true, 32.0f, 16.0f, true},   // lowered to the device's maximum
        {16.0f, true, 4.0f, 4.0f, true},     // within range: kept
        {16.0f, false, 32.0f, 32.0f, false}, // anisotropy off: unchanged
        {0.0f, true, 8.0f, 0.0f, false},     // device without anisotropy: off on the device
        {0.0f, true, 0.0f, 0.0f, false},
    };
    // The description keeps the caller's enable flag while the device sampler's flag can differ,
    // so both are checked; the stored maximum matches on both.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "device " << c.deviceMax << " requested " << c.requested);
        gfxtest::RecordingBackend backend;
        // Set before the registry is created from this backend's device.
        backend.maxAnisotropy = c.deviceMax;
        ResourceRegistry registry(backend.device());
        gfx::SamplerDesc desc{};
        desc.anisotropyEnable = c.enable;
        desc.maxAnisotropy = c.requested;
        ResourceRef<Sampler> sampler = registry.createSampler(desc);
        EXPECT_EQ(sampler->getDescription().maxAnisotropy, c.stored);
        EXPECT_EQ(sampler->getDescription().anisotropyEnable, c.enable);
        EXPECT_EQ(sampler->getSampler()->desc.anisotropyEnable, c.deviceEnable);
        EXPECT_EQ(sampler->getSampler()->desc.maxAnisotropy, c.stored);
    }
}

TEST(ResourceRegistry, DefaultAnisotropyIsCappedByTheDevice)
{
    gfxtest::RecordingBackend backend;
    backend.maxAnisotropy = 16.0f;
    ResourceRegistry registry(backend.device());
    gfx::SamplerDesc desc{};
    desc.anisotropyEnable = true;

    // The default is clamped to the device maximum: 4 is kept and used for a request of 0, while
    // 64 becomes 16.
    registry.setDefaultAnisotropy(4.0f);
    EXPECT_EQ(registry.createSampler(desc)->getDescription().maxAnisotropy, 4.0f);
    registry.setDefaultAnisotropy(64.0f);
    EXPECT_EQ(registry.getDefaultAnisotropy(), 16.0f);
}

TEST(ResourceRegistry, RenderSetNamesAreSharedAndNumberedInOrderOfFirstUse)
{
    // Render-set ids are shared by every registry and numbered by first use across the process, so
    // unique names are used and only their relation is checked.
    const uint64_t first = ResourceRegistry::getRenderSetId("registry-test-first");
    const uint64_t second = ResourceRegistry::getRenderSetId("registry-test-second");
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(ResourceRegistry::getRenderSetId("registry-test-first"), first);
}

TEST(ResourceRegistry, RegistryDestructionCollectsWhatIsQueued)
{
    gfxtest::RecordingBackend backend;
    {
        ResourceRegistry registry(backend.device());
        const uint32_t code[] = {0x07230203u, 0x00010000u};
        // No reference is kept, so the shader and sampler are queued at once; only the registry's
        // destruction at scope end removes their backend objects.
        registry.createShader(code, sizeof(code));
        gfx::SamplerDesc desc{};
        registry.createSampler(desc);
        EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::ShaderModule), 1u);
    }
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::ShaderModule), 0u);
    EXPECT_EQ(backend.liveCount(gfxtest::ObjectKind::Sampler), 0u);
}

} // namespace
