#include "renderpipeline/RoutineBindingSet.h"

#include "Effect.h"
#include "ResourceRegistry.h"
#include "app/Logger.h"

#include <string>

namespace
{

const char* descriptorTypeName(uint32_t type)
{
    switch (type)
    {
    case gfx::DescriptorType::CombinedImageSampler:
        return "a sampled texture";
    case gfx::DescriptorType::Sampler:
        return "a sampler";
    case gfx::DescriptorType::SampledImage:
        return "a texture";
    case gfx::DescriptorType::UniformBufferDynamic:
        return "a dynamic uniform buffer";
    case gfx::DescriptorType::UniformBuffer:
        return "a uniform buffer";
    case gfx::DescriptorType::StorageBuffer:
        return "a storage buffer";
    case gfx::DescriptorType::StorageBufferDynamic:
        return "a dynamic storage buffer";
    case gfx::DescriptorType::StorageImage:
        return "a storage image";
    default:
        return "an unknown binding";
    }
}

// Why the effect's set 0 cannot take what the routine writes into it, or empty when it can. Every
// binding the effect declares must be written with its own kind, and nothing written where the effect
// declares nothing: a package's effects are made for the chain they are drawn with, and a descriptor
// left unwritten or written with the wrong kind brings the device down.
std::string setZeroMismatch(const ts::Effect& effect, const std::vector<RoutineUniformBinding>& uniforms,
                            const std::vector<RoutineImageBinding>& images)
{
    const gfx::DescriptorBinding* declared = nullptr;
    uint64_t declaredCount = 0;
    effect.getBindings(0, &declared, &declaredCount);
    const auto find = [&](uint32_t binding) -> const gfx::DescriptorBinding*
    {
        for (uint64_t i = 0; i < declaredCount; ++i)
            if (declared[i].binding == binding)
                return &declared[i];
        return nullptr;
    };
    for (const RoutineUniformBinding& uniform : uniforms)
    {
        const gfx::DescriptorBinding* d = find(uniform.binding);
        if (!d)
            return "binding " + std::to_string(uniform.binding) + " is missing, the pipeline gives " +
                   descriptorTypeName(uniform.descriptorType);
        if (d->type != uniform.descriptorType)
            return "binding " + std::to_string(uniform.binding) + " is " + descriptorTypeName(d->type) +
                   ", the pipeline gives " + descriptorTypeName(uniform.descriptorType);
    }
    for (const RoutineImageBinding& image : images)
    {
        const gfx::DescriptorBinding* d = find(image.binding);
        const uint64_t count = image.firstElement + image.images.size();
        if (!d || !gfx::DescriptorType::usesImageViews(d->type))
            return "binding " + std::to_string(image.binding) + " is " +
                   (d ? descriptorTypeName(d->type) : "missing") + ", the pipeline gives textures";
        if (d->count != count)
            return "binding " + std::to_string(image.binding) + " holds " + std::to_string(d->count) +
                   " textures, the pipeline gives " + std::to_string(count);
    }
    for (uint64_t i = 0; i < declaredCount; ++i)
    {
        const uint32_t binding = declared[i].binding;
        bool written = false;
        for (const RoutineUniformBinding& uniform : uniforms)
            written = written || uniform.binding == binding;
        for (const RoutineImageBinding& image : images)
            written = written || image.binding == binding;
        if (!written)
            return "binding " + std::to_string(binding) + " (" + descriptorTypeName(declared[i].type) +
                   ") is not given by the pipeline";
    }
    return {};
}

} // namespace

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
    if (effect->getBindingCount(0) > 0)
    {
        const std::string mismatch = setZeroMismatch(*effect, uniformBindings, imageBindings);
        if (!mismatch.empty())
        {
            Logger::instance().log(
                LogLevel::Error, 2048,
                "The scene package's effect \"%s\" does not fit this render pipeline (set 0 %s): "
                "what it draws is left out.",
                registry->getEffectName(effect).c_str(), mismatch.c_str());
            effectBindings.emplace(effect, nullptr);
            return nullptr;
        }
    }
    auto* binding = new RoutineEffectBinding;
    binding->description = state.describe();
    // Only dynamic buffers take an offset at bind time; a plain uniform buffer (the UI routine's
    // clip-space matrix) has none, and counting it would shift every offset after it.
    for (const RoutineUniformBinding& uniform : uniformBindings)
    {
        const bool dynamic = uniform.descriptorType == gfx::DescriptorType::UniformBufferDynamic ||
                             uniform.descriptorType == gfx::DescriptorType::StorageBufferDynamic;
        if (dynamic && binding->dynamicOffsetCount < 8)
            binding->dynamicOffsets[binding->dynamicOffsetCount++] = static_cast<uint32_t>(uniform.offset);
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
