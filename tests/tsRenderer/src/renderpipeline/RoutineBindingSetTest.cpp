// An effect's sets against what a geometry routine writes into them: a package made for another chain
// (lights in uniform buffers where the chain gives storage buffers, one shadow map where it gives
// four, a binding the chain does not give) is refused with one Error line naming the effect, instead
// of a descriptor written with the wrong kind or left unwritten.

#include "renderpipeline/RoutineBindingSet.h"

#include "Effect.h"
#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "Sampler.h"
#include "Shader.h"
#include "support/gfx_recording/RecordingBackend.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using gfx::DescriptorType::CombinedImageSampler;
using gfx::DescriptorType::StorageBuffer;
using gfx::DescriptorType::StorageBufferDynamic;
using gfx::DescriptorType::UniformBufferDynamic;

gfx::DescriptorBinding declared(uint32_t binding, uint32_t type, uint32_t count = 1)
{
    return {type, gfx::ShaderStage::Fragment, count, binding, 0};
}

struct Case
{
    const char* name;
    std::vector<gfx::DescriptorBinding> setZero;
    const char* refusal;
    std::vector<std::vector<gfx::DescriptorBinding>> laterSets = {}; // sets 1 and 2, when declared
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class RoutineBindingSetFit : public ::testing::TestWithParam<Case>
{
  protected:
    ts::ResourceRef<ts::Effect> makeEffect(const std::vector<gfx::DescriptorBinding>& setZero,
                                           const std::vector<std::vector<gfx::DescriptorBinding>>& laterSets = {})
    {
        ts::ResourceRef<ts::Effect> effect = registry.createEffect("litSurface");
        std::vector<const gfx::DescriptorBinding*> sets = {setZero.data()};
        std::vector<uint64_t> counts = {setZero.size()};
        for (const std::vector<gfx::DescriptorBinding>& set : laterSets)
        {
            sets.push_back(set.data());
            counts.push_back(set.size());
        }
        effect->setDescriptorSetLayouts(sets.size(), counts.data(), sets.data());
        return effect;
    }

    ~RoutineBindingSetFit() override
    {
        sampler.reset();
        registry.collectDestroyed();
    }

    gfxtest::RecordingBackend backend;
    ts::ResourceRegistry registry{backend.device()};
    ts::ResourceRef<ts::Sampler> sampler = registry.createSampler(gfx::SamplerDesc{});
};

// The routine's side: the technique, the light header, the light records in a storage buffer and two
// shadow maps, as the high-end chain gives them. A refused effect is never written, so the bindings
// need no live buffers or views here.
TEST_P(RoutineBindingSetFit, RefusesAnEffectWhoseSetZeroDoesNotTakeTheRoutinesBindings)
{
    const Case& c = GetParam();
    ts::ResourceRef<ts::Effect> effect = makeEffect(c.setZero, c.laterSets);
    RoutineBindingSet bindings;
    bindings.registry = &registry;
    bindings.uniformBindings = {{0, nullptr, 260, 0, UniformBufferDynamic},
                                {1, nullptr, 16, 0, UniformBufferDynamic},
                                {2, nullptr, 4096, 0, StorageBufferDynamic}};
    gfx::Sampler* shadowSampler = sampler->getSampler();
    bindings.imageBindings = {{6, 0, {{nullptr, shadowSampler}, {nullptr, shadowSampler}}}};

    testing::internal::CaptureStdout();
    const RoutineEffectBinding* first = bindings.getEffectBinding(effect.get());
    const RoutineEffectBinding* again = bindings.getEffectBinding(effect.get());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(again, nullptr);
    const std::string line =
        std::string("[ERROR] The scene package's effect \"litSurface\" does not fit this "
                    "render pipeline (") +
        c.refusal + "): what it draws is left out.\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), log.rfind("[ERROR]")) << "one line per effect: " << log;
    bindings.release();
}

TEST_F(RoutineBindingSetFit, WritesAnEffectThatTakesEveryBindingOnce)
{
    ts::ResourceRef<ts::Effect> effect =
        makeEffect({declared(0, UniformBufferDynamic), declared(1, UniformBufferDynamic),
                    declared(2, StorageBufferDynamic)});
    ts::ResourcePool* pool = registry.createResourcePool();
    gfx::Buffer* buffer =
        pool->createBuffer(4096, gfx::BufferUsage::Uniform | gfx::BufferUsage::Storage)->getBuffer();
    pool->allocate();
    RoutineBindingSet bindings;
    bindings.registry = &registry;
    bindings.uniformBindings = {{0, buffer, 260, 0, UniformBufferDynamic},
                                {1, buffer, 16, 0, UniformBufferDynamic},
                                {2, buffer, 4096, 0, StorageBufferDynamic}};
    testing::internal::CaptureStdout();
    const RoutineEffectBinding* binding = bindings.getEffectBinding(effect.get());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(binding, nullptr);
    EXPECT_NE(binding->descriptorSet, nullptr);
    EXPECT_EQ(binding->dynamicOffsetCount, 3u);
    EXPECT_EQ(bindings.getEffectBinding(effect.get()), binding);
    bindings.release();
    pool->release();
    registry.destroyResourcePool(pool);
}

// The cluster buffer lies at an offset inside its attachment: the written descriptor holds that
// offset and the bind gives 0 for it, so the shaders read from the offset once, not twice.
TEST_F(RoutineBindingSetFit, AppliesABufferOffsetOnceAtItsDescriptor)
{
    ts::ResourceRef<ts::Effect> effect =
        makeEffect({declared(0, UniformBufferDynamic), declared(1, StorageBufferDynamic),
                    declared(3, StorageBufferDynamic)});
    ts::ResourcePool* pool = registry.createResourcePool();
    gfx::Buffer* buffer =
        pool->createBuffer(8192, gfx::BufferUsage::Uniform | gfx::BufferUsage::Storage)->getBuffer();
    pool->allocate();
    RoutineBindingSet bindings;
    bindings.registry = &registry;
    bindings.uniformBindings = {{0, buffer, 260, 0, UniformBufferDynamic},
                                {1, buffer, 64, 512, StorageBufferDynamic},
                                {3, buffer, 2112, 4096, StorageBufferDynamic}};
    const RoutineEffectBinding* binding = bindings.getEffectBinding(effect.get());
    ASSERT_NE(binding, nullptr);
    ASSERT_EQ(binding->dynamicOffsetCount, 3u);
    const auto& written = binding->descriptorSet->written;
    EXPECT_EQ(written.at(1).offsets, std::vector<uint64_t>{512});
    EXPECT_EQ(written.at(3).offsets, std::vector<uint64_t>{4096});
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(binding->dynamicOffsets[i], 0u) << "dynamic offset " << i;
    bindings.release();
    pool->release();
    registry.destroyResourcePool(pool);
}

// A surface whose fragment shader writes only the colour, drawn in a pass with two more colour targets
// (the high-end opaque pass's ambient and normal targets): its pipeline leaves those targets as the
// pass cleared them instead of writing undefined values into them. A device without independent
// blending takes one mask for every target: there all three are written.
TEST_F(RoutineBindingSetFit, MasksTheColourTargetsTheFragmentShaderDoesNotWrite)
{
    ts::ResourceRef<ts::Effect> effect = makeEffect({declared(0, UniformBufferDynamic)});
    // SPIR-V: the header, then OpDecorate %10 Location 0 and OpVariable %5 %10 Output.
    const uint32_t code[] = {0x07230203u, 0x00010000u, 0u, 20u, 0u, (4u << 16) | 71u, 10u, 30u, 0u,
                             (4u << 16) | 59u, 5u, 10u, 3u};
    ts::ResourceRef<ts::Shader> fragment = registry.createShader(code, sizeof(code));
    EXPECT_EQ(fragment->getOutputLocations(), 1u);
    effect->setShader(gfx::ShaderStage::Fragment, fragment.get(), "main");
    ts::ResourcePool* pool = registry.createResourcePool();
    gfx::Buffer* buffer = pool->createBuffer(4096, gfx::BufferUsage::Uniform)->getBuffer();
    pool->allocate();
    for (bool independent : {true, false})
    {
        SCOPED_TRACE(independent ? "independent blending" : "no independent blending");
        backend.missingFeatures.clear();
        if (!independent)
            backend.missingFeatures.insert(gfx::DeviceFeature::IndependentBlend);
        RoutineBindingSet bindings;
        bindings.registry = &registry;
        bindings.uniformBindings = {{0, buffer, 260, 0, UniformBufferDynamic}};
        BlendState blends[3] = {blendOffState(), blendOffState(), blendOffState()};
        bindings.state = RoutinePassState::fullscreenDefaults(64, 64, 3, blends);
        const RoutineEffectBinding* binding = bindings.getEffectBinding(effect.get());
        ASSERT_NE(binding, nullptr);
        const gfx::BlendState* blend = binding->description.blend;
        ASSERT_EQ(blend->attachmentCount, 3u);
        const uint32_t unwritten = independent ? 0u : uint32_t(gfx::ColorWrite::All);
        EXPECT_EQ(blend->attachments[0].colorWriteMask, uint32_t(gfx::ColorWrite::All));
        EXPECT_EQ(blend->attachments[1].colorWriteMask, unwritten);
        EXPECT_EQ(blend->attachments[2].colorWriteMask, unwritten);
        EXPECT_EQ(bindings.state.blendStates[1].colorWriteMask, uint32_t(gfx::ColorWrite::All))
            << "other effects of the set keep the pass's state";
        bindings.release();
    }
    pool->release();
    registry.destroyResourcePool(pool);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RoutineBindingSetFit,
    ::testing::Values(
        Case{"UniformLightsWhereTheChainGivesStorage",
             {declared(0, UniformBufferDynamic), declared(1, UniformBufferDynamic),
              declared(2, UniformBufferDynamic), declared(6, CombinedImageSampler, 2)},
             "set 0 binding 2 is a dynamic uniform buffer, the pipeline gives a dynamic storage buffer"},
        Case{"PlainStorageWhereTheChainGivesDynamic",
             {declared(0, UniformBufferDynamic), declared(1, UniformBufferDynamic),
              declared(2, StorageBuffer), declared(6, CombinedImageSampler, 2)},
             "set 0 binding 2 is a storage buffer, the pipeline gives a dynamic storage buffer"},
        Case{"FewerShadowMaps",
             {declared(0, UniformBufferDynamic), declared(1, UniformBufferDynamic),
              declared(2, StorageBufferDynamic), declared(6, CombinedImageSampler, 1)},
             "set 0 binding 6 holds 1 textures, the pipeline gives 2"},
        Case{"BufferWhereTheChainGivesTextures",
             {declared(0, UniformBufferDynamic), declared(1, UniformBufferDynamic),
              declared(2, StorageBufferDynamic), declared(6, StorageBufferDynamic)},
             "set 0 binding 6 is a dynamic storage buffer, the pipeline gives textures"},
        Case{"NoLightRecords",
             {declared(0, UniformBufferDynamic), declared(1, UniformBufferDynamic),
              declared(6, CombinedImageSampler, 2)},
             "set 0 binding 2 is missing, the pipeline gives a dynamic storage buffer"},
        Case{"ABindingTheChainDoesNotGive",
             {declared(0, UniformBufferDynamic), declared(1, UniformBufferDynamic),
              declared(2, StorageBufferDynamic), declared(3, StorageBufferDynamic),
              declared(6, CombinedImageSampler, 2)},
             "set 0 binding 3 (a dynamic storage buffer) is not given by the pipeline"},
        // Set 1 takes the object records, set 2 is the material's own (bound without offsets).
        Case{"ATextureWhereTheObjectRecordsGo",
             {declared(0, UniformBufferDynamic), declared(1, UniformBufferDynamic),
              declared(2, StorageBufferDynamic), declared(6, CombinedImageSampler, 2)},
             "set 1 binding 0 is a sampled texture, the pipeline gives a dynamic uniform buffer",
             {{declared(0, CombinedImageSampler), declared(1, UniformBufferDynamic)}}},
        Case{"ADynamicBufferInTheMaterialsSet",
             {declared(0, UniformBufferDynamic), declared(1, UniformBufferDynamic),
              declared(2, StorageBufferDynamic), declared(6, CombinedImageSampler, 2)},
             "set 2 binding 0 is a dynamic uniform buffer, the pipeline gives no offset for it",
             {{declared(0, UniformBufferDynamic), declared(1, UniformBufferDynamic)},
              {declared(0, UniformBufferDynamic)}}}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

} // namespace
