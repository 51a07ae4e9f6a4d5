/*
 * Tests Effect and Material with the recording back end: the effect sorts each set's bindings by
 * number, shares layouts through the registry's allocator, keeps one shader per single stage bit
 * and maps semantics to set and binding. The material shapes its binding records from the effect,
 * writes a fresh descriptor set on every update while retiring the previous one, leaves borrowed
 * sets alone, and finds image and sampler slots by semantic. SetUp gives the effect its layouts
 * and semantics before handing it to the material; TearDown drops the references before collecting
 * and destroying the pool.
 */
#include "Effect.h"
#include "Material.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "Sampler.h"
#include "Shader.h"
#include "Texture.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ts;

namespace
{

// Set 0: a uniform buffer (binding 0); set 1: combined image and sampler
// (binding 0), sampled image (binding 1), a second uniform buffer (binding 2),
// given out of order on purpose.
class EffectMaterialTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Binding fields are type, stages, count, binding number and a fifth word; set 1 lists
        // bindings 2, 0 and 1 in that order so the sorting can be checked.
        const gfx::DescriptorBinding set0[] = {{4, 1, 1, 0, 0}};
        const gfx::DescriptorBinding set1[] = {{4, 16, 1, 2, 0}, {0, 16, 1, 0, 0}, {2, 16, 2, 1, 0}};
        const gfx::DescriptorBinding* bindings[] = {set0, set1};
        const uint64_t counts[] = {1, 3};
        effect->setDescriptorSetLayouts(2, counts, bindings);
        // Arguments are semantic, set and binding: 7, 9 and 11 name bindings 0, 1 and 2 of set 1.
        effect->setSemanticBinding(7, 1, 0);
        effect->setSemanticBinding(9, 1, 1);
        effect->setSemanticBinding(11, 1, 2);

        uniforms = pool->createBuffer(512, 4)->getBuffer();
        otherUniforms = pool->createBuffer(512, 4)->getBuffer();
        texture->createImage(pool, 1, 4, 4, 1, 3, 1, 1, 4);
        pool->allocate();
        view = texture->createImageView()->getView();
        otherView = texture->createImageView()->getView();
        sampler = registry.createSampler(gfx::SamplerDesc{});

        // The effect is attached last, so it already has its layouts when the material takes its
        // shape from it.
        material->setEffect(effect.get());
    }

    void TearDown() override
    {
        // The references are dropped first so that collectDestroyed can destroy the material and
        // effect before the pool they may use is released and destroyed.
        material.reset();
        effect.reset();
        registry.collectDestroyed();
        pool->release();
        registry.destroyResourcePool(pool);
    }

    // Writes every binding of set 1.
    void writeWholeSet1()
    {
        gfx::Sampler* samplers[] = {sampler->getSampler()};
        gfx::ImageView* views[] = {view};
        gfx::ImageView* pair[] = {view, otherView};
        gfx::Buffer* buffers[] = {uniforms};
        const uint64_t offsets[] = {256};
        const uint64_t ranges[] = {64};
        gfx::DescriptorWrite writes[3] = {};
        // Write fields are buffers, samplers, image views, element count, binding, first element,
        // offsets and ranges; binding 1 gets both of its elements in one write.
        writes[0] = {nullptr, samplers, views, 1, 0, 0, nullptr, nullptr};
        writes[1] = {nullptr, nullptr, pair, 2, 1, 0, nullptr, nullptr};
        writes[2] = {buffers, nullptr, nullptr, 1, 2, 0, offsets, ranges};
        material->updateDescriptorSet(1, writes, 3);
    }

    gfxtest::RecordingBackend backend;
    ResourceRegistry registry{backend.device()};
    ResourcePool* pool = registry.createResourcePool();
    ResourceRef<Effect> effect = registry.createEffect("lit");
    ResourceRef<Material> material = registry.createMaterial("stone");
    ResourceRef<Texture> texture = registry.createTexture("albedo");
    ResourceRef<Sampler> sampler;
    gfx::Buffer* uniforms = nullptr;
    gfx::Buffer* otherUniforms = nullptr;
    gfx::ImageView* view = nullptr;
    gfx::ImageView* otherView = nullptr;
};

