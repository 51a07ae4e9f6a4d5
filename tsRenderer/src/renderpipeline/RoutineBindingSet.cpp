#include "renderpipeline/RoutineBindingSet.h"

#include "Effect.h"
#include "ResourceRegistry.h"
#include "Shader.h"
#include "renderpipeline/ObjectDescriptorSets.h"

#include <string>

std::mutex& firstUseCreationLock()
{
    static std::mutex lock;
    return lock;
}

RoutineBindingSet::~RoutineBindingSet()
{
    for (auto& [effect, binding] : effectBindings)
        delete binding;
}

RoutineEffectBinding* RoutineBindingSet::getEffectBinding(ts::Effect* effect)
{
    auto it = effectBindings.find(effect);
    if (it != effectBindings.end())
        return it->second;
    std::string mismatch;
    if (effect->getBindingCount(0) > 0)
        mismatch = setMismatch(*effect, 0, uniformBindings.data(), static_cast<uint32_t>(uniformBindings.size()),
                               imageBindings.data(), static_cast<uint32_t>(imageBindings.size()));
    if (mismatch.empty())
        mismatch = objectSetMismatch(*effect);
    if (refuseUnfitEffect(*effect, mismatch))
    {
        effectBindings.emplace(effect, nullptr);
        return nullptr;
    }
    auto* binding = new RoutineEffectBinding;
    binding->state = state;
    // A device without independent blending takes one write mask for every target: there the targets
    // the shader leaves are written too (with undefined values) rather than masked off.
    const bool independentBlend =
        !registry || gfx::hasDeviceFeature(registry->getDevice(), gfx::DeviceFeature::IndependentBlend);
    const ts::Shader* fragment = effect->getShader(gfx::ShaderStage::Fragment);
    if (fragment && independentBlend)
        for (uint32_t i = 0; i < binding->state.blend.attachmentCount && i < gfx::MaxAttachmentOutputs; ++i)
            if (!(fragment->getOutputLocations() & (1u << i)))
                binding->state.blendStates[i].colorWriteMask = 0;
    binding->description = binding->state.describe();
    // Only dynamic buffers take an offset at bind time; a plain uniform buffer (the UI routine's
    // clip-space matrix) has none, and counting it would shift every offset after it. The written
    // descriptor already holds each binding's offset (the cluster buffer's place in its attachment),
    // so the bind-time offsets are 0: given again there, the offset would count twice.
    for (const RoutineUniformBinding& uniform : uniformBindings)
    {
        const bool dynamic = uniform.descriptorType == gfx::DescriptorType::UniformBufferDynamic ||
                             uniform.descriptorType == gfx::DescriptorType::StorageBufferDynamic;
        if (dynamic && binding->dynamicOffsetCount < 8)
            binding->dynamicOffsets[binding->dynamicOffsetCount++] = 0;
    }
    if (effect->getBindingCount(0) > 0)
    {
        const std::lock_guard<std::mutex> guard(firstUseCreationLock());
        binding->layoutId = effect->getDescriptorSetLayoutId(0);
        effect->allocateDescriptorSets(0, &binding->descriptorSet, 1);
        writeRoutineBindings(registry->getDevice(), binding->descriptorSet, uniformBindings.data(),
                             static_cast<uint32_t>(uniformBindings.size()), imageBindings.data(),
                             static_cast<uint32_t>(imageBindings.size()));
    }
    effectBindings.emplace(effect, binding);
    return binding;
}

void RoutineBindingSet::release()
{
    for (auto& [effect, binding] : effectBindings)
    {
        if (binding && binding->descriptorSet)
            registry->getAllocator().freeSets(binding->layoutId, &binding->descriptorSet, 1);
        delete binding;
    }
    effectBindings.clear();
    effectBindings.rehash(8);
}
