#pragma once

// Descriptor sets on OpenGL, which has only flat binding points per kind of resource. Sets are CPU
// records; a pipeline's GLPipelineLayout gives each of its sets a base binding point per kind, binding a
// set writes the GL binding calls into a command list, and the shaders' (set, binding) decorations are
// rewritten to the same flat numbers before SPIR-V becomes GLSL. Both sides count, per kind, the
// descriptors of the sets before and the bindings before in ascending binding order.

#include "opengl/GLHandles.h"

#include <cstdint>
#include <vector>

namespace spirv_cross
{
class Compiler;
}

class GLCommandWriter;

// The GL binding-point kinds, in the order of a set's base record.
enum class GLBindingKind : uint32_t
{
    StorageBuffer = 0, // types 5, 6: shader storage binding index
    UniformBuffer = 1, // types 3, 4: uniform buffer binding index
    StorageImage = 2,  // type 7: image unit
    Texture = 3,       // types 0, 1, 2: texture (and sampler) unit
    None = 4,          // any other type: counted nowhere
};

GLBindingKind glBindingKind(uint32_t descriptorType);

// Ranges of buffer descriptors are bound rounded up to a multiple of this.
constexpr uint64_t GLBufferRangeGranule = 16;

namespace gldesc
{

gfx::DescriptorSetLayout* createDescriptorSetLayout(uint64_t count, const gfx::DescriptorBinding* bindings);
void destroyDescriptorSetLayout(gfx::DescriptorSetLayout* layout);
// Room for the sum of the set counts.
gfx::DescriptorPool* createDescriptorPool(uint64_t layoutCount, const uint64_t* setCounts);
void destroyDescriptorPool(gfx::DescriptorPool* pool);
// Null sets (with an Error line) when the pool has fewer than count sets left.
void allocateDescriptorSets(gfx::DescriptorPool* pool, gfx::DescriptorSetLayout* layout, uint64_t count,
                            gfx::DescriptorSet** out);
// A write fills count entries of its binding from its first element on; a write to a binding the
// layout lacks, or past the binding's entries, is skipped with an Error line.
void updateDescriptorSets(gfx::DescriptorSet* set, uint64_t writeCount, const gfx::DescriptorWrite* writes);

} // namespace gldesc

class GLPipelineLayout
{
  public:
    struct SetBase
    {
        uint32_t storageBufferBase = 0;
        uint32_t uniformBufferBase = 0;
        uint32_t storageImageBase = 0;
        uint32_t textureBase = 0;

        uint32_t base(GLBindingKind kind) const;
    };
    struct ImageAccess
    {
        bool read = false;
        bool write = false;
    };

    // layouts[s] is the layout of set s; a null layout holds no descriptors.
    GLPipelineLayout(uint32_t setCount, const gfx::DescriptorSetLayout* const* layouts);

    // The GL binding calls of the set's entries, its dynamic offsets (one per entry of type 3 or 6, in
    // entry order) added to those entries' offsets. Missing offsets count as 0.
    void bindSet(GLCommandWriter& writer, uint32_t setIndex, const gfx::DescriptorSet& set,
                 uint32_t dynamicOffsetCount, const uint32_t* dynamicOffsets) const;

    std::vector<SetBase> sets;
    std::vector<ImageAccess> imageAccess; // by image unit
};

// Rewrites the Binding decorations of every uniform buffer, storage buffer, storage image and combined
// image sampler of the pipeline's stages to the flat numbering, and drops their DescriptorSet
// decorations. Separate images and samplers keep theirs.
void remapShaderBindings(spirv_cross::Compiler* const* stages, uint32_t stageCount);
