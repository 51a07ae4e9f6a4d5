#pragma once

// What a geometry routine binds at descriptor set 0 of its draws, per effect: the routine's uniform
// buffers and images written into a set of the effect's set-0 layout, made on first use. The
// graphics state is the template of every pipeline made with the binding.

#include "RoutinePass.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ts
{
class Effect;
class ResourceRegistry;
} // namespace ts

struct RoutineEffectBinding
{
    gfx::DescriptorSet* descriptorSet = nullptr; // the effect's set 0; null when set 0 has no bindings
    uint64_t layoutId = 0;
    // The binding set's state, with the colour attachments the effect's fragment shader does not write
    // masked off, so that they keep what the pass cleared them to instead of undefined values (where
    // the device blends each target on its own: gfx::DeviceFeature::IndependentBlend).
    RoutinePassState state;
    gfx::GraphicsPipelineDesc description{}; // into state
    uint32_t dynamicOffsets[8] = {};
    uint32_t dynamicOffsetCount = 0;
};

// Stage callbacks record in parallel; whatever is made on first use while recording (effect
// bindings, pipelines) reaches the shared descriptor-set allocator and the device, so those
// creations take this lock.
std::mutex& firstUseCreationLock();

class RoutineBindingSet
{
  public:
    RoutineBindingSet() = default;
    ~RoutineBindingSet();
    RoutineBindingSet(const RoutineBindingSet&) = delete;
    RoutineBindingSet& operator=(const RoutineBindingSet&) = delete;

    // Made on the first call for the effect: set 0 allocated and written with the uniform bindings
    // (in order), then the image bindings; the uniforms' offsets become the dynamic offsets. Null, with
    // one Error line, for an effect whose set 0 does not take those bindings: its draws are skipped.
    RoutineEffectBinding* getEffectBinding(ts::Effect* effect);
    // Gives every set 0 back to its allocator and forgets the bindings.
    void release();

    std::unordered_map<ts::Effect*, RoutineEffectBinding*> effectBindings; // null: the effect does not fit
    std::vector<RoutineUniformBinding> uniformBindings;
    std::vector<RoutineImageBinding> imageBindings;
    RoutinePassState state;
    ts::ResourceRegistry* registry = nullptr;
};