TEST_F(EffectMaterialTest, SetsAreSortedByBindingNumberAndShareLayouts)
{
    const gfx::DescriptorBinding* records = nullptr;
    uint64_t count = 0;
    // The records come back ordered 0, 1, 2 although set 1 was given as 2, 0, 1; an unknown set
    // index reports zero bindings.
    effect->getBindings(1, &records, &count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(records[0].binding, 0u);
    EXPECT_EQ(records[1].binding, 1u);
    EXPECT_EQ(records[2].binding, 2u);
    EXPECT_EQ(effect->getBindingCount(5), 0u);
    EXPECT_EQ(effect->getDescriptorSetCount(), 2u);

    // Another effect with the same set 0 and an empty set 1.
    ResourceRef<Effect> other = registry.createEffect();
    const gfx::DescriptorBinding set0[] = {{4, 1, 1, 0, 0}};
    const gfx::DescriptorBinding* bindings[] = {set0, nullptr};
    const uint64_t counts[] = {1, 0};
    other->setDescriptorSetLayouts(2, counts, bindings);
    // The same bindings give the same layout id across effects, while an empty set gets id 0 and
    // no bindings.
    EXPECT_EQ(other->getDescriptorSetLayoutId(0), effect->getDescriptorSetLayoutId(0));
    EXPECT_EQ(other->getDescriptorSetLayoutId(1), 0u);
    EXPECT_EQ(other->getBindingCount(1), 0u);

    // A set allocated through one effect can be freed through the other.
    gfx::DescriptorSet* set = nullptr;
    effect->allocateDescriptorSets(0, &set, 1);
    // Because both effects share the layout, the set ends up in that layout's released list no
    // matter which effect frees it.
    other->freeDescriptorSets(0, &set, 1);
    EXPECT_EQ(registry.getAllocator().getLayoutPool(effect->getDescriptorSetLayoutId(0))->getReleasedCount(),
              1u);
}

TEST_F(EffectMaterialTest, ShaderSlotsTakeSingleStageBitsOnly)
{
    const uint32_t code[] = {0x07230203u};
    ResourceRef<Shader> vertex = registry.createShader(code, sizeof(code));
    ResourceRef<Shader> fragment = registry.createShader(code, sizeof(code));
    // Stage keys are single bits, here 1 and 16; passing a null entry name on the second call
    // keeps "shade".
    effect->setShader(1, vertex.get(), "main");
    effect->setShader(16, fragment.get(), "shade");
    effect->setShader(16, fragment.get(), nullptr);
    EXPECT_EQ(effect->getShader(1), vertex.get());
    EXPECT_EQ(effect->getShader(16), fragment.get());
    EXPECT_EQ(effect->getEntryName(16), "shade");
    EXPECT_EQ(effect->getShader(32), nullptr);

    testing::internal::CaptureStdout();
    // Stage 3 has two bits set, so setShader refuses it with a fatal-error line and leaves slot 1
    // and its entry name unchanged; getShader(64) also logs and returns null.
    effect->setShader(3, vertex.get(), "bad");
    Shader* invalid = effect->getShader(64);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(invalid, nullptr);
    EXPECT_EQ(effect->getShader(1), vertex.get());
    EXPECT_EQ(effect->getEntryName(1), "main");
    EXPECT_NE(output.find("[FATAL ERROR] Invalid shaderstage specified for "
                          "setShader tsRenderer/src/Effect:156\n"),
              std::string::npos);
    EXPECT_NE(output.find("[FATAL ERROR] Invalid shaderstage specified for "
                          "getShader tsRenderer/src/Effect:36\n"),
              std::string::npos);
}

TEST_F(EffectMaterialTest, MaterialTakesItsShapeFromTheEffect)
{
    EXPECT_EQ(material->getEffect(), effect.get());
    // Set 0 has nothing written yet, and set 2 is past the effect's two sets, so both return null.
    EXPECT_EQ(material->getDescriptorSet(0), nullptr);
    EXPECT_EQ(material->getDescriptorSet(2), nullptr);
    // Each binding's record is sized by its count and type: one view and sampler for binding 0,
    // two views for binding 1, and one buffer with its range for binding 2.
    const std::vector<MaterialBinding>& set1 = material->getBoundResources(1);
    ASSERT_EQ(set1.size(), 3u);
    EXPECT_EQ(set1[0].imageViews.size(), 1u);
    EXPECT_EQ(set1[0].samplers.size(), 1u);
    EXPECT_TRUE(set1[0].buffers.empty());
    EXPECT_EQ(set1[1].imageViews.size(), 2u);
    EXPECT_TRUE(set1[1].samplers.empty());
    EXPECT_EQ(set1[2].buffers.size(), 1u);
    EXPECT_EQ(set1[2].ranges.size(), 1u);
    EXPECT_TRUE(set1[2].imageViews.empty());

    unsigned char block[Material::ParameterSize];
    for (size_t i = 0; i < sizeof(block); ++i)
        block[i] = static_cast<unsigned char>(i);
    // The whole block is copied, so byte 95 reads back as 95.
    material->setParameters(block);
    EXPECT_EQ(static_cast<const unsigned char*>(material->getParameters())[95], 95);
}

TEST_F(EffectMaterialTest, UpdateWritesAFreshSetAndRetiresTheOldOnes)
{
    writeWholeSet1();
    gfx::DescriptorSet* before = material->getDescriptorSet(1);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->written.at(0).imageViews[0], view);
    EXPECT_EQ(before->written.at(0).samplers[0], sampler->getSampler());
    EXPECT_EQ(before->written.at(1).imageViews[1], otherView);
    EXPECT_EQ(before->written.at(2).offsets[0], 256u);

    // Each update writes a new set; the earlier ones get a release frame stamped, while the
    // current one keeps ~0, which marks a set still in use.
    writeWholeSet1();
    gfx::DescriptorSet* first = material->getDescriptorSet(1);
    writeWholeSet1();
    gfx::DescriptorSet* second = material->getDescriptorSet(1);
    EXPECT_NE(first, before);
    EXPECT_NE(second, first);
    EXPECT_NE(before->releaseFrame, ~uint64_t{0});
    EXPECT_NE(first->releaseFrame, ~uint64_t{0});
    EXPECT_EQ(second->releaseFrame, ~uint64_t{0});
    // Two sets are waiting for release: the first written and the one after it.
    EXPECT_EQ(registry.getAllocator().getLayoutPool(effect->getDescriptorSetLayoutId(1))->getReleasedCount(),
              2u);
}

