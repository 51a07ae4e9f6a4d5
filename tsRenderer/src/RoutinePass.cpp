#include "RoutinePass.h"

#include "DescriptorSetAllocator.h"
#include "Effect.h"
#include "ResourceRegistry.h"
#include "Shader.h"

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
    for (uint32_t i = 0; i < attachmentCount && i < gfx::MaxAttachmentOutputs; ++i)
        state.blendStates[i] = states[i];
    state.blend.attachmentCount = attachmentCount;
    for (float& constant : state.blend.blendConstants)
        constant = 1.0f;
    state.blend.logicOp = gfx::LogicOp::NoOp;
    state.blend.logicOpEnable = false;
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
    std::vector<std::vector<gfx::ImageView*>> views(imageBindingCount);
    std::vector<std::vector<gfx::Sampler*>> samplers(imageBindingCount);
    for (uint32_t i = 0; i < imageBindingCount; ++i)
    {
        for (const RoutineImage& image : images[i].images)
        {
            views[i].push_back(image.view);
            samplers[i].push_back(image.sampler);
        }
        writes.push_back(gfx::DescriptorWrite{nullptr, samplers[i].data(), views[i].data(), views[i].size(),
                                              images[i].binding, images[i].firstElement, nullptr, nullptr});
    }
    if (!writes.empty())
        gfx::updateDescriptorSets(device, set, writes.size(), writes.data());
}

gfx::GraphicsPipeline* createEffectPipeline(gfx::GraphicsPass* pass, const ts::Effect& effect,
                                            const gfx::GraphicsPipelineDesc& description, uint32_t topology)
{
    ts::DescriptorSetAllocator& allocator = effect.getRegistry()->getAllocator();
    std::vector<gfx::SetLayoutRef> layouts;
    for (uint32_t set = 0; set < effect.getDescriptorSetCount(); ++set)
        if (effect.getBindingCount(set) > 0)
            layouts.push_back(gfx::SetLayoutRef{
                allocator.getLayoutPool(effect.getDescriptorSetLayoutId(set))->getLayout(), set});
    const uint32_t* formats = nullptr;
    uint64_t formatCount = 0;
    effect.getVertexLayout(&formats, &formatCount);
    const ts::Shader* vertex = effect.getShader(gfx::ShaderStage::Vertex);
    const ts::Shader* fragment = effect.getShader(gfx::ShaderStage::Fragment);
    const gfx::ShaderPair shaders{vertex ? vertex->getModule() : nullptr,
                                  fragment ? fragment->getModule() : nullptr};
    return gfx::createGraphicsPipeline(
        pass, description, static_cast<uint32_t>(layouts.size()), layouts.data(), shaders,
        gfx::VertexInputDesc{static_cast<uint32_t>(formatCount), formats, topology});
}
