/*
 * Keeps descriptor sets for OpenGL as CPU-side records and turns them into GL binding calls on
 * per-kind flat binding points. A layout sorts its bindings by number and records where each
 * binding's entries start in a flat entry array. Pools hand out preallocated sets in order, and
 * updates fill those entries by binding and element. GLPipelineLayout sums per-kind descriptor
 * counts over a pipeline's sets to give each set base points, and bindSet adds a per-kind running
 * count within the set. remapShaderBindings numbers shader resources per kind in ascending set,
 * then binding, order.
 */
#include "opengl/GLDescriptorSets.h"

#include "app/Logger.h"
#include "opengl/GLCommandStream.h"
#include "opengl/GLFormats.h"

#include <GL/glcorearb.h>
#include <algorithm>
#include <map>
#include <spirv_cross.hpp>
#include <utility>

using ull = unsigned long long;

// Dynamic buffer types share their static type's kind. Every sampler and image type except storage
// images maps to Texture, so in bindSet separate images and samplers still use up texture-unit
// numbers even though they bind nothing.
GLBindingKind glBindingKind(uint32_t descriptorType)
{
    switch (descriptorType)
    {
    case gfx::DescriptorType::StorageBuffer:
    case gfx::DescriptorType::StorageBufferDynamic:
        return GLBindingKind::StorageBuffer;
    case gfx::DescriptorType::UniformBufferDynamic:
    case gfx::DescriptorType::UniformBuffer:
        return GLBindingKind::UniformBuffer;
    case gfx::DescriptorType::StorageImage:
        return GLBindingKind::StorageImage;
    case gfx::DescriptorType::CombinedImageSampler:
    case gfx::DescriptorType::Sampler:
    case gfx::DescriptorType::SampledImage:
        return GLBindingKind::Texture;
    default:
        return GLBindingKind::None;
    }
}

