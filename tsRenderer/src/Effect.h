#pragma once

#include "Resource.h"
#include "gfx/Gfx.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ts
{

class ResourceRegistry;
class Shader;

struct EffectSet
{
    std::vector<gfx::DescriptorBinding> bindings; // sorted by binding number
    uint64_t layoutId = 0;                        // 0 for a set without bindings
};

struct SemanticBinding
{
    uint64_t set;
    uint64_t binding;
};

// A shader program as the engine sees it: up to six stages, the vertex layout its vertex shader expects,
// its descriptor sets with shared layout ids, and where material-parameter semantics are bound.
class Effect : public Resource
{
  public:
    static constexpr uint32_t StageCount = 6;

    explicit Effect(ResourceRegistry* registry);

    void queueDestroy() override;

    // stage is one stage bit: 1, 2, 4, 8, 16 or 32. A null entry name keeps the slot's earlier name.
    void setShader(uint32_t stage, Shader* shader, const char* entryName);
    Shader* getShader(uint32_t stage) const;
    const std::string& getEntryName(uint32_t stage) const;

    void setVertexLayout(const uint32_t* formats, uint64_t count);
    void getVertexLayout(const uint32_t** formats, uint64_t* count) const;

    void setDescriptorSetLayouts(uint64_t setCount, const uint64_t* counts,
                                 const gfx::DescriptorBinding* const* bindings);
    uint64_t getDescriptorSetCount() const { return sets.size(); }
    uint32_t getBindingCount(uint64_t set) const;
    void getBindings(uint64_t set, const gfx::DescriptorBinding** records, uint64_t* count) const;
    uint64_t getDescriptorSetLayoutId(uint64_t set) const;

    void allocateDescriptorSets(uint64_t set, gfx::DescriptorSet** out, uint64_t count);
    void freeDescriptorSets(uint64_t set, gfx::DescriptorSet* const* descriptorSets, uint64_t count);

    void setSemanticBinding(uint32_t semantic, uint64_t set, uint64_t binding);
    bool findSemanticBinding(uint32_t semantic, uint64_t* set, uint64_t* binding) const;

    ResourceRegistry* getRegistry() const { return registry; }

  private:
    struct StageSlot
    {
        Shader* shader = nullptr; // not counted
        std::string entryName;
    };

    ResourceRegistry* registry;
    std::vector<uint32_t> vertexLayout;
    std::vector<EffectSet> sets;
    std::unordered_map<uint32_t, SemanticBinding> semantics;
    StageSlot stages[StageCount];
};

} // namespace ts
