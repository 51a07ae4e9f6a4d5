#pragma once

#include "Effect.h"
#include "Resource.h"
#include "gfx/Gfx.h"

#include <cstdint>
#include <vector>

namespace ts
{

class ResourceRegistry;

struct MaterialSet
{
    gfx::DescriptorSet* set = nullptr; // null until written
    uint64_t setIndex = 0;
    bool borrowed = false; // someone else's set: never returned by the material
};

// What was last written into one binding; the lists a binding's type does not use stay empty.
struct MaterialBinding
{
    uint64_t binding = 0;
    uint64_t count = 0;
    std::vector<gfx::Buffer*> buffers;
    std::vector<uint64_t> offsets;
    std::vector<uint64_t> ranges;
    std::vector<gfx::Sampler*> samplers;
    std::vector<gfx::ImageView*> imageViews;
};

class Material : public Resource
{
  public:
    static constexpr uint64_t ParameterSize = 96;

    explicit Material(ResourceRegistry* registry);
    ~Material() override;

    void queueDestroy() override;

    // Shapes the descriptor-set slots and binding records after the effect, which the material keeps
    // alive for as long as it exists.
    void setEffect(Effect* effect);
    Effect* getEffect() const { return effect.get(); }

    void setParameters(const void* block);
    const void* getParameters() const { return parameters; }

    gfx::DescriptorSet* getDescriptorSet(uint64_t set) const;
    // A set that is not borrowed is handed back to the effect when it is replaced.
    void setDescriptorSet(uint64_t set, gfx::DescriptorSet* descriptorSet, bool borrowed);
    // Writes a fresh set, never one a frame in flight may read, and retires the old one.
    void updateDescriptorSet(uint64_t set, const gfx::DescriptorWrite* writes, uint64_t count);

    // Addresses of the recorded image view and sampler at one element of an image binding; null where
    // the binding has none.
    void getBindingSlots(uint64_t set, uint64_t binding, uint64_t element, gfx::ImageView*** viewSlot,
                         gfx::Sampler*** samplerSlot);
    void findSemanticResources(uint32_t semantic, uint64_t element, gfx::ImageView*** viewSlot,
                               gfx::Sampler*** samplerSlot);

    const std::vector<MaterialBinding>& getBoundResources(uint64_t set) const { return bound[set]; }

    uint64_t renderSetId = 0;

  private:
    void releaseSets();
    void appendRecordedWrites(uint64_t set, const gfx::DescriptorWrite* writes, uint64_t count,
                              std::vector<gfx::DescriptorWrite>& out);
    void record(uint64_t set, const gfx::DescriptorWrite& write);

    unsigned char parameters[ParameterSize] = {};
    ResourceRegistry* registry;
    ResourceRef<Effect> effect;
    std::vector<MaterialSet> sets;
    std::vector<std::vector<MaterialBinding>> bound;
};

} // namespace ts