namespace gldesc
{

gfx::DescriptorSetLayout* createDescriptorSetLayout(uint64_t count, const gfx::DescriptorBinding* bindings)
{
    // The caller owns the returned layout and releases it with destroyDescriptorSetLayout.
    auto* layout = new gfx::DescriptorSetLayout();
    layout->bindings.assign(bindings, bindings + count);
    // Entries are laid out in ascending binding order, which bindSet's per-kind counters and the
    // shader remap both depend on; stable_sort keeps bindings with the same number in their input
    // order.
    std::stable_sort(layout->bindings.begin(), layout->bindings.end(),
                     [](const gfx::DescriptorBinding& a, const gfx::DescriptorBinding& b)
                     { return a.binding < b.binding; });
    // An empty layout gets largestBinding 0, so firstEntry still has one slot.
    layout->largestBinding = layout->bindings.empty() ? 0 : layout->bindings.back().binding;
    // firstEntry is indexed by binding number, so it has one slot per number up to the largest,
    // and numbers that are not used stay 0.
    layout->firstEntry.assign(uint64_t(layout->largestBinding) + 1, 0);
    for (const gfx::DescriptorBinding& binding : layout->bindings)
    {
        // Example: bindings 3 (count 2) and 0 (count 1) sort to 0, 3, which gives firstEntry[0] =
        // 0, firstEntry[3] = 1 and three descriptors in all. A repeated number keeps the offset of
        // its last copy.
        layout->firstEntry[binding.binding] = layout->totalDescriptors;
        layout->totalDescriptors += binding.count;
    }
    return layout;
}

void destroyDescriptorSetLayout(gfx::DescriptorSetLayout* layout)
{
    delete layout;
}

gfx::DescriptorPool* createDescriptorPool(uint64_t layoutCount, const uint64_t* setCounts)
{
    // The set vector is sized once here and never grows, so the pointers that
    // allocateDescriptorSets hands out stay valid for the pool's life.
    auto* pool = new gfx::DescriptorPool();
    uint64_t total = 0;
    for (uint64_t i = 0; i < layoutCount; ++i)
        total += setCounts[i];
    pool->sets.resize(total);
    return pool;
}

void destroyDescriptorPool(gfx::DescriptorPool* pool)
{
    delete pool;
}

void allocateDescriptorSets(gfx::DescriptorPool* pool, gfx::DescriptorSetLayout* layout, uint64_t count,
                            gfx::DescriptorSet** out)
{
    // Sets are handed out from the front and used only grows, so used never exceeds the size and
    // the subtraction cannot wrap. On failure every output is nulled and nothing is consumed.
    if (count > pool->sets.size() - pool->used)
    {
        Logger::instance().log(LogLevel::Error, 2048,
                               "OpenGL device: a descriptor pool of %llu sets cannot hand out %llu more",
                               ull(pool->sets.size()), ull(count));
        std::fill(out, out + count, nullptr);
        return;
    }
    for (uint64_t i = 0; i < count; ++i)
    {
        gfx::DescriptorSet& set = pool->sets[pool->used + i];
        set.layout = layout;
        // Each entry's kind is copied from its binding in sorted order, so the entries of binding
        // b start at firstEntry[b].
        set.entries.assign(layout->totalDescriptors, gfx::DescriptorEntry{});
        uint64_t entry = 0;
        for (const gfx::DescriptorBinding& binding : layout->bindings)
            for (uint32_t e = 0; e < binding.count; ++e)
                set.entries[entry++].kind = binding.type;
        out[i] = &set;
    }
    pool->used += count;
}

void updateDescriptorSets(gfx::DescriptorSet* set, uint64_t writeCount, const gfx::DescriptorWrite* writes)
{
    const gfx::DescriptorSetLayout& layout = *set->layout;
    for (uint64_t w = 0; w < writeCount; ++w)
    {
        const gfx::DescriptorWrite& write = writes[w];
        // The first binding with the write's number wins.
        const auto binding =
            std::find_if(layout.bindings.begin(), layout.bindings.end(),
                         [&](const gfx::DescriptorBinding& b) { return b.binding == write.binding; });
        // The element range is checked without adding the two values, so a huge count cannot
        // overflow. Example: a binding of 4 with first element 3 takes a count of 1, and a count
        // of 2 is refused because 2 > 4 - 3.
        if (binding == layout.bindings.end() || write.firstElement > binding->count ||
            write.count > binding->count - write.firstElement)
        {
            Logger::instance().log(
                LogLevel::Error, 2048,
                "OpenGL device: descriptor write of %llu elements from %llu to binding %llu does "
                "not fit the set's layout; skipped",
                ull(write.count), ull(write.firstElement), ull(write.binding));
            continue;
        }
        const uint64_t first = layout.firstEntry[binding->binding] + write.firstElement;
        for (uint64_t j = 0; j < write.count; ++j)
        {
            gfx::DescriptorEntry& entry = set->entries[first + j];
            // The switch follows the kind that the entry got from its layout, not anything in the
            // write, and the write's arrays are read at j, relative to firstElement.
            switch (entry.kind)
            {
            case gfx::DescriptorType::CombinedImageSampler:
                entry.view = write.imageViews[j];
                entry.sampler = write.samplers[j];
                break;
            case gfx::DescriptorType::Sampler:
                entry.sampler = write.samplers[j];
                break;
            case gfx::DescriptorType::SampledImage:
            case gfx::DescriptorType::StorageImage:
                entry.view = write.imageViews[j];
                break;
            case gfx::DescriptorType::UniformBufferDynamic:
            case gfx::DescriptorType::UniformBuffer:
            case gfx::DescriptorType::StorageBuffer:
            case gfx::DescriptorType::StorageBufferDynamic:
                entry.buffer = write.buffers[j];
                // Without an offsets array every offset is 0.
                entry.offset = write.offsets ? write.offsets[j] : 0;
                // Rounds up to the granule: a range of 20 becomes 32, 16 stays 16, and 0 stays 0.
                entry.range = (write.ranges[j] + GLBufferRangeGranule - 1) / GLBufferRangeGranule *
                              GLBufferRangeGranule;
                break;
            default:
                break;
            }
        }
    }
}

} // namespace gldesc

// ---- Pipeline layout --------------------------------------------------------------------------------

