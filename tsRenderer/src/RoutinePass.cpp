/*
 * Checks a scene effect's declared descriptor bindings against what a render pipeline's routine
 * pass supplies, and builds that pass's state, descriptor writes and graphics pipeline.
 * setMismatch compares one set in both directions, and laterSetsMismatch checks the sets after it.
 * Each returns the first mismatch as a sentence, or an empty string, which refuseUnfitEffect turns
 * into a logged error and true, or into false. RoutinePassState holds fixed-function state whose
 * describe call links it into a pipeline description for createEffectPipeline, and
 * writeRoutineBindings fills a descriptor set from the same binding lists the checks read.
 */
#include "RoutinePass.h"

#include "DescriptorSetAllocator.h"
#include "Effect.h"
#include "ResourceRegistry.h"
#include "Shader.h"
#include "app/Logger.h"

#include <algorithm>

namespace
{

// Type names with their article, phrased to fit into the mismatch sentences; a type that is not
// listed reads as an unknown binding.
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

std::string bindingMismatch(uint64_t set, uint32_t binding, const std::string& why)
{
    // Example: set 1, binding 3 and "is missing, the pipeline gives a uniform buffer" give "set 1
    // binding 3 is missing, the pipeline gives a uniform buffer".
    return "set " + std::to_string(set) + " binding " + std::to_string(binding) + " " + why;
}

} // namespace

std::string setMismatch(const ts::Effect& effect, uint64_t set, const RoutineUniformBinding* uniforms,
                        uint32_t uniformCount, const RoutineImageBinding* images, uint32_t imageBindingCount)
{
    const gfx::DescriptorBinding* declared = nullptr;
    uint64_t declaredCount = 0;
    effect.getBindings(set, &declared, &declaredCount);
    // Linear search of the set's declared bindings; null when the effect declares none with that
    // number.
    const auto find = [&](uint32_t binding) -> const gfx::DescriptorBinding*
    {
        for (uint64_t i = 0; i < declaredCount; ++i)
            if (declared[i].binding == binding)
                return &declared[i];
        return nullptr;
    };
    for (uint32_t u = 0; u < uniformCount; ++u)
    {
        const RoutineUniformBinding& uniform = uniforms[u];
        const gfx::DescriptorBinding* d = find(uniform.binding);
        if (!d)
            return bindingMismatch(set, uniform.binding,
                                   std::string("is missing, the pipeline gives ") +
                                       descriptorTypeName(uniform.descriptorType));
        if (d->type != uniform.descriptorType)
            return bindingMismatch(set, uniform.binding,
                                   std::string("is ") + descriptorTypeName(d->type) + ", the pipeline gives " +
                                       descriptorTypeName(uniform.descriptorType));
        if (d->count != 1) // the routine writes one buffer and gives one offset
            return bindingMismatch(set, uniform.binding,
                                   "holds " + std::to_string(d->count) + " buffers, the pipeline gives 1");
    }
    for (uint32_t i = 0; i < imageBindingCount; ++i)
    {
        const RoutineImageBinding& image = images[i];
        const gfx::DescriptorBinding* d = find(image.binding);
        // The routine fills elements from firstElement onward, so the declared array must end
        // exactly at its last image: a firstElement of 2 with 3 images needs a count of 5.
        const uint64_t count = image.firstElement + image.images.size();
        if (!d || !gfx::DescriptorType::usesImageViews(d->type))
            return bindingMismatch(set, image.binding,
                                   std::string("is ") + (d ? descriptorTypeName(d->type) : "missing") +
                                       ", the pipeline gives textures");
        if (d->count != count)
            return bindingMismatch(set, image.binding,
                                   "holds " + std::to_string(d->count) + " textures, the pipeline gives " +
                                       std::to_string(count));
        // Images the routine gives without a sampler (read and written in place) leave a binding
        // that samples through one without it.
        const bool unsampled = std::any_of(image.images.begin(), image.images.end(),
                                           [](const RoutineImage& given) { return !given.sampler; });
        if (unsampled && gfx::DescriptorType::usesSamplers(d->type))
            return bindingMismatch(set, image.binding,
                                   std::string("is ") + descriptorTypeName(d->type) +
                                       ", the pipeline gives an image without a sampler");
    }
    // The reverse check refuses any binding the effect declares but no uniform or image entry
    // covers, since writeRoutineBindings writes only the entries it is given.
    for (uint64_t i = 0; i < declaredCount; ++i)
    {
        const uint32_t binding = declared[i].binding;
        bool written = false;
        for (uint32_t u = 0; u < uniformCount; ++u)
            written = written || uniforms[u].binding == binding;
        for (uint32_t m = 0; m < imageBindingCount; ++m)
            written = written || images[m].binding == binding;
        if (!written)
            return bindingMismatch(set, binding,
                                   std::string("(") + descriptorTypeName(declared[i].type) +
                                       ") is not given by the pipeline");
    }
    return {};
}