TEST_F(EffectMaterialTest, PartialUpdateRewritesWhatItLeavesOutFromTheRecord)
{
    writeWholeSet1();
    // Only binding 1, element 1 changes; the new set must still carry everything
    // else.
    gfx::ImageView* views[] = {otherView};
    // Only element 1 of binding 1 changes, from the first element 1 up to count 1.
    gfx::DescriptorWrite write{nullptr, nullptr, views, 1, 1, 1, nullptr, nullptr};
    material->updateDescriptorSet(1, &write, 1);

    // The fresh set is written in full: the untouched bindings and element 0 of binding 1 are
    // taken from the material's record, which now also holds the new view.
    gfx::DescriptorSet* fresh = material->getDescriptorSet(1);
    EXPECT_EQ(fresh->written.at(0).imageViews[0], view);
    EXPECT_EQ(fresh->written.at(0).samplers[0], sampler->getSampler());
    EXPECT_EQ(fresh->written.at(1).imageViews[0], view);
    EXPECT_EQ(fresh->written.at(1).imageViews[1], otherView);
    EXPECT_EQ(fresh->written.at(2).buffers[0], uniforms);
    EXPECT_EQ(fresh->written.at(2).offsets[0], 256u);
    EXPECT_EQ(fresh->written.at(2).ranges[0], 64u);
    EXPECT_EQ(material->getBoundResources(1)[1].imageViews[1], otherView);
}

