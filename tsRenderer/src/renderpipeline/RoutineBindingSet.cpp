#include "renderpipeline/RoutineBindingSet.h"

#include "Effect.h"
#include "ResourceRegistry.h"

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
    auto* binding = new RoutineEffectBinding;
    binding->description = state.describe();
    binding->dynamicOffsetCount = static_cast<uint32_t>(uniformBindings.size());
    for (size_t i = 0; i < uniformBindings.size() && i < 8; ++i)
        binding->dynamicOffsets[i] = static_cast<uint32_t>(uniformBindings[i].offset);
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
        if (binding->descriptorSet)
            registry->getAllocator().freeSets(binding->layoutId, &binding->descriptorSet, 1);
        delete binding;
    }
    effectBindings.clear();
    effectBindings.rehash(8);
}