std::string laterSetsMismatch(const ts::Effect& effect, uint64_t firstSet, uint32_t boundSetCount)
{
    // Sets from firstSet up to boundSetCount count as given by the pipeline, but without dynamic
    // offsets; a non-empty set at or past boundSetCount is not given at all. Example: with
    // firstSet 1, boundSetCount 2 and three sets, set 1 may hold no dynamic binding and set 2 must
    // be empty.
    for (uint64_t set = firstSet; set < effect.getDescriptorSetCount(); ++set)
    {
        const gfx::DescriptorBinding* declared = nullptr;
        uint64_t declaredCount = 0;
        effect.getBindings(set, &declared, &declaredCount);
        // An empty set needs nothing, whatever its index.
        if (declaredCount == 0)
            continue;
        if (set >= boundSetCount)
            return "set " + std::to_string(set) + " (binding " + std::to_string(declared[0].binding) + ", " +
                   descriptorTypeName(declared[0].type) + ") is not given by the pipeline";
        for (uint64_t i = 0; i < declaredCount; ++i)
            if (gfx::DescriptorType::isDynamic(declared[i].type))
                return bindingMismatch(set, declared[i].binding,
                                       std::string("is ") + descriptorTypeName(declared[i].type) +
                                           ", the pipeline gives no offset for it");
    }
    return {};
}

bool refuseUnfitEffect(const ts::Effect& effect, const std::string& why)
{
    // A fitting effect logs nothing.
    if (why.empty())
        return false;
    Logger::instance().log(LogLevel::Error, 2048,
                           "The scene package's effect \"%s\" does not fit this render pipeline (%s): "
                           "what it draws is left out.",
                           effect.getRegistry()->getEffectName(&effect).c_str(), why.c_str());
    return true;
}

RoutinePassState RoutinePassState::fullscreenDefaults(uint32_t width, uint32_t height,
                                                      uint32_t attachmentCount, const BlendState* states)
{
    RoutinePassState state;
    state.raster = gfx::RasterState{gfx::PolygonMode::Fill,
                                    gfx::CullMode::Back,
                                    gfx::FrontFace::CounterClockwise,
                                    0.0f,
                                    0.0f,
                                    0.0f,
                                    1.0f,
                                    false,
                                    false,
                                    false};
    // Copies at most gfx::MaxAttachmentOutputs states. states is read only for indices below
    // attachmentCount, so it may be null when attachmentCount is 0.
    for (uint32_t i = 0; i < attachmentCount && i < gfx::MaxAttachmentOutputs; ++i)
        state.blendStates[i] = states[i];
    state.blend.attachmentCount = attachmentCount;
    for (float& constant : state.blend.blendConstants)
        constant = 1.0f;
    state.blend.logicOp = gfx::LogicOp::NoOp;
    state.blend.logicOpEnable = false;
    // Viewport and scissor cover the whole width-by-height target, with a depth range of 0 to 1.
    state.viewport =
        gfx::Viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    state.scissor = gfx::Rect{0, 0, width, height};
    const gfx::StencilOpState keep{
        gfx::StencilOp::Keep, gfx::StencilOp::Keep, gfx::StencilOp::Keep, gfx::CompareOp::Always, 0, 0, 0};
    state.depthStencil =
        gfx::DepthStencilState{gfx::CompareOp::LessOrEqual, keep, keep, 0.0f, 1.0f, true, true, false, false};
    state.multisample = gfx::MultisampleState{1, 0.0f, nullptr, false, false, false};
    state.dynamicStates = 0;
    return state;
}