uint32_t GLPipelineLayout::SetBase::base(GLBindingKind kind) const
{
    // Kinds outside the four families give 0.
    switch (kind)
    {
    case GLBindingKind::StorageBuffer:
        return storageBufferBase;
    case GLBindingKind::UniformBuffer:
        return uniformBufferBase;
    case GLBindingKind::StorageImage:
        return storageImageBase;
    case GLBindingKind::Texture:
        return textureBase;
    default:
        return 0;
    }
}

GLPipelineLayout::GLPipelineLayout(uint32_t setCount, const gfx::DescriptorSetLayout* const* layouts)
{
    // totals is indexed by GLBindingKind's value, so the order of the SetBase fields in the push
    // below must match that enum's order.
    uint32_t totals[4] = {};
    for (uint32_t s = 0; s < setCount; ++s)
    {
        // Each set's bases are the totals of the sets before it. Example: if set 0 holds two
        // uniform buffers, set 1 gets uniformBufferBase 2. A null layout still gets a base record
        // and adds nothing.
        sets.push_back({totals[0], totals[1], totals[2], totals[3]});
        if (!layouts[s])
            continue;
        for (const gfx::DescriptorBinding& binding : layouts[s]->bindings)
        {
            const GLBindingKind kind = glBindingKind(binding.type);
            if (kind == GLBindingKind::None)
                continue;
            totals[uint32_t(kind)] += binding.count;
            // imageAccess grows by one record per storage-image descriptor across all sets, so its
            // index is the image unit that bindSet computes.
            if (kind == GLBindingKind::StorageImage)
                imageAccess.insert(imageAccess.end(), binding.count,
                                   {(binding.access & gfx::AccessKind::Read) != 0,
                                    (binding.access & gfx::AccessKind::Write) != 0});
        }
    }
}

void GLPipelineLayout::bindSet(GLCommandWriter& writer, uint32_t setIndex, const gfx::DescriptorSet& set,
                               uint32_t dynamicOffsetCount, const uint32_t* dynamicOffsets) const
{
    // An index past the layout's sets binds nothing.
    if (setIndex >= sets.size())
        return;
    const SetBase& base = sets[setIndex];
    // The counters count, per kind, the entries of this set already passed in entry order.
    // Example: with a textureBase of 3, the set's second texture entry binds unit 4.
    uint32_t counters[4] = {};
    uint32_t nextDynamic = 0;
    for (const gfx::DescriptorEntry& entry : set.entries)
    {
        const GLBindingKind kind = glBindingKind(entry.kind);
        if (kind == GLBindingKind::None)
            continue;
        const uint32_t point = base.base(kind) + counters[uint32_t(kind)]++;
        uint64_t dynamicOffset = 0;
        // Dynamic offsets are used in entry order. The index advances even when offsets run out,
        // so later dynamic entries get 0, not a shifted offset.
        if (gfx::DescriptorType::isDynamic(entry.kind))
        {
            if (nextDynamic < dynamicOffsetCount)
                dynamicOffset = dynamicOffsets[nextDynamic];
            ++nextDynamic;
        }
        switch (kind)
        {
        case GLBindingKind::Texture:
        {
            if (entry.kind != gfx::DescriptorType::CombinedImageSampler || !entry.view)
                break; // separate images and samplers bind nothing
            const gfx::Image& image = *entry.view->image;
            const uint32_t target = glutil::textureTarget(image);
            // The texture bind goes to the unit selected just before it, so these two calls must
            // stay in this order.
            writer.activeTexture(GL_TEXTURE0 + point);
            writer.bindTexture(target, image.name);
            writer.bindSampler(point, entry.sampler ? entry.sampler->name : 0);
            // The base and max levels are set on the texture object itself, so an image used
            // through several views keeps the levels of the last view bound.
            writer.texParameteri(target, GL_TEXTURE_BASE_LEVEL, int32_t(entry.view->baseLevel));
            writer.texParameteri(target, GL_TEXTURE_MAX_LEVEL, int32_t(entry.view->maxLevel));
            break;
        }
        case GLBindingKind::UniformBuffer:
        case GLBindingKind::StorageBuffer:
            if (!entry.buffer)
                break;
            writer.bindBufferRange(kind == GLBindingKind::UniformBuffer ? GL_UNIFORM_BUFFER
                                                                        : GL_SHADER_STORAGE_BUFFER,
                                   point, entry.buffer->name, entry.offset + dynamicOffset, entry.range);
            break;
        case GLBindingKind::StorageImage:
        {
            if (!entry.view)
                break;
            const gfx::Image& image = *entry.view->image;
            // A unit with no access record binds read-write, and so does one marked both read and
            // write, or neither.
            const ImageAccess access = point < imageAccess.size() ? imageAccess[point] : ImageAccess{};
            const uint32_t mode = access.read && !access.write   ? GL_READ_ONLY
                                  : access.write && !access.read ? GL_WRITE_ONLY
                                                                 : GL_READ_WRITE;
            // The view's level; every layer (or slice) of an array, cube or 3D image.
            const uint32_t target = glutil::textureTarget(image);
            // Any target other than 1D or 2D binds all layers at the view's base level.
            const bool layered = target != GL_TEXTURE_2D && target != GL_TEXTURE_1D;
            writer.bindImageTexture(point, image.name, entry.view->baseLevel, layered, 0, mode,
                                    glutil::glPixelFormat(image.format).internalFormat);
            break;
        }
        default:
            break;
        }
    }
}