TEST_F(EffectMaterialTest, BorrowedSetIsNeverReturnedByTheMaterial)
{
    gfx::DescriptorSet* shared = nullptr;
    effect->allocateDescriptorSets(0, &shared, 1);
    // The third argument marks the set as borrowed.
    material->setDescriptorSet(0, shared, true);
    EXPECT_EQ(material->getDescriptorSet(0), shared);

    gfx::Buffer* buffers[] = {otherUniforms};
    const uint64_t ranges[] = {16};
    gfx::DescriptorWrite write{buffers, nullptr, nullptr, 1, 0, 0, nullptr, ranges};
    // An update of set 0 does not retire the borrowed set.
    material->updateDescriptorSet(0, &write, 1);
    EXPECT_EQ(shared->releaseFrame, ~uint64_t{0});

    material->setDescriptorSet(0, shared, true);
    // Destroying the material does not release the borrowed set either, so the test frees it
    // through the effect that allocated it.
    material.reset();
    registry.collectDestroyed();
    EXPECT_EQ(shared->releaseFrame, ~uint64_t{0});
    effect->freeDescriptorSets(0, &shared, 1);
}

TEST_F(EffectMaterialTest, SemanticsFindTheRecordedImageAndSamplerSlots)
{
    writeWholeSet1();
    struct Case
    {
        uint32_t semantic;
        uint64_t element;
        gfx::ImageView* view;
        bool hasView;
        bool hasSampler;
    };
    // Semantic 9 maps to a two-element binding, so element 2 is past the end; semantic 11 is a
    // uniform buffer with no image slots, and 13 is not mapped.
    const Case cases[] = {
        {7, 0, view, true, true},       // combined image and sampler
        {9, 1, otherView, true, false}, // sampled image, second element
        {9, 2, nullptr, false, false},  // past the array
        {11, 0, nullptr, false, false}, // uniform buffer: no image slots
        {13, 0, nullptr, false, false}, // unknown semantic
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "semantic " << c.semantic << " element " << c.element);
        gfx::ImageView** viewSlot = nullptr;
        gfx::Sampler** samplerSlot = nullptr;
        material->findSemanticResources(c.semantic, c.element, &viewSlot, &samplerSlot);
        EXPECT_EQ(viewSlot != nullptr, c.hasView);
        EXPECT_EQ(samplerSlot != nullptr, c.hasSampler);
        // A found slot points into the material's record, so it holds the view or sampler written
        // by writeWholeSet1.
        if (viewSlot)
        {
            EXPECT_EQ(*viewSlot, c.view);
        }
        if (samplerSlot)
        {
            EXPECT_EQ(*samplerSlot, sampler->getSampler());
        }
    }

    uint64_t set = 0;
    uint64_t binding = 0;
    EXPECT_TRUE(effect->findSemanticBinding(9, &set, &binding));
    EXPECT_EQ(set, 1u);
    EXPECT_EQ(binding, 1u);
    // An unmapped semantic reports false.
    EXPECT_FALSE(effect->findSemanticBinding(13, &set, &binding));

    gfx::ImageView** viewSlot = nullptr;
    gfx::Sampler** samplerSlot = nullptr;
    // Arguments that name no image binding of this effect leave both slots null.
    material->getBindingSlots(4, 0, 0, &viewSlot, &samplerSlot);
    EXPECT_EQ(viewSlot, nullptr);
    EXPECT_EQ(samplerSlot, nullptr);
}

} // namespace