gfx::GraphicsPipelineDesc RoutinePassState::describe()
{
    // These pointers lead into this object. describe must therefore follow the last change to the
    // state, and the object must outlive every use of the returned description; a copy made
    // afterwards keeps pointing into the original.
    viewportState = gfx::ViewportState{1, &viewport};
    scissorState = gfx::ScissorState{1, &scissor};
    blend.attachments = blendStates;
    return gfx::GraphicsPipelineDesc{&viewportState, &scissorState, &raster,       &multisample,
                                     &depthStencil,  &blend,        &dynamicStates};
}

void writeRoutineBindings(gfx::Device* device, gfx::DescriptorSet* set, const RoutineUniformBinding* uniforms,
                          uint32_t uniformCount, const RoutineImageBinding* images,
                          uint32_t imageBindingCount)
{
    std::vector<gfx::DescriptorWrite> writes;
    writes.reserve(uniformCount + imageBindingCount);
    for (uint32_t i = 0; i < uniformCount; ++i)
        writes.push_back(gfx::DescriptorWrite{&uniforms[i].buffer, nullptr, nullptr, 1, uniforms[i].binding,
                                              0, &uniforms[i].offset, &uniforms[i].range});
    // The per-binding arrays of views and samplers are kept until updateDescriptorSets returns,
    // since each image write holds pointers into them; the outer vectors are sized up front and
    // never grown.
    std::vector<std::vector<gfx::ImageView*>> views(imageBindingCount);
    std::vector<std::vector<gfx::Sampler*>> samplers(imageBindingCount);
    for (uint32_t i = 0; i < imageBindingCount; ++i)
    {
        for (const RoutineImage& image : images[i].images)
        {
            views[i].push_back(image.view);
            // The sampler is null for an image given without one.
            samplers[i].push_back(image.sampler);
        }
        writes.push_back(gfx::DescriptorWrite{nullptr, samplers[i].data(), views[i].data(), views[i].size(),
                                              images[i].binding, images[i].firstElement, nullptr, nullptr});
    }
    // Nothing is sent when there are no uniforms and no images.
    if (!writes.empty())
        gfx::updateDescriptorSets(device, set, writes.size(), writes.data());
}

gfx::GraphicsPipeline* createEffectPipeline(gfx::GraphicsPass* pass, const ts::Effect& effect,
                                            const gfx::GraphicsPipelineDesc& description, uint32_t topology)
{
    ts::DescriptorSetAllocator& allocator = effect.getRegistry()->getAllocator();
    std::vector<gfx::SetLayoutRef> layouts;
    // Only sets with at least one binding get a layout, each tagged with its set number, so an
    // effect may leave gaps between sets.
    for (uint32_t set = 0; set < effect.getDescriptorSetCount(); ++set)
        if (effect.getBindingCount(set) > 0)
            layouts.push_back(gfx::SetLayoutRef{
                allocator.getLayoutPool(effect.getDescriptorSetLayoutId(set))->getLayout(), set});
    const uint32_t* formats = nullptr;
    uint64_t formatCount = 0;
    effect.getVertexLayout(&formats, &formatCount);
    const ts::Shader* vertex = effect.getShader(gfx::ShaderStage::Vertex);
    const ts::Shader* fragment = effect.getShader(gfx::ShaderStage::Fragment);
    // A missing vertex or fragment shader goes to the pipeline as a null module.
    const gfx::ShaderPair shaders{vertex ? vertex->getModule() : nullptr,
                                  fragment ? fragment->getModule() : nullptr};
    return gfx::createGraphicsPipeline(
        pass, description, static_cast<uint32_t>(layouts.size()), layouts.data(), shaders,
        gfx::VertexInputDesc{static_cast<uint32_t>(formatCount), formats, topology});
}