// ---- Shader remap -----------------------------------------------------------------------------------

void remapShaderBindings(spirv_cross::Compiler* const* stages, uint32_t stageCount)
{
    // One Use per stage that declares a resource, so the same set and binding in several stages
    // gets one number.
    struct Use
    {
        spirv_cross::Compiler* compiler;
        spirv_cross::ID id;
    };
    struct Binding
    {
        uint32_t count = 1;
        std::vector<Use> uses;
    };
    // Per set, per kind (in the counters' order below), the bindings in ascending number.
    constexpr uint32_t kinds = 4;
    // The nested std::map orders bindings by set, then by number, which the numbering pass below
    // relies on.
    std::map<uint32_t, std::map<uint32_t, Binding>> bindings[kinds];

    for (uint32_t s = 0; s < stageCount; ++s)
    {
        spirv_cross::Compiler& compiler = *stages[s];
        const spirv_cross::ShaderResources resources = compiler.get_shader_resources();
        // This array's kind order is not GLBindingKind's order. That does not matter, because each
        // kind is numbered with its own counter.
        const spirv_cross::SmallVector<spirv_cross::Resource>* lists[kinds] = {
            &resources.sampled_images, &resources.storage_buffers, &resources.storage_images,
            &resources.uniform_buffers};
        for (uint32_t kind = 0; kind < kinds; ++kind)
        {
            for (const spirv_cross::Resource& resource : *lists[kind])
            {
                const uint32_t set = compiler.get_decoration(resource.id, spv::DecorationDescriptorSet);
                const uint32_t number = compiler.get_decoration(resource.id, spv::DecorationBinding);
                const spirv_cross::SPIRType& type = compiler.get_type(resource.type_id);
                uint32_t count = 1;
                if (!type.array.empty())
                {
                    count = 0;
                    for (uint32_t size : type.array)
                        count += size;
                }
                Binding& binding = bindings[kind][set][number];
                // If stages disagree on a binding's size, the stage read last sets it.
                binding.count = count;
                binding.uses.push_back({&compiler, resource.id});
            }
        }
    }

    for (uint32_t kind = 0; kind < kinds; ++kind)
    {
        // The counter runs across all sets of one kind. Example: uniform buffers at set 0 binding
        // 1 and set 1 binding 0 become bindings 0 and 1.
        uint32_t counter = 0;
        for (auto& [set, numbers] : bindings[kind])
            for (auto& [number, binding] : numbers)
            {
                for (const Use& use : binding.uses)
                {
                    // The set decoration is dropped so that only the flat number is left for GL.
                    use.compiler->unset_decoration(use.id, spv::DecorationDescriptorSet);
                    use.compiler->set_decoration(use.id, spv::DecorationBinding, counter);
                }
                counter += binding.count;
            }
    }
}
